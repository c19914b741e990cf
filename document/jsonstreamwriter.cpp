/*
 * Builds JSON text for a tree that is too long to hold at once. A stack of open maps and lists
 * remembers the level and whether a comma is due, while the values are formatted into one byte
 * buffer that goes to the device in chunks. The caller pairs each begin with its end, writes the
 * streamed value right after beginStreamed() and calls nextEntry() before each list entry. Only
 * flushIfFull() and flush() empty the buffer, so the last piece needs a flush() of its own.
 */
#include "document/jsonstreamwriter.h"

#include <QIODevice>

#include "document/steppedworker.h"

namespace {

// What is kept before it is put down.
const int FLUSH_BYTES = 1 << 18;

}

JsonStreamWriter::JsonStreamWriter(QIODevice* output, bool pretty) : device(output), text(bytes, pretty)
{
    // Reserved, the buffer keeps its room when it is emptied.
    bytes.reserve(FLUSH_BYTES + FLUSH_BYTES / 4);
}

int JsonStreamWriter::level() const
{
    return open.isEmpty() ? 0 : open.last().level + 1;
}

void JsonStreamWriter::beginMap(const QVariantMap& members, const QString& streamed)
{
    // Carries down through nested maps, because below a list unknown kinds are written as null
    // instead of being left out.
    const bool insideList = !open.isEmpty() && (!open.last().map || open.last().insideList);
    open.append(Open{true, insideList, true, false, level(), streamed});
    bytes.append('{');
    Open& map = open.last();
    for (auto it = members.constBegin(); it != members.constEnd() && it.key() < streamed; ++it)
        member(map, it.key(), it.value());
}

void JsonStreamWriter::beginStreamed()
{
    Open& map = open.last();
    map.streamedBegun = true;
    separate(map);
    text.writeString(map.streamed);
    text.writeColon();
}

void JsonStreamWriter::endMap(const QVariantMap& members)
{
    Open& map = open.last();
    // The same members must come here as went to beginMap(), or some would be lost or written
    // twice.
    for (auto it = members.lowerBound(map.streamed); it != members.constEnd(); ++it) {
        if (map.streamedBegun && it.key() == map.streamed)
            continue;
        member(map, it.key(), it.value());
    }
    if (!map.first)
        text.newLine(map.level);
    bytes.append('}');
    open.removeLast();
}

void JsonStreamWriter::beginList()
{
    open.append(Open{false, true, true, false, level(), QString()});
    bytes.append('[');
}

void JsonStreamWriter::nextEntry()
{
    separate(open.last());
}

void JsonStreamWriter::endList()
{
    const Open& list = open.last();
    if (!list.first)
        text.newLine(list.level);
    bytes.append(']');
    open.removeLast();
}

bool JsonStreamWriter::flushIfFull()
{
    if (bytes.size() < FLUSH_BYTES)
        return !failure;
    if (!flush())
        return false;
    return !SteppedWorker::insideWorker() || SteppedWorker::pause();
}

bool JsonStreamWriter::flush()
{
    if (!failure && !bytes.isEmpty())
        failure = !device || device->write(bytes) != bytes.size();
    // Emptied after a failure too, so the buffer does not go on growing with text that can no
    // longer be put down.
    bytes.resize(0);
    return !failure;
}

void JsonStreamWriter::member(Open& map, const QString& key, const QVariant& value)
{
    if (!map.insideList && !JsonWriter::isMapMemberKind(value.userType()))
        return;
    separate(map);
    text.writeString(key);
    text.writeColon();
    text.writeValue(value, map.level + 1, map.insideList);
}

void JsonStreamWriter::separate(Open& open)
{
    if (!open.first)
        bytes.append(',');
    open.first = false;
    text.newLine(open.level + 1);
}
