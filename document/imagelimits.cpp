#include "document/imagelimits.h"

#include <QFileInfo>
#include <QImageReader>

#include "document/filereadlimits.h"
#include "document/imagebudget.h"
#include "document/pngchunkcheck.h"

namespace {

enum class Header { Unreadable, Allowed, Unknown, TooLarge };

Header readHeader(QImageReader& reader, QSize* size)
{
    if (!reader.canRead())
        return Header::Unreadable;
    *size = reader.size();
    if (!size->isValid())
        return Header::Unknown;
    return ImageLimits::sizeAllowed(*size) ? Header::Allowed : Header::TooLarge;
}

// A pipe or a device would block or never end; neither is opened.
bool fileAllowed(const QString& path, bool report = true)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    switch (FileReadLimits::check(path, ImageLimits::MaxFileBytes)) {
    case FileReadLimits::NotRegular:
        if (report)
            qWarning("Image refused, not a regular file: %s", qUtf8Printable(path));
        return false;
    case FileReadLimits::TooLarge:
        if (report)
            qWarning("Image refused, the file is larger than %lld MB: %s", ImageLimits::MaxFileBytes / (1024 * 1024),
                     qUtf8Printable(path));
        return false;
    case FileReadLimits::Allowed:
        break;
    }
    // A chunk that claims more than the file holds would have the decoder set aside its whole length.
    return PngChunkCheck::lengthsFit(path, report);
}

// The size within side x side that keeps the proportions of size, at least one pixel a side.
QSize fitted(const QSize& size, int side)
{
    if (size.width() <= side && size.height() <= side)
        return size;
    if (size.width() >= size.height())
        return QSize(side, qMax(1, int(qint64(size.height()) * side / size.width())));
    return QSize(qMax(1, int(qint64(size.width()) * side / size.height())), side);
}

void reportRefusal(const QString& path, const QSize& size)
{
    qWarning("Image refused, too large to load (%dx%d, at most %d pixels a side and %lld MB): %s", size.width(),
             size.height(), ImageLimits::MaxSide, ImageLimits::MaxBytes / (1024 * 1024), qUtf8Printable(path));
}

}

bool ImageLimits::sizeAllowed(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxSide && size.height() <= MaxSide
        && qint64(size.width()) * size.height() * 4 <= MaxBytes;
}

bool ImageLimits::readable(const QString& path)
{
    if (!fileAllowed(path))
        return false;
    QImageReader reader(path);
    QSize size;
    const Header header = readHeader(reader, &size);
    // A format that cannot tell its size without decoding is taken as it is.
    return header == Header::Allowed || header == Header::Unknown;
}

bool ImageLimits::acceptable(const QString& path)
{
    if (!fileAllowed(path))
        return false;
    QImageReader reader(path);
    QSize size;
    switch (readHeader(reader, &size)) {
    case Header::Unreadable:
        return false;
    case Header::TooLarge:
        reportRefusal(path, size);
        return false;
    case Header::Allowed:
    case Header::Unknown:
        break;
    }
    return true;
}

QImage ImageLimits::readThumbnail(const QString& path, int side)
{
    if (side <= 0 || !fileAllowed(path, false))
        return QImage();
    QImageReader reader(path);
    QSize size;
    switch (readHeader(reader, &size)) {
    case Header::Unreadable:
    case Header::TooLarge:
        return QImage();
    case Header::Allowed:
        // Some decoders read the whole picture before they shrink it: that is what the budget must hold.
        if (!ImageBudget::fits(qint64(size.width()) * size.height() * 4))
            return QImage();
        if (fitted(size, side) != size)
            reader.setScaledSize(fitted(size, side));
        break;
    case Header::Unknown:
        break;
    }
    QImage image = reader.read();
    if (image.isNull() || !sizeAllowed(image.size()))
        return QImage();
    const QSize small = fitted(image.size(), side);
    return small == image.size() ? image : image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ImageLimits::readImage(const QString& path, bool formatFromContent)
{
    if (!fileAllowed(path))
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(formatFromContent);
    QSize size;
    switch (readHeader(reader, &size)) {
    case Header::Unreadable:
        return QImage();
    case Header::TooLarge:
        reportRefusal(path, size);
        return QImage();
    case Header::Allowed:
    case Header::Unknown:
        break;
    }
    QImage image = reader.read();
    if (!image.isNull() && !sizeAllowed(image.size())) {
        reportRefusal(path, image.size());
        return QImage();
    }
    return image;
}

QPixmap ImageLimits::readPixmap(const QString& path)
{
    const QImage image = readImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
