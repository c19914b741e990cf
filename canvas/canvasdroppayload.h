#ifndef CANVASDROPPAYLOAD_H
#define CANVASDROPPAYLOAD_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

// What a drag onto the canvas carries: one image of the project, one object definition of the
// current entity, or a list of images to spread over a time range. The drag sources write it
// with the writers below; the canvas reads it back with read(), which refuses anything
// truncated, malformed or out of bounds.
class CanvasDropPayload
{
public:
    enum Kind { Invalid, ImageFile, ObjectInstance, ImageFileNameList };

    static const QString imageFileFormat;
    static const QString objectInstanceFormat;
    static const QString imageFileNameListFormat;
    // A frame list holds at most this many names.
    enum { MaximumNames = 100000 };

    Kind kind = Invalid;
    int folderId = -1;
    int fileId = -1;
    double pivotX = 0.0;
    double pivotY = 0.0;
    bool sprite = true;
    int objectIndex = -1;
    int startTime = 0;
    int endTime = 0;
    QStringList names;

    // Whether the data carries an image or an object definition, or a frame list.
    static bool carriesImageOrObject(const QMimeData* data);
    static bool carriesFrameList(const QMimeData* data);

    // The image or object payload when the data has one ("imageFile" first), else the frame
    // list; Invalid when neither reads back whole.
    static CanvasDropPayload read(const QMimeData* data);
    static CanvasDropPayload readImageFile(const QByteArray& bytes);
    static CanvasDropPayload readObjectInstance(const QByteArray& bytes);
    static CanvasDropPayload readImageFileNameList(const QByteArray& bytes);

    static QByteArray imageFile(int folderId, int fileId, double pivotX, double pivotY, bool sprite);
    static QByteArray objectInstance(int folderId, int fileId, double pivotX, double pivotY, int objectIndex);
    static QByteArray imageFileNameList(int startTime, int endTime, const QStringList& names);
};

#endif
