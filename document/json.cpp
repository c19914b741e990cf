/*
 * Turns JSON text into Qt objects and variant maps and back, and cuts a large document into
 * separate texts so that its animations can be parsed one at a time. Reading ends in parseUtf8,
 * which leaves its outcome in a string kept for the thread; an empty result alone does not show a
 * failure, so callers ask lastError straight after a parse, before the thread parses again.
 * JsonParts scans the text once without building values, then takeRoot parses the skeleton and
 * part parses one animation at a time. Once a JsonParts has failed, it hands out empty objects.
 */
#include "document/json.h"

#include "document/filereadlimits.h"
#include "document/jsonkeyarrays.h"
#include "document/jsonscanner.h"
#include "document/jsonwriter.h"
#include "document/readcheckpoint.h"

#include "model/kelvanesettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Kept for each thread, so parses on different threads do not overwrite each other's message.
// Empty after a parse that succeeded.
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

// Recurses through mapFromJson and listFromJson. A number becomes a double even when written as a
// whole number, and null becomes an invalid QVariant, so its key stays in the map.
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
        // A view past the three bytes of the mark, not a copy: it holds only while bytes does,
        // which covers the parse below.
        text = QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3);
    }

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (failure)
        *failure = error.error;
    // Both failures return an empty object, just as the text "{}" does; only the message tells
    // them apart.
    if (error.error != QJsonParseError::NoError) {
        t_lastError = QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset);
        return QJsonObject();
    }
    if (!document.isObject()) {
        t_lastError = QStringLiteral("the top-level value is not an object");
        return QJsonObject();
    }
    // Callers take an empty message as success, so one left by an earlier parse must go.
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

// A double takes the writer's number format instead of QVariant's. JSON has no infinity or NaN, so
// these become "null".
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

// The second try replaces the first one's message, so lastError speaks of the repaired text.
// decode and fromFile go to the parser without this second try.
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
    // Null takes the element's place instead of the element being removed, so the other indexes
    // stay valid while a caller walks the array. Taking the same index again gives an empty map.
    array.replace(index, QJsonValue());
    return map;
}

// A file that cannot be read is reported on stderr and in lastError; text that does not parse is
// reported in lastError alone. Both give an empty map.
QMap<QString, QVariant> Json::fromFile(QString filePath)
{
    auto refuse = [&filePath](const QString& why) {
        const QString reason = QStringLiteral("Cannot read file-") + filePath + QStringLiteral(": ") + why;
        std::fprintf(stderr, "Error: %s\n", reason.toLocal8Bit().constData());
        t_lastError = reason;
        return QVariantMap();
    };
    const QString what = QStringLiteral("a JSON file");
    QFile file(filePath);
    const QString refusal = FileReadLimits::open(&file, what);
    if (!refusal.isEmpty())
        return refuse(refusal);
    const QByteArray bytes = FileReadLimits::readAll(&file);
    // Judged by the bytes that were read, since a file can grow after it was opened.
    if (bytes.size() > FileReadLimits::MaxTextBytes)
        return refuse(FileReadLimits::reason(FileReadLimits::TooLarge, what));
    // Without this, a read that broke off would be parsed as cut text and blamed on its syntax.
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    return decodeUtf8(bytes);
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

// JsonParts

JsonParts::JsonParts(const QByteArray& bytes) : whole(bytes)
{
    // Offsets are still counted from begin, so the skeleton keeps the mark and the parser skips it
    // there.
    const int skipped = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const char* begin = bytes.constData();
    JsonScanner scan(begin + skipped, begin + bytes.size());
    // Where each part stands: its entity, its animation, its first byte and its size.
    QVector<std::array<int, 4> > found;
    // A key written with escapes could name a level's parts a second time.
    auto plain = [](const QByteArray& key) { return !key.contains('\\'); };
    bool entities = false;
    // A callback that returns false ends the scan, and the text is then parsed whole. The number
    // given to scan.value counts the containers open around the value: 1 in the top object, 4 in
    // an animation list.
    const bool laidOut = scan.members([&](const QByteArray& key) {
        if (!plain(key))
            return false;
        if (key != "entity")
            return scan.value(1);
        // A second "entity" list would number its parts from 0 again, so two parts could share one
        // address.
        if (entities)
            return false;
        entities = true;
        if (!scan.at('['))
            return scan.value(1);
        return scan.elements([&](int entity) {
            if (!scan.at('{'))
                return scan.value(2);
            bool animations = false;
            return scan.members([&](const QByteArray& key) {
                if (!plain(key))
                    return false;
                if (key != "animation")
                    return scan.value(3);
                if (animations)
                    return false;
                animations = true;
                if (!scan.at('['))
                    return scan.value(3);
                return scan.elements([&](int animation) {
                    // An element that is no object stays in the skeleton but still counts, so part
                    // indexes match those of the parsed array.
                    if (!scan.at('{'))
                        return scan.value(4);
                    const char* start = scan.position();
                    if (!scan.value(4))
                        return false;
                    found.append({entity, animation, int(start - begin), int(scan.position() - start)});
                    return true;
                });
            });
        });
    });
    if (scan.stopped()) {
        failure = true;
        error = ReadCheckpoint::stoppedText();
        whole = QByteArray();
        return;
    }
    // Malformed text ends here too: it is kept whole, and takeRoot lets the parser name the error.
    if (!laidOut || found.isEmpty())
        return;
    // The rest of the text keeps each part as an empty object; each part
    // keeps its own bytes, which go once it is parsed. A lone part is read
    // from the text itself, which is kept instead: no copy of it is made.
    const bool lone = found.size() == 1;
    parts.reserve(found.size());
    // In {"entity":[{"animation":[{"a":1},{"b":2}]}]} the parts start at bytes 25 and 33, 7 bytes
    // each. The skeleton becomes {"entity":[{"animation":[{},{}]}]}, with from ending at 40.
    int from = 0;
    for (const std::array<int, 4>& part : qAsConst(found)) {
        rest.append(begin + from, part[2] - from);
        rest.append("{}", 2);
        from = part[2] + part[3];
        parts.append({part[0], part[1],
                      lone ? QByteArray::fromRawData(begin + part[2], part[3]) : QByteArray(begin + part[2], part[3])});
    }
    rest.append(begin + from, bytes.size() - from);
    // A lone part only points into this text, so whole must then stay unchanged until that part is
    // parsed.
    if (!lone)
        whole = QByteArray();
}

// Meant for one call: the text is dropped once parsed, and a second call would parse nothing and
// count as a failure.
QJsonObject JsonParts::takeRoot()
{
    if (failure)
        return QJsonObject();
    if (parts.isEmpty()) {
        // Parsed whole; the text goes once that has succeeded.
        QJsonObject root = Json::decodeObject(whole);
        if (!Json::lastError().isEmpty()) {
            failure = true;
            error = Json::lastError();
        }
        whole = QByteArray();
        return root;
    }
    QJsonObject root = Json::decodeObject(rest);
    rest = QByteArray();
    noteFailure();
    return root;
}

// Tells a placeholder in the root from an object that was empty in the text. Stays true after
// part() has taken the bytes.
bool JsonParts::isPart(int entity, int animation) const
{
    return find(entity, animation) >= 0;
}

// Hands out each part once, as its bytes are moved out of the list. An address that is no part
// gives an empty object without marking a failure.
QJsonObject JsonParts::part(int entity, int animation, JsonKeyArrays* keys)
{
    const int index = find(entity, animation);
    if (index < 0 || failure)
        return QJsonObject();
    // A long read may hand the thread back between parts, or stop.
    if (!ReadCheckpoint::goOn()) {
        failure = true;
        error = ReadCheckpoint::stoppedText();
        return QJsonObject();
    }
    const QByteArray bytes = std::move(parts[index].bytes);
    parts[index].bytes = QByteArray();
    if (keys) {
        *keys = JsonKeyArrays(bytes);
        if (keys->stopped()) {
            *keys = JsonKeyArrays();
            failure = true;
            error = ReadCheckpoint::stoppedText();
            return QJsonObject();
        }
        // Here the object is parsed from what keys leaves over, so the two belong together. If
        // that parse fails, keys is emptied and the full bytes are parsed below.
        if (keys->count() > 0) {
            QJsonObject object = Json::decodeObject(keys->takeRest());
            if (Json::lastError().isEmpty())
                return object;
            // Malformed text is named as it stands, not as cut.
            *keys = JsonKeyArrays();
        }
    }
    const QJsonObject object = Json::decodeObject(bytes);
    noteFailure();
    return object;
}

int JsonParts::find(int entity, int animation) const
{
    // The scan found the parts in ascending order, entity first and animation second, so (0, 5)
    // stands before (1, 0); the search relies on that order. It gives the first part not below the
    // key, which may be another one, hence the comparison after it.
    const auto at = std::lower_bound(parts.cbegin(), parts.cend(), qMakePair(entity, animation),
                                     [](const Part& part, const QPair<int, int>& key) {
                                         return qMakePair(part.entity, part.animation) < key;
                                     });
    if (at == parts.cend() || at->entity != entity || at->animation != animation)
        return -1;
    return int(at - parts.cbegin());
}

// Must directly follow the parse it judges. It never clears the flag, so one bad part stops the
// later ones too.
void JsonParts::noteFailure()
{
    if (!Json::lastError().isEmpty())
        failure = true;
}
