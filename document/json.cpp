#include "document/json.h"

#include "document/jsonwriter.h"

#include "model/kelvanesettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <cstdio>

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

}

QMap<QString, QVariant> Json::decode(const QString& text)
{
    return decodeUtf8(text.toUtf8());
}

QString Json::text(const QVariant& value)
{
    if (value.userType() != QMetaType::Double)
        return value.toString();
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return QStringLiteral("null");
    char text[48];
    return QString::fromLatin1(text, JsonWriter::numberText(number, text));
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
    return QString::fromUtf8(encodeUtf8(map));
}

QByteArray Json::encodeUtf8(const QMap<QString, QVariant>& map)
{
    QByteArray bytes;
    JsonWriter writer(bytes, KelvaneSettings::prettifyJson);
    writer.writeMap(map, 0, false);
    return bytes;
}

QString Json::lastError()
{
    return t_lastError;
}
