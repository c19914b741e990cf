#ifndef IMAGELIMITS_H
#define IMAGELIMITS_H

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The one gate for decoding images named by a project: the size is read
// from the header first, and an image with a side over 16384 pixels or
// over 256 MB decoded is refused, and so is anything but a regular file or
// a file over 320 MB, before it is opened. The bytes counted are those the
// decoder takes (eight a pixel for 16-bit RGBA, four for most); what a
// format's header cannot vouch for is checked further: the pictures an
// icon holds by their own headers, a PNG's data against its rows, an SVG
// read within limits and refused when it names a picture. A thumbnail's
// decode sets its bytes aside in the image budget while it runs. Every
// call may come from any thread.
class ImageLimits
{
public:
    static const int MaxSide = 16384;
    static const qint64 MaxBytes = qint64(256) * 1024 * 1024;
    static const qint64 MaxFileBytes = qint64(320) * 1024 * 1024;
    // The most a thumbnail's decode may take where the format cannot
    // decode at the thumbnail's size; such decodes run one at a time.
    static const qint64 MaxThumbnailDecodeBytes = qint64(256) * 1024 * 1024;

    // Within the sides and within MaxBytes at four bytes a pixel.
    static bool sizeAllowed(const QSize& size);
    // Reads the header only: whether the file is an image of an allowed
    // size. Decodes nothing.
    static bool readable(const QString& path);
    // As readable(), for lists that show only what a project would take:
    // every refusal, the size included, is written on stderr.
    static bool acceptable(const QString& path);
    // The image shrunk to fit within side x side pixels (a smaller one as
    // it is), decoded at that size where the format can (PNG, JPEG, SVG).
    // Null for what readImage refuses and when decoding would not fit the
    // image budget. Writes nothing: lists ask for it again and again.
    static QImage readThumbnail(const QString& path, int side);
    // The decoded image; null when the file is missing, unreadable or too
    // large. A refusal for size is written on stderr.
    static QImage readImage(const QString& path, bool formatFromContent = false);
    static QPixmap readPixmap(const QString& path);
};

#endif
