/*
 * Turns a QVariant tree into UTF-8 JSON: writeValue() picks a writer by the variant's type, and
 * maps and lists call it again for what they hold, one level deeper. Strings and indentation are
 * written through raw pointers into room added by grow(), while numbers are formatted in a local
 * array and then appended. The byte array belongs to the caller, must outlive the writer, and may
 * be appended to or emptied between calls, as no position in it is kept.
 */
#include "document/jsonwriter.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

JsonWriter::JsonWriter(QByteArray& out, bool pretty)
    : m_out(out), m_pretty(pretty)
{
}

bool JsonWriter::isMapMemberKind(int type)
{
    // A bool or a string list is not among these, so a map outside lists leaves it out although
    // writeValue() can write it.
    return type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::Double
        || type == QMetaType::QVariantMap || type == QMetaType::QVariantList;
}

// Lengthens the array and returns a pointer to the first new byte. The pointer holds only until
// the array changes again, so the room must be filled before anything else is appended.
char* JsonWriter::grow(int extra)
{
    const int size = m_out.size();
    // At least doubling the capacity keeps reallocations few over many short writes.
    if (m_out.capacity() < size + extra)
        m_out.reserve(qMax(size + extra, m_out.capacity() * 2));
    m_out.resize(size + extra);
    return m_out.data() + size;
}

void JsonWriter::finish(const char* end)
{
    m_out.resize(int(end - m_out.constData()));
}

void JsonWriter::writeMap(const QVariantMap& map, int level, bool insideList)
{
    m_out.append('{');
    bool first = true;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Skipped before the comma is written, so a member left out leaves no stray comma; if none
        // is left, the result is a plain {}.
        if (!insideList && !isMapMemberKind(it.value().userType()))
            continue;
        if (!first)
            m_out.append(',');
        first = false;
        newLine(level + 1);
        writeString(it.key());
        writeColon();
        writeValue(it.value(), level + 1, insideList);
    }
    if (!first)
        newLine(level);
    m_out.append('}');
}

void JsonWriter::writeList(const QVariantList& list, int level)
{
    // From here down insideList stays true, also for maps nested in the entries.
    writeArray(list, level, [this, level](const QVariant& entry) { writeValue(entry, level + 1, true); });
}

void JsonWriter::writeValue(const QVariant& value, int level, bool insideList)
{
    switch (value.userType()) {
    case QMetaType::QString:
        // Reads the string in place instead of copying it; the cast holds only because userType()
        // has just been matched. The maps and lists below do the same.
        writeString(*static_cast<const QString*>(value.constData()));
        return;
    case QMetaType::Int:
        writeInteger(value.toInt());
        return;
    case QMetaType::Double:
        writeNumber(value.toDouble());
        return;
    case QMetaType::QVariantMap:
        writeMap(*static_cast<const QVariantMap*>(value.constData()), level, insideList);
        return;
    case QMetaType::QVariantList:
        writeList(*static_cast<const QVariantList*>(value.constData()), level);
        return;
    case QMetaType::QStringList:
        writeArray(*static_cast<const QStringList*>(value.constData()), level,
                   [this](const QString& entry) { writeString(entry); });
        return;
    case QMetaType::Bool:
        m_out.append(value.toBool() ? "true" : "false");
        return;
    case QMetaType::UInt:
        writeInteger(value.toUInt());
        return;
    // Integers beyond 2^53 can lose their last digit here: 9007199254740993 is written as
    // 9007199254740992.
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        // Script numbers are doubles.
        writeNumber(value.toDouble());
        return;
    default:
        m_out.append("null");
        return;
    }
}

void JsonWriter::newLine(int level)
{
    if (!m_pretty)
        return;
    char* p = grow(level + 1);
    *p++ = '\n';
    std::memset(p, '\t', size_t(level));
}

void JsonWriter::writeColon()
{
    if (m_pretty)
        m_out.append(": ", 2);
    else
        m_out.append(':');
}

void JsonWriter::writeInteger(qint64 value)
{
    char text[24];
    // to_chars() writes no terminating zero, so the length comes from the end pointer. The longest
    // value, the smallest qint64, takes 20 characters.
    m_out.append(text, int(std::to_chars(text, text + sizeof(text), value).ptr - text));
}

void JsonWriter::writeNumber(double value)
{
    if (!std::isfinite(value)) {
        m_out.append("null", 4);
        return;
    }
    char text[48];
    m_out.append(text, numberText(value, text));
}

// Number.prototype.toString: shortest round-trip digits, fixed notation
// for 1e-6 <= |x| < 1e21, otherwise an exponent with its sign.
int JsonWriter::numberText(double value, char* out)
{
    // Also true for -0.0, which is therefore written without its sign.
    if (value == 0.0) {
        out[0] = '0';
        return 1;
    }

    char scientific[32];
    // Without a precision to_chars() gives the fewest digits that read back as the same double.
    // 1234.5 gives 1.2345e+03, from which the loops below take the digits 12345 and the exponent
    // 3, so point is 4.
    const auto result =
        std::to_chars(scientific, scientific + sizeof(scientific), std::fabs(value), std::chars_format::scientific);
    char digits[20];
    int count = 0;
    const char* p = scientific;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    ++p;
    const bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    for (; p < result.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;

    // value = 0.digits * 10^point
    const int point = exponent + 1;
    int length = 0;
    if (value < 0)
        out[length++] = '-';
    // Whole numbers: 1500 has the digits 15 and point 4, so two zeros are added. 1e21 has point 22
    // and falls through to the exponent form.
    if (count <= point && point <= 21) {
        for (int i = 0; i < count; ++i)
            out[length++] = digits[i];
        for (int i = count; i < point; ++i)
            out[length++] = '0';
    } else if (0 < point && point <= 21) {
        // There are more digits than point here, so the dot falls among them: 12345 with point 4
        // becomes 1234.5.
        for (int i = 0; i < count; ++i) {
            if (i == point)
                out[length++] = '.';
            out[length++] = digits[i];
        }
    } else if (-6 < point && point <= 0) {
        // 0.00025 has the digits 25 and point -3, so three zeros follow the dot. 1e-6, with point
        // -5, is the last power of ten written this way; 1e-7 has point -6.
        out[length++] = '0';
        out[length++] = '.';
        for (int i = point; i < 0; ++i)
            out[length++] = '0';
        for (int i = 0; i < count; ++i)
            out[length++] = digits[i];
    } else {
        out[length++] = digits[0];
        // A single digit gets no dot: 1e+21, but 1.5e-7.
        if (count > 1) {
            out[length++] = '.';
            for (int i = 1; i < count; ++i)
                out[length++] = digits[i];
        }
        out[length++] = 'e';
        out[length++] = exponent < 0 ? '-' : '+';
        const auto tail = std::to_chars(out + length, out + 48, std::abs(exponent));
        length = int(tail.ptr - out);
    }
    return length;
}

// Escapes only what JSON requires and writes other characters as UTF-8. A lone surrogate is
// escaped too, because UTF-8 has no form for it.
void JsonWriter::writeString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const ushort* data = text.utf16();
    const int size = text.size();
    // At most six bytes per UTF-16 unit (an escape), and the quotes.
    char* p = grow(size * 6 + 2);
    *p++ = '"';
    for (int i = 0; i < size; ++i) {
        const ushort c = data[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '"' && c != '\\') {
                *p++ = char(c);
                continue;
            }
            *p++ = '\\';
            switch (c) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\b': *p++ = 'b'; break;
            case '\f': *p++ = 'f'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[(c >> 4) & 0xf];
                *p++ = hex[c & 0xf];
                break;
            }
        } else if (c < 0x800) {
            *p++ = char(0xc0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (!QChar::isSurrogate(c)) {
            *p++ = char(0xe0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3f));
            *p++ = char(0x80 | (c & 0x3f));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            // A surrogate pair is one character of four bytes, so both units are consumed: D83D
            // DE00 is U+1F600 and gives F0 9F 98 80.
            const uint u = QChar::surrogateToUcs4(c, data[i + 1]);
            ++i;
            *p++ = char(0xf0 | (u >> 18));
            *p++ = char(0x80 | ((u >> 12) & 0x3f));
            *p++ = char(0x80 | ((u >> 6) & 0x3f));
            *p++ = char(0x80 | (u & 0x3f));
        } else {
            // A lone surrogate.
            *p++ = '\\';
            *p++ = 'u';
            *p++ = hex[(c >> 12) & 0xf];
            *p++ = hex[(c >> 8) & 0xf];
            *p++ = hex[(c >> 4) & 0xf];
            *p++ = hex[c & 0xf];
        }
    }
    *p++ = '"';
    // Cuts off the unused part of the worst-case room; until then the array ends in bytes that
    // were never written.
    finish(p);
}
