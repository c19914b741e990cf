/*
 * Packs drag data into QDataStream bytes under three format names and unpacks it again. Each
 * writer streams its fields in the order and widths its reader expects, so a change on one side
 * needs the same change on the other. read() picks a reader by format. A reader fills a local
 * payload and sets its kind last, after the checks, so a failure hands back a default payload
 * whose kind is Invalid.
 */
#include "canvas/canvasdroppayload.h"

#include <QDataStream>
#include <QMimeData>

#include <cmath>

const QString CanvasDropPayload::imageFileFormat = QStringLiteral("imageFile");
const QString CanvasDropPayload::objectInstanceFormat = QStringLiteral("objectInstance");
const QString CanvasDropPayload::imageFileNameListFormat = QStringLiteral("imageFileNameList");

namespace {

// A stream that read every field it was asked for and nothing is left over.
bool readWhole(const QDataStream& stream)
{
    // Both tests are needed: the status alone would accept trailing bytes, and atEnd() alone would
    // accept a read cut short.
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

bool finitePivot(const CanvasDropPayload& payload)
{
    // NaN and infinity stream as ordinary doubles and leave the status Ok, so they need a test of
    // their own.
    return std::isfinite(payload.pivotX) && std::isfinite(payload.pivotY);
}

}

bool CanvasDropPayload::carriesImageOrObject(const QMimeData* data)
{
    return data && (data->hasFormat(imageFileFormat) || data->hasFormat(objectInstanceFormat));
}

bool CanvasDropPayload::carriesFrameList(const QMimeData* data)
{
    return data && data->hasFormat(imageFileNameListFormat);
}

CanvasDropPayload CanvasDropPayload::read(const QMimeData* data)
{
    if (!data)
        return CanvasDropPayload();
    // The first format present decides: when its bytes are refused, the later formats are not
    // tried.
    if (data->hasFormat(imageFileFormat))
        return readImageFile(data->data(imageFileFormat));
    if (data->hasFormat(objectInstanceFormat))
        return readObjectInstance(data->data(objectInstanceFormat));
    if (data->hasFormat(imageFileNameListFormat))
        return readImageFileNameList(data->data(imageFileNameListFormat));
    return CanvasDropPayload();
}

CanvasDropPayload CanvasDropPayload::readImageFile(const QByteArray& bytes)
{
    CanvasDropPayload payload;
    QDataStream stream(bytes);
    stream >> payload.folderId >> payload.fileId >> payload.pivotX >> payload.pivotY >> payload.sprite;
    if (!readWhole(stream) || payload.folderId < 0 || payload.fileId < 0 || !finitePivot(payload))
        return CanvasDropPayload();
    payload.kind = ImageFile;
    return payload;
}

CanvasDropPayload CanvasDropPayload::readObjectInstance(const QByteArray& bytes)
{
    CanvasDropPayload payload;
    QDataStream stream(bytes);
    stream >> payload.folderId >> payload.fileId >> payload.pivotX >> payload.pivotY >> payload.objectIndex;
    // Unlike in readImageFile(), -1, the default of both fields, is accepted for folder and file;
    // the object index must still be 0 or more.
    if (!readWhole(stream) || payload.folderId < -1 || payload.fileId < -1 || payload.objectIndex < 0
        || !finitePivot(payload))
        return CanvasDropPayload();
    payload.kind = ObjectInstance;
    return payload;
}

CanvasDropPayload CanvasDropPayload::readImageFileNameList(const QByteArray& bytes)
{
    CanvasDropPayload payload;
    QDataStream stream(bytes);
    qint32 start = 0;
    qint32 end = 0;
    quint32 count = 0;
    // The count is the length QDataStream writes ahead of a QStringList's items. Reading it by
    // hand lets it be checked before memory is reserved.
    stream >> start >> end >> count;
    // Each name takes at least its four-byte length: a count beyond that is a lie, and read
    // as it stands it would reserve room for it.
    const qint64 left = bytes.size() - stream.device()->pos();
    // A count of 3 needs at least 12 bytes left, so 11 are refused. A range with start equal to
    // end passes.
    if (stream.status() != QDataStream::Ok || start < 0 || end < start || count == 0 || count > MaximumNames
        || qint64(count) * 4 > left)
        return CanvasDropPayload();
    payload.names.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        stream >> name;
        if (stream.status() != QDataStream::Ok)
            return CanvasDropPayload();
        payload.names.append(name);
    }
    if (!readWhole(stream))
        return CanvasDropPayload();
    payload.startTime = start;
    payload.endTime = end;
    payload.kind = ImageFileNameList;
    return payload;
}

QByteArray CanvasDropPayload::imageFile(int folderId, int fileId, double pivotX, double pivotY, bool sprite)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The casts fix the ids at 32 bits: 4 + 4 + 8 + 8 + 1 = 25 bytes.
    stream << qint32(folderId) << qint32(fileId) << pivotX << pivotY << sprite;
    return bytes;
}

QByteArray CanvasDropPayload::objectInstance(int folderId, int fileId, double pivotX, double pivotY,
                                             int objectIndex)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(folderId) << qint32(fileId) << pivotX << pivotY << qint32(objectIndex);
    return bytes;
}

QByteArray CanvasDropPayload::imageFileNameList(int startTime, int endTime, const QStringList& names)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Nothing is checked here: an empty list or an end before the start is written, but refused on
    // reading.
    stream << qint32(startTime) << qint32(endTime) << names;
    return bytes;
}
