#include "document/json.h"

#include "model/kelvanesettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

thread_local QString t_lastError;

// Reading. Qt's parser limits the nesting depth, which bounds the recursion here.

QVariant variantFromJson(const QJsonValue& value);

QVariantMap mapFromJson(const QJsonObject& object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // The object's keys come sorted, so the end is the right place as a rule.
        map.insert(map.constEnd(), it.key(), variantFromJson(it.value()));
    }
    return map;
}

QVariantList listFromJson(const QJsonArray& array)
{
    QVariantList list;
    const int size = array.size();
    list.reserve(size);
    for (int i = 0; i < size; ++i) {
        list.append(variantFromJson(array.at(i)));
    }
    return list;
}

QVariant variantFromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return listFromJson(value.toArray());
    case QJsonValue::Object:
        return mapFromJson(value.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QVariant();
}

// A reader for the common case, straight from the bytes to the tree with no
// intermediate document. Short strings and keys are shared between equal
// occurrences, which keeps a large project's tree small. It answers false on
// anything outside plain JSON (lenient numbers, raw control characters,
// malformed UTF-8, deep nesting, garbage); Qt's parser then decides, so both
// paths agree on every text.
class DirectReader
{
public:
    DirectReader(const char* begin, const char* end)
        : m_p(begin)
        , m_end(end)
    {
    }

    bool readDocument(QVariantMap* map)
    {
        skipSpace();
        if (m_p == m_end || *m_p != '{' || !readObject(map))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    static constexpr int MAX_DEPTH = 512;
    static constexpr int MAX_SHARED_LENGTH = 32;
    static constexpr size_t MAX_SHARED_STRINGS = 1 << 16;

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\t' || *m_p == '\r'))
            ++m_p;
    }

    bool readValue(QVariant* value)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{': {
            QVariantMap map;
            if (!readObject(&map))
                return false;
            *value = map;
            return true;
        }
        case '[': {
            QVariantList list;
            if (!readList(&list))
                return false;
            *value = list;
            return true;
        }
        case '"': {
            QString text;
            if (!readString(&text))
                return false;
            *value = text;
            return true;
        }
        case 't':
            return readWord("true", QVariant(true), value);
        case 'f':
            return readWord("false", QVariant(false), value);
        case 'n':
            return readWord("null", QVariant(), value);
        default: {
            double number = 0;
            if (!readNumber(&number))
                return false;
            *value = number;
            return true;
        }
        }
    }

    bool readWord(const char* word, const QVariant& meaning, QVariant* value)
    {
        const size_t length = std::strlen(word);
        if (size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            return false;
        m_p += length;
        *value = meaning;
        return true;
    }

    // At '{'.
    bool readObject(QVariantMap* map)
    {
        if (++m_depth > MAX_DEPTH)
            return false;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            --m_depth;
            return true;
        }
        while (true) {
            if (m_p == m_end || *m_p != '"')
                return false;
            QString key;
            if (!readString(&key))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            QVariant value;
            if (!readValue(&value))
                return false;
            // A repeated key keeps its last value, as with Qt's parser.
            map->insert(key, value);
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}')
                break;
            if (*m_p != ',')
                return false;
            ++m_p;
            skipSpace();
        }
        ++m_p;
        --m_depth;
        return true;
    }

    // At '['.
    bool readList(QVariantList* list)
    {
        if (++m_depth > MAX_DEPTH)
            return false;
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            --m_depth;
            return true;
        }
        while (true) {
            QVariant value;
            if (!readValue(&value))
                return false;
            list->append(value);
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']')
                break;
            if (*m_p != ',')
                return false;
            ++m_p;
            skipSpace();
        }
        ++m_p;
        --m_depth;
        return true;
    }

    // At '"'.
    bool readString(QString* text)
    {
        const char* begin = ++m_p;
        bool plain = true;
        const char* close = begin;
        for (; close < m_end && *close != '"'; ++close) {
            const uchar c = uchar(*close);
            if (c < 0x20)
                return false;
            if (c == '\\') {
                plain = false;
                if (++close == m_end)
                    return false;
            } else if (c >= 0x80) {
                plain = false;
            }
        }
        if (close == m_end)
            return false;
        m_p = close + 1;

        const size_t length = size_t(close - begin);
        const bool shared = length <= MAX_SHARED_LENGTH;
        if (shared) {
            const auto found = m_strings.find(std::string_view(begin, length));
            if (found != m_strings.end()) {
                *text = found->second;
                return true;
            }
        }
        if (plain)
            *text = QString::fromLatin1(begin, int(length));
        else if (!decodeString(begin, close, text))
            return false;
        if (shared && m_strings.size() < MAX_SHARED_STRINGS)
            m_strings.emplace(std::string_view(begin, length), *text);
        return true;
    }

    // The text between the quotes, with escapes and UTF-8.
    static bool decodeString(const char* p, const char* end, QString* text)
    {
        text->reserve(int(end - p));
        while (p < end) {
            const char* run = p;
            while (p < end && *p != '\\') {
                const int size = utf8SequenceLength(p, end);
                if (size == 0)
                    return false;
                p += size;
            }
            text->append(QString::fromUtf8(run, int(p - run)));
            if (p == end)
                break;
            // A backslash is never the last byte here.
            ++p;
            switch (*p++) {
            case '"': text->append(QLatin1Char('"')); break;
            case '\\': text->append(QLatin1Char('\\')); break;
            case '/': text->append(QLatin1Char('/')); break;
            case 'b': text->append(QLatin1Char('\b')); break;
            case 'f': text->append(QLatin1Char('\f')); break;
            case 'n': text->append(QLatin1Char('\n')); break;
            case 'r': text->append(QLatin1Char('\r')); break;
            case 't': text->append(QLatin1Char('\t')); break;
            case 'u': {
                if (end - p < 4)
                    return false;
                ushort unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const char c = *p++;
                    unit <<= 4;
                    if (c >= '0' && c <= '9')
                        unit |= ushort(c - '0');
                    else if (c >= 'a' && c <= 'f')
                        unit |= ushort(c - 'a' + 10);
                    else if (c >= 'A' && c <= 'F')
                        unit |= ushort(c - 'A' + 10);
                    else
                        return false;
                }
                // Lone surrogates stay as they are, as with Qt's parser.
                text->append(QChar(unit));
                break;
            }
            default:
                return false;
            }
        }
        text->squeeze();
        return true;
    }

    // The length of the well-formed UTF-8 sequence at p, 0 for a malformed one.
    static int utf8SequenceLength(const char* p, const char* end)
    {
        const uchar first = uchar(p[0]);
        if (first < 0x80)
            return 1;
        int size = 0;
        uchar low = 0x80;
        uchar high = 0xbf;
        if (first >= 0xc2 && first <= 0xdf) {
            size = 2;
        } else if (first >= 0xe0 && first <= 0xef) {
            size = 3;
            if (first == 0xe0)
                low = 0xa0;
            else if (first == 0xed)
                high = 0x9f;
        } else if (first >= 0xf0 && first <= 0xf4) {
            size = 4;
            if (first == 0xf0)
                low = 0x90;
            else if (first == 0xf4)
                high = 0x8f;
        } else {
            return 0;
        }
        if (end - p < size)
            return 0;
        const uchar second = uchar(p[1]);
        if (second < low || second > high)
            return 0;
        for (int i = 2; i < size; ++i) {
            if ((uchar(p[i]) & 0xc0) != 0x80)
                return 0;
        }
        return size;
    }

    // Strict JSON numbers, valued as Qt's parser values them: a whole number
    // that fits 64 bits through the integer, and no negative zero.
    bool readNumber(double* number)
    {
        const char* begin = m_p;
        const char* p = m_p;
        if (p < m_end && *p == '-')
            ++p;
        if (p == m_end || !isDigit(*p))
            return false;
        if (*p == '0')
            ++p;
        else
            while (p < m_end && isDigit(*p))
                ++p;
        bool whole = true;
        if (p < m_end && *p == '.') {
            ++p;
            if (p == m_end || !isDigit(*p))
                return false;
            for (; p < m_end && isDigit(*p); ++p)
                whole = whole && *p == '0';
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p == m_end || !isDigit(*p))
                return false;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        m_p = p;

        const QByteArray digits = QByteArray::fromRawData(begin, int(p - begin));
        bool ok = false;
        if (whole) {
            const qlonglong integer = digits.toLongLong(&ok);
            if (ok) {
                *number = double(integer);
                return true;
            }
        }
        const double value = digits.toDouble(&ok);
        if (!ok)
            return false;
        *number = value == 0 ? 0.0 : value;
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    const char* m_p;
    const char* m_end;
    int m_depth = 0;
    std::unordered_map<std::string_view, QString> m_strings;
};

QVariantMap decodeUtf8(const QByteArray& bytes, QJsonParseError::ParseError* failure = nullptr)
{
    QByteArray text = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3);
    }

    {
        QVariantMap map;
        if (DirectReader(text.constData(), text.constData() + text.size()).readDocument(&map)) {
            if (failure)
                *failure = QJsonParseError::NoError;
            t_lastError.clear();
            return map;
        }
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (failure)
        *failure = error.error;
    if (error.error != QJsonParseError::NoError) {
        t_lastError = QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset);
        return QVariantMap();
    }
    if (!document.isObject()) {
        t_lastError = QStringLiteral("the top-level value is not an object");
        return QVariantMap();
    }
    t_lastError.clear();
    return mapFromJson(document.object());
}

// Number.prototype.toString: shortest round-trip digits, fixed notation
// for 1e-6 <= |x| < 1e21, otherwise an exponent with its sign.
void appendNumberText(QString& text, double value)
{
    if (!std::isfinite(value)) {
        text.append(QLatin1String("null"));
        return;
    }
    if (value == 0.0) {
        text.append(QLatin1Char('0'));
        return;
    }

    char scientific[32];
    const auto result = std::to_chars(scientific, scientific + sizeof(scientific),
                                      std::fabs(value), std::chars_format::scientific);
    char digits[20];
    int count = 0;
    const char* p = scientific;
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.') {
            digits[count++] = *p;
        }
    }
    ++p;
    const bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    for (; p < result.ptr; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    if (negativeExponent) {
        exponent = -exponent;
    }

    // value = 0.digits * 10^point
    const int point = exponent + 1;
    char out[48];
    int length = 0;
    if (value < 0) {
        out[length++] = '-';
    }
    if (count <= point && point <= 21) {
        for (int i = 0; i < count; ++i) {
            out[length++] = digits[i];
        }
        for (int i = count; i < point; ++i) {
            out[length++] = '0';
        }
    } else if (0 < point && point <= 21) {
        for (int i = 0; i < count; ++i) {
            if (i == point) {
                out[length++] = '.';
            }
            out[length++] = digits[i];
        }
    } else if (-6 < point && point <= 0) {
        out[length++] = '0';
        out[length++] = '.';
        for (int i = point; i < 0; ++i) {
            out[length++] = '0';
        }
        for (int i = 0; i < count; ++i) {
            out[length++] = digits[i];
        }
    } else {
        out[length++] = digits[0];
        if (count > 1) {
            out[length++] = '.';
            for (int i = 1; i < count; ++i) {
                out[length++] = digits[i];
            }
        }
        out[length++] = 'e';
        out[length++] = exponent < 0 ? '-' : '+';
        const auto tail = std::to_chars(out + length, out + sizeof(out), std::abs(exponent));
        length = int(tail.ptr - out);
    }
    text.append(QLatin1String(out, length));
}

// Writing: the layout of ECMAScript's JSON.stringify, built in one string.

class Writer
{
public:
    explicit Writer(bool pretty)
        : m_pretty(pretty)
    {
        m_out.reserve(4096);
    }

    QString text() const { return m_out; }

    // Outside lists, map members of kinds the file formats do not use are left out.
    void writeMap(const QVariantMap& map, int level, bool insideList)
    {
        m_out.append(QLatin1Char('{'));
        bool first = true;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!insideList && !isMapMemberKind(it.value().userType())) {
                continue;
            }
            if (!first) {
                m_out.append(QLatin1Char(','));
            }
            first = false;
            newLine(level + 1);
            writeString(it.key());
            m_out.append(m_pretty ? QLatin1String(": ") : QLatin1String(":"));
            writeValue(it.value(), level + 1, insideList);
        }
        if (!first) {
            newLine(level);
        }
        m_out.append(QLatin1Char('}'));
    }

    void writeList(const QVariantList& list, int level)
    {
        m_out.append(QLatin1Char('['));
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0) {
                m_out.append(QLatin1Char(','));
            }
            newLine(level + 1);
            writeValue(list.at(i), level + 1, true);
        }
        if (!list.isEmpty()) {
            newLine(level);
        }
        m_out.append(QLatin1Char(']'));
    }

    void writeStringList(const QStringList& list, int level)
    {
        m_out.append(QLatin1Char('['));
        for (int i = 0; i < list.size(); ++i) {
            if (i > 0) {
                m_out.append(QLatin1Char(','));
            }
            newLine(level + 1);
            writeString(list.at(i));
        }
        if (!list.isEmpty()) {
            newLine(level);
        }
        m_out.append(QLatin1Char(']'));
    }

    void writeValue(const QVariant& value, int level, bool insideList)
    {
        switch (value.userType()) {
        case QMetaType::QString:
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
            writeStringList(*static_cast<const QStringList*>(value.constData()), level);
            return;
        case QMetaType::Bool:
            m_out.append(value.toBool() ? QLatin1String("true") : QLatin1String("false"));
            return;
        case QMetaType::UInt:
            writeInteger(value.toUInt());
            return;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
            // Script numbers are doubles.
            writeNumber(value.toDouble());
            return;
        default:
            m_out.append(QLatin1String("null"));
            return;
        }
    }

private:
    static bool isMapMemberKind(int type)
    {
        return type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::Double
            || type == QMetaType::QVariantMap || type == QMetaType::QVariantList;
    }

    void newLine(int level)
    {
        if (!m_pretty) {
            return;
        }
        m_out.append(QLatin1Char('\n'));
        for (int i = 0; i < level; ++i) {
            m_out.append(QLatin1Char('\t'));
        }
    }

    void writeInteger(qint64 value)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        m_out.append(QLatin1String(buffer, int(result.ptr - buffer)));
    }

    void writeNumber(double value) { appendNumberText(m_out, value); }

    void writeString(const QString& text)
    {
        static const char hex[] = "0123456789abcdef";
        m_out.append(QLatin1Char('"'));
        const QChar* data = text.constData();
        const int size = text.size();
        int runStart = 0;
        for (int i = 0; i < size; ++i) {
            const ushort c = data[i].unicode();
            if (c >= 0x20 && c != '"' && c != '\\' && !QChar::isSurrogate(c)) {
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < size && data[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            m_out.append(data + runStart, i - runStart);
            runStart = i + 1;
            switch (c) {
            case '"': m_out.append(QLatin1String("\\\"")); break;
            case '\\': m_out.append(QLatin1String("\\\\")); break;
            case '\b': m_out.append(QLatin1String("\\b")); break;
            case '\f': m_out.append(QLatin1String("\\f")); break;
            case '\n': m_out.append(QLatin1String("\\n")); break;
            case '\r': m_out.append(QLatin1String("\\r")); break;
            case '\t': m_out.append(QLatin1String("\\t")); break;
            default: {
                // Other control characters and lone surrogates.
                const char escape[6] = { '\\', 'u', hex[(c >> 12) & 0xf], hex[(c >> 8) & 0xf],
                                         hex[(c >> 4) & 0xf], hex[c & 0xf] };
                m_out.append(QLatin1String(escape, 6));
                break;
            }
            }
        }
        m_out.append(data + runStart, size - runStart);
        m_out.append(QLatin1Char('"'));
    }

    QString m_out;
    bool m_pretty;
};

}

QMap<QString, QVariant> Json::decode(const QString& text)
{
    return decodeUtf8(text.toUtf8());
}

QString Json::text(const QVariant& value)
{
    if (value.userType() != QMetaType::Double)
        return value.toString();
    QString text;
    appendNumberText(text, value.toDouble());
    return text;
}

QMap<QString, QVariant> Json::decodeBytes(const QByteArray& bytes)
{
    QJsonParseError::ParseError failure = QJsonParseError::NoError;
    QVariantMap map = decodeUtf8(bytes, &failure);
    // Qt's parser refuses malformed UTF-8 in strings, which a QString would
    // have carried as replacement characters.
    if (failure == QJsonParseError::IllegalUTF8String)
        map = decodeUtf8(QString::fromUtf8(bytes).toUtf8());
    return map;
}

QMap<QString, QVariant> Json::fromFile(QString filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("Cannot read file-") + filePath + QStringLiteral(": ")
            + file.errorString();
        std::fprintf(stderr, "Error: %s\n", reason.toLocal8Bit().constData());
        t_lastError = reason;
        return QVariantMap();
    }
    return decodeUtf8(file.readAll());
}

QString Json::encode(const QMap<QString, QVariant>& map)
{
    Writer writer(KelvaneSettings::prettifyJson);
    writer.writeMap(map, 0, false);
    return writer.text();
}

QString Json::lastError()
{
    return t_lastError;
}
