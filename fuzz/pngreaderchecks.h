#ifndef PNGREADERCHECKS_H
#define PNGREADERCHECKS_H

// A PNG file judged as the program judges a picture, and only then read whole
// as the picture loader reads it (its rows' reach checked, in the form the
// loader keeps) and by PngReader as a thumbnail: each must have the size its
// header gives, or both be null, and the thumbnail must be the whole picture
// shrunk. Empty when the reader did right.

#include <QFile>
#include <QImage>
#include <QString>

#include "document/pictures/filewindow.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pngchunkcheck.h"
#include "document/pictures/pngreader.h"
#include "document/pictures/rowshrinker.h"

namespace PngReaderChecks {

// The side of the thumbnails asked for.
const int THUMBNAIL_SIDE = 48;

inline QString problem(const QString& path)
{
    if (!ImageLimits::readable(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    PngChunkCheck::Header header;
    {
        FileWindow window(&file);
        if (!PngChunkCheck::header(window, 0, &header))
            return QString();
    }
    file.close();
    const QSize size(int(header.width), int(header.height));
    const QSize target = size.scaled(THUMBNAIL_SIDE, THUMBNAIL_SIDE, Qt::KeepAspectRatio)
                             .expandedTo(QSize(1, 1))
                             .boundedTo(size);
    // Whole pictures are read as the loader's workers read them.
    const bool premultiplied = PngReader::premultiplied();
    PngReader::setPremultiplied(true);
    const QImage whole = ImageLimits::readImage(path);
    PngReader::setPremultiplied(premultiplied);
    const QImage thumbnail = PngReader::read(path, target);
    if (whole.isNull() != thumbnail.isNull())
        return QStringLiteral("the whole picture is %1, the thumbnail %2")
            .arg(whole.isNull() ? "null" : "read", thumbnail.isNull() ? "null" : "made");
    if (whole.isNull())
        return QString();
    if (whole.size() != size)
        return QStringLiteral("%1x%2 read of %3x%4")
            .arg(whole.width())
            .arg(whole.height())
            .arg(size.width())
            .arg(size.height());
    if ((whole.format() == QImage::Format_Mono || whole.format() == QImage::Format_Indexed8) && whole.colorCount() == 0)
        return QStringLiteral("an indexed picture with no colour table");
    if (thumbnail.size() != target || thumbnail.format() != QImage::Format_ARGB32_Premultiplied)
        return QStringLiteral("a thumbnail of %1x%2 in format %3")
            .arg(thumbnail.width())
            .arg(thumbnail.height())
            .arg(thumbnail.format());
    RowShrinker shrinker(whole.size(), target);
    for (int y = 0; y < whole.height(); ++y)
        shrinker.addRow(whole, y);
    if (shrinker.result() != thumbnail)
        return QStringLiteral("the thumbnail is not the whole picture shrunk");
    return QString();
}

}

#endif
