#ifndef JSONSTREAMWRITER_H
#define JSONSTREAMWRITER_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "document/jsonwriter.h"

class QIODevice;

// JSON text put down on a device as it is made, laid out byte for byte as
// Json::encodeUtf8 lays out the whole tree: an open map writes its members in
// key order, one of them (a long list) streamed in its place between the others.
// The top value is the map opened first.
class JsonStreamWriter
{
public:
    JsonStreamWriter(QIODevice* device, bool pretty);

    // Appends to the text not yet put down, at level().
    JsonWriter& writer() { return text; }
    // The level a value written now takes: that of the open list's entries or
    // of the open map's members.
    int level() const;

    // Opens a map and writes those of members that come before streamed; the
    // streamed member's value follows beginStreamed(). Another map may be opened
    // only as a list's entry or as a streamed value.
    void beginMap(const QVariantMap& members, const QString& streamed);
    // The streamed member's key; its value is written next, at level().
    void beginStreamed();
    // Writes those of members that come after the streamed one (and the streamed
    // key's own member when it was never begun) and closes the map.
    void endMap(const QVariantMap& members);

    void beginList();
    // Starts the list's next entry, written next at level().
    void nextEntry();
    void endList();

    // Puts the text down on the device once there is enough of it, and, on a
    // stepped worker, is a checkpoint there. False once the device failed or the
    // worker is to stop.
    bool flushIfFull();
    // Puts down what is left; false when the device failed.
    bool flush();
    bool failed() const { return failure; }

private:
    struct Open
    {
        bool map;
        bool insideList;
        bool first;
        bool streamedBegun;
        int level;
        QString streamed;
    };
    // One member of the open map as JsonWriter::writeMap writes it.
    void member(Open& open, const QString& key, const QVariant& value);
    void separate(Open& open);

    QIODevice* device;
    QByteArray bytes;
    JsonWriter text;
    QVector<Open> open;
    bool failure = false;
};

#endif
