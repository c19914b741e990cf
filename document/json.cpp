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

QJsonObject parseUtf8(const QByteArray& bytes, QJsonParseError::ParseError* failure = nullptr)
{
    QByteArray text = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3);
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (failure)
        *failure = error.error;
    if (error.error != QJsonParseError::NoError) {
        t_lastError = QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset);
        return QJsonObject();
    }
    if (!document.isObject()) {
        t_lastError = QStringLiteral("the top-level value is not an object");
        return QJsonObject();
    }
    t_lastError.clear();
    return document.object();
}

QVariantMap decodeUtf8(const QByteArray& bytes)
{
    return mapFromJson(parseUtf8(bytes));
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
    return mapFromJson(decodeObject(bytes));
}

QJsonObject Json::decodeObject(const QByteArray& bytes)
{
    QJsonParseError::ParseError failure = QJsonParseError::NoError;
    QJsonObject object = parseUtf8(bytes, &failure);
    // Qt's parser refuses malformed UTF-8 in strings, which a QString would
    // have carried as replacement characters.
    if (failure == QJsonParseError::IllegalUTF8String)
        object = parseUtf8(QString::fromUtf8(bytes).toUtf8());
    return object;
}

QVariant Json::toVariant(const QJsonValue& value)
{
    return variantFromJson(value);
}

QVariantMap Json::takeMap(QJsonArray& array, int index)
{
    const QVariantMap map = variantFromJson(array.at(index)).toMap();
    array.replace(index, QJsonValue());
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
