/*
 * Checks and reads a key array with one hand-written parser, so that checking and reading accept
 * the same text. readable() runs it over the whole array with no record to fill, while next() runs
 * it for one element per call. The position lives in JsonKeyReader between calls, and the
 * JsonKeyText built for each call moves it through a reference. A false from any step is passed
 * straight up and ends the read.
 */
#include "document/jsonkeyreader.h"

#include "document/jsonkeyrecord.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Deeper values in a key are left to Qt's parser.
constexpr int MaxKeyDepth = 64;

// One pass over key text: with a null record it only checks the text.
class JsonKeyText
{
public:
    JsonKeyText(const char*& p, const char* end) : p(p), end(end) {}

    // Past '[' or past the ',' or ']' after an element: 1 before an element,
    // 0 at the array's end, -1 on text it does not read.
    int beforeElement(bool first)
    {
        space();
        if (p >= end)
            return -1;
        if (first) {
            if (*p != '[')
                return -1;
            ++p;
            space();
            if (p < end && *p == ']') {
                ++p;
                return 0;
            }
            return 1;
        }
        // For [{},{}] the calls give 1, 1 and 0. A comma answers 1 without looking further; in
        // [{},] it is the element read next that fails, on the bracket.
        if (*p == ',') {
            ++p;
            return 1;
        }
        if (*p == ']') {
            ++p;
            return 0;
        }
        return -1;
    }

    bool element(JsonKeyRecord* record)
    {
        space();
        if (p >= end)
            return false;
        // An element of another kind is still checked and passed, but leaves the record as it was
        // cleared.
        if (*p != '{')
            return skip(1);
        // One bit for each member taken, so that a repeated one is refused rather than one of its
        // two values being picked.
        unsigned seen = 0;
        return members([&](const char* name, int length) {
            int which = -1;
            if (length == 4 && std::memcmp(name, "time", 4) == 0)
                which = 0;
            else if (length == 10 && std::memcmp(name, "curve_type", 10) == 0)
                which = 1;
            else if (length == 2 && name[0] == 'c' && name[1] >= '1' && name[1] <= '4')
                which = 2 + (name[1] - '1');
            else if (length == 6 && std::memcmp(name, "object", 6) == 0)
                which = 6;
            else if (length == 4 && std::memcmp(name, "bone", 4) == 0)
                which = 7;
            if (which < 0)
                return skip(2);
            if (seen & (1u << which))
                return false;
            seen |= 1u << which;
            if (which >= 6) {
                space();
                if (p < end && *p == '{')
                    return fields(record ? (which == 6 ? &record->object : &record->bone) : nullptr);
                // Anything else reads as an empty object.
                return skip(2);
            }
            QVariant* target = nullptr;
            if (record)
                target = which == 0 ? &record->time : which == 1 ? &record->curveType : &record->controls[which - 2];
            return scalar(target);
        });
    }

private:
    // The members of an "object" or "bone" record.
    bool fields(JsonKeyRecord::Fields* fields)
    {
        // The bit number is the Field value, so FieldCount must not pass 32.
        quint32 seen = 0;
        return members([&](const char* name, int length) {
            // Set before any value is stored, because Fields::clear() passes over a record that
            // isn't marked given. Being inside the callback, it stays false for {}.
            if (fields)
                fields->given = true;
            const int field = JsonKeyRecord::field(name, length);
            // A skin is read by the general reader.
            if (length == 4 && std::memcmp(name, "skin", 4) == 0)
                return false;
            if (field < 0)
                return skip(3);
            if (seen & (1u << field))
                return false;
            seen |= 1u << field;
            return scalar(fields ? &fields->values[field] : nullptr);
        });
    }

    // Calls member(name, length) before each member's value; it takes p past the value.
    template <typename Member> bool members(Member member)
    {
        return listed('}', [&]() {
            space();
            const char* name = nullptr;
            int length = 0;
            if (!string(&name, &length))
                return false;
            space();
            if (p >= end || *p != ':')
                return false;
            ++p;
            return member(name, length);
        });
    }

    // With p on an opening bracket, calls item() before each comma-separated item up to
    // close; it takes p past the item.
    template <typename Item> bool listed(char close, Item item)
    {
        ++p;
        space();
        if (p < end && *p == close) {
            ++p;
            return true;
        }
        // After a comma another item must follow: a closing bracket there makes item() fail, so
        // trailing commas are refused.
        for (;;) {
            if (!item())
                return false;
            space();
            if (p >= end)
                return false;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != close)
                return false;
            ++p;
            return true;
        }
    }

    // A string, a number, true, false or null; an object or array is not read here.
    bool scalar(QVariant* value)
    {
        space();
        if (p >= end)
            return false;
        switch (*p) {
        case '"': {
            const char* text = nullptr;
            int length = 0;
            if (!string(&text, &length))
                return false;
            // The text is plain ASCII, so Latin-1 gives the same characters, and the copy lets the
            // record outlive the JSON text.
            if (value)
                *value = QString::fromLatin1(text, length);
            return true;
        }
        case 't':
            if (!word("true", 4))
                return false;
            if (value)
                *value = true;
            return true;
        case 'f':
            if (!word("false", 5))
                return false;
            if (value)
                *value = false;
            return true;
        // The target isn't written, so it stays invalid only because the record was cleared
        // before.
        case 'n':
            // Null reads as absent.
            return word("null", 4);
        // An object or array also ends up here, and number() refuses its bracket.
        default: {
            double number = 0;
            if (!this->number(&number))
                return false;
            if (value)
                *value = number;
            return true;
        }
        }
    }

    // Passes a value nobody takes, under the same rules as one that is stored. depth counts the
    // containers around the value: one opening at 63 is read, one at 64 is refused, which bounds
    // the recursion.
    bool skip(int depth)
    {
        space();
        if (p >= end)
            return false;
        if (*p == '{') {
            if (depth >= MaxKeyDepth)
                return false;
            return members([&](const char*, int) { return skip(depth + 1); });
        }
        if (*p == '[') {
            if (depth >= MaxKeyDepth)
                return false;
            return listed(']', [&]() { return skip(depth + 1); });
        }
        return scalar(nullptr);
    }

    // Plain ASCII text without escapes, between quotes.
    bool string(const char** text, int* length)
    {
        if (p >= end || *p != '"')
            return false;
        // The result points into the JSON text without a terminating zero, so callers must go by
        // the length.
        const char* start = ++p;
        while (p < end && *p != '"') {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return false;
            ++p;
        }
        if (p >= end)
            return false;
        *text = start;
        *length = int(p - start);
        ++p;
        return true;
    }

    // A JSON number. A whole one is read as a 64-bit integer first, as Qt's parser
    // does, so that "-0" is 0; one out of its type's range is left to Qt.
    bool number(double* value)
    {
        const char* start = p;
        if (p < end && *p == '-')
            ++p;
        // A leading zero stands alone: for "01" the read ends after the 0, and the caller then
        // refuses the 1 because it expects a comma or closing bracket.
        if (p < end && *p == '0') {
            ++p;
        } else if (p < end && isDigit(*p)) {
            while (p < end && isDigit(*p))
                ++p;
        } else {
            return false;
        }
        bool whole = true;
        // Tells a written zero from a number too small for a double: "0.0e5" is a true zero, while
        // a result of 0 from "1e-400" is refused. Exponent digits don't count.
        bool nonZero = false;
        for (const char* digit = start; digit < p; ++digit)
            nonZero = nonZero || (*digit >= '1' && *digit <= '9');
        if (p < end && *p == '.') {
            whole = false;
            ++p;
            if (p >= end || !isDigit(*p))
                return false;
            while (p < end && isDigit(*p)) {
                nonZero = nonZero || *p != '0';
                ++p;
            }
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= end || !isDigit(*p))
                return false;
            while (p < end && isDigit(*p))
                ++p;
        }
        if (whole) {
            // Eighteen characters, sign included, always fit a 64-bit integer, whose largest value
            // has 19 digits.
            if (p - start > 18)
                return false;
            long long integer = 0;
            const std::from_chars_result read = std::from_chars(start, p, integer);
            if (read.ec != std::errc() || read.ptr != p)
                return false;
            *value = double(integer);
            return true;
        }
        double number = 0;
        const std::from_chars_result read = std::from_chars(start, p, number);
        // The conversion must end exactly where the checks above did, or the two disagree about
        // the number.
        if (read.ec != std::errc() || read.ptr != p || !std::isfinite(number) || (number == 0 && nonZero))
            return false;
        *value = number;
        return true;
    }

    bool word(const char* text, int length)
    {
        if (end - p < length || std::memcmp(p, text, size_t(length)) != 0)
            return false;
        p += length;
        // Refuses a longer word such as "truex"; p has moved by then, which is harmless as a
        // failure ends the read.
        return p >= end || !isWordCharacter(*p);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isWordCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'; }

    void space()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    // The caller's own pointer: each step moves it, even one that then fails.
    const char*& p;
    const char* end;
};

}

// A default-constructed reader starts out finished, so next() on it gives false without touching
// its null pointers.
JsonKeyReader::JsonKeyReader(const char* begin, const char* end) : p(begin), end(end), finished(false) {}

bool JsonKeyReader::readable(const char* begin, const char* end)
{
    const char* p = begin;
    JsonKeyText text(p, end);
    // Only the first round expects the opening bracket; later ones expect a comma or the closing
    // one.
    for (bool first = true;; first = false) {
        const int next = text.beforeElement(first);
        if (next < 0)
            return false;
        if (next == 0)
            break;
        if (!text.element(nullptr))
            return false;
    }
    // Nothing but space may follow the array.
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
        ++p;
    return p == end;
}

// Clearing comes first, so the record is also empty when the array has ended. If an element fails
// partway, the members read before the failure stay in the record.
bool JsonKeyReader::next(JsonKeyRecord* record)
{
    record->clear();
    if (finished)
        return false;
    JsonKeyText text(p, end);
    const int next = text.beforeElement(!started);
    started = true;
    if (next <= 0 || !text.element(record)) {
        // Keeps a later call from going on in the middle of a failed element or past the closing
        // bracket.
        finished = true;
        return false;
    }
    return true;
}
