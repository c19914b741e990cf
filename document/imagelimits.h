#ifndef IMAGELIMITS_H
#define IMAGELIMITS_H

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The one gate for decoding images named by a project: the size is read
// from the header first, and an image with a side over 16384 pixels or
// over 256 MB decoded (four bytes a pixel) is refused, and so is anything
// but a regular file or a file over 320 MB, before it is opened.
class ImageLimits
{
public:
    static const int MaxSide = 16384;
    static const qint64 MaxBytes = qint64(256) * 1024 * 1024;
    static const qint64 MaxFileBytes = qint64(320) * 1024 * 1024;

    static bool sizeAllowed(const QSize& size);
    // Reads the header only: whether the file is an image of an allowed
    // size. Decodes nothing.
    static bool readable(const QString& path);
    // As readable(), for lists that show only what a project would take:
    // every refusal, the size included, is written on stderr.
    static bool acceptable(const QString& path);
    // The image shrunk to fit within side x side pixels (a smaller one as
    // it is), decoded at that size where the format can. Null for what
    // readImage refuses and when decoding would not fit the image budget.
    // Writes nothing: lists ask for it again and again.
    static QImage readThumbnail(const QString& path, int side);
    // The decoded image; null when the file is missing, unreadable or too
    // large. A refusal for size is written on stderr.
    static QImage readImage(const QString& path, bool formatFromContent = false);
    static QPixmap readPixmap(const QString& path);
};

#endif
