#ifndef PNGTHUMBNAIL_H
#define PNGTHUMBNAIL_H

#include <QImage>
#include <QSize>
#include <QString>

// A PNG of any kind (grey, palette, 16-bit, interlaced) decoded row by row
// straight into a thumbnail: only a row of the picture is in memory at a
// time, and reading stops at the last row.
class PngThumbnail
{
public:
    // The picture shrunk to target, premultiplied ARGB; null when it
    // cannot be read. target is no larger than the picture.
    static QImage read(const QString& path, const QSize& target);
};

#endif
