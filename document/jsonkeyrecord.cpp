/*
 * Turns member names into Field numbers and empties a record between elements. The key reader uses
 * the number both as an index into values and as a bit number, and marks a record given before
 * storing into it, which lets clear() skip one that took no member.
 */
#include "document/jsonkeyrecord.h"

#include <cstring>

namespace {

// The name isn't zero-terminated; comparing lengths first keeps memcmp within both texts.
bool named(const char* name, int length, const char* candidate)
{
    return int(std::strlen(candidate)) == length && std::memcmp(name, candidate, size_t(length)) == 0;
}

}

int JsonKeyRecord::field(const char* name, int length)
{
    // An empty name has no first character to switch on.
    if (length <= 0)
        return -1;
    // The first letter leaves at most three candidates. "a" gives Alpha by its length alone, while
    // "alpha" matches none and gives -1.
    switch (name[0]) {
    case 'a':
        return length == 1 ? Alpha
            : named(name, length, "angle")   ? Angle
            : named(name, length, "animation") ? AnimationNumber
                                               : -1;
    case 'b': return length == 1 ? Blue : -1;
    case 'e': return named(name, length, "entity") ? EntityNumber : -1;
    case 'f':
        return named(name, length, "folder") ? Folder : named(name, length, "file") ? File : -1;
    case 'g': return length == 1 ? Green : -1;
    case 'p':
        return named(name, length, "pivot_x") ? PivotX
            : named(name, length, "pivot_y")  ? PivotY
            : named(name, length, "panning")  ? Panning
                                              : -1;
    case 'r': return length == 1 ? Red : -1;
    case 's':
        return named(name, length, "scale_x") ? ScaleX : named(name, length, "scale_y") ? ScaleY : -1;
    case 't': return length == 1 ? TimeRatio : named(name, length, "trigger") ? Trigger : -1;
    case 'v': return named(name, length, "volume") ? Volume : -1;
    case 'x': return length == 1 ? X : -1;
    case 'y': return length == 1 ? Y : -1;
    default: return -1;
    }
}

void JsonKeyRecord::Fields::clear()
{
    if (!given)
        return;
    given = false;
    for (QVariant& value : values) {
        if (value.isValid())
            value = QVariant();
    }
}

void JsonKeyRecord::clear()
{
    time = QVariant();
    curveType = QVariant();
    for (QVariant& control : controls)
        control = QVariant();
    object.clear();
    bone.clear();
}
