#ifndef JSON_H
#define JSON_H

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

// Converts between JSON text and QVariant trees: an object is a QVariantMap,
// an array a QVariantList, every number a double, null an invalid QVariant.
class Json
{
public:
    // Text whose top value is not an object, or is no valid JSON, gives an
    // empty map and sets lastError().
    static QMap<QString, QVariant> decode(const QString& text);
    // The same for UTF-8 bytes (a byte-order mark is skipped), without a
    // detour through QString; invalid UTF-8 is read with replacement characters.
    static QMap<QString, QVariant> decodeBytes(const QByteArray& bytes);
    // The same bytes parsed into Qt's compact document, for readers that
    // convert a large tree a part at a time (toVariant) and let each part go;
    // an empty object and lastError() on failure.
    static QJsonObject decodeObject(const QByteArray& bytes);
    // One part of such a document as decode() would have given it.
    static QVariant toVariant(const QJsonValue& value);
    // The map of one element of such an array, leaving the element empty so
    // that its part of the document goes once the map is read.
    static QVariantMap takeMap(QJsonArray& array, int index);
    // Reads a UTF-8 file (a byte-order mark is skipped) and decodes it. A
    // file that is no regular file or is over FileReadLimits::MaxTextBytes is
    // refused unread, like one that cannot be opened: a line naming it on
    // stderr, an empty map and lastError().
    static QMap<QString, QVariant> fromFile(QString filePath);
    // Writes members of a map only for String, Int, Double, Map and List
    // values; inside a list every value is written, unknown kinds as null.
    // Indented with tabs when KelvaneSettings::prettifyJson is set.
    static QString encode(const QMap<QString, QVariant>& map);
    // The same text as UTF-8.
    static QByteArray encodeUtf8(const QMap<QString, QVariant>& map);

    // A decoded value as text; numbers as ECMAScript writes them, so a whole
    // number never takes an exponent below 1e21 ("1000000", not "1e+06").
    static QString text(const QVariant& value);

    // Why the last decode() or fromFile() on this thread failed; empty after a success.
    static QString lastError();
};

class JsonKeyArrays;

// A project's JSON text parsed a part at a time, so that the whole parsed
// document never stands in memory beside the model read from it. Each object
// of the "animation" array of each object of the top-level "entity" array is
// a part: the top-level object is parsed with the parts as empty objects, and
// each part when it is read. Text laid out otherwise is parsed whole.
class JsonParts
{
public:
    // Keeps what it needs of bytes: the caller may let them go.
    explicit JsonParts(const QByteArray& bytes);

    // The top-level object; empty, with failed() set, when it is no JSON object.
    QJsonObject takeRoot();
    bool isPart(int entity, int animation) const;
    // Parsed once: an empty object, with failed() set, when it is no JSON object.
    // Given keys, the timelines' key arrays are cut out of the text first and
    // left to it to read, each left in the object as an empty array.
    QJsonObject part(int entity, int animation, JsonKeyArrays* keys = nullptr);
    bool failed() const { return failure; }
    // After a failure of text parsed whole, what the parser said; empty after
    // a failure in parts, which parsing the whole text names.
    QString errorString() const { return error; }

private:
    struct Part
    {
        int entity;
        int animation;
        QByteArray bytes;
    };
    int find(int entity, int animation) const;
    void noteFailure();

    // The text: parsed whole, or kept while a lone part is read from it.
    QByteArray whole;
    QByteArray rest;
    QVector<Part> parts;
    bool failure = false;
    QString error;
};

#endif
