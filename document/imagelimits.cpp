#include "document/imagelimits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include "document/filereadlimits.h"
#include "document/icodirectory.h"
#include "document/imagebudget.h"
#include "document/pngchunkcheck.h"
#include "document/pngreader.h"
#include "document/rowshrinker.h"
#include "document/svgsource.h"

namespace {

enum class Header { Unreadable, Allowed, Unknown, TooLarge, Refused };

bool isSvg(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

// A file as its header tells it, with a reader ready to decode it: an SVG
// is read through its limits first and decoded from memory.
struct Source
{
    Source(const QString& path, bool formatFromContent)
    {
        reader.setFileName(path);
        reader.setDecideFormatFromContent(formatFromContent);
        if (!reader.canRead())
            return;
        format = reader.format();
        QString why;
        if (isSvg(format)) {
            const QByteArray text = SvgSource::read(path, &why);
            if (text.isNull()) {
                refuse(why);
                return;
            }
            buffer.setData(text);
            buffer.open(QIODevice::ReadOnly);
            reader.setDevice(&buffer);
            reader.setFormat("svg");
            size = reader.size();
        } else if (format == "ico" || format == "cur") {
            if (!IcoDirectory::largest(path, &size, &bitsPerPixel, &why)) {
                refuse(why);
                return;
            }
        } else {
            size = reader.size();
            const QImage::Format decoded = reader.imageFormat();
            if (decoded != QImage::Format_Invalid)
                bitsPerPixel = QImage::toPixelFormat(decoded).bitsPerPixel();
        }
        if (!size.isValid())
            header = Header::Unknown;
        else if (ImageLimits::sizeAllowed(size) && decodeBytes() <= ImageLimits::MaxBytes)
            header = Header::Allowed;
        else
            header = Header::TooLarge;
    }

    void refuse(const QString& why)
    {
        header = Header::Refused;
        refusal = why;
    }

    qint64 decodeBytes() const { return (qint64(size.width()) * size.height() * bitsPerPixel + 7) / 8; }

    // Declared before the reader, which may read from it to the end.
    QBuffer buffer;
    QImageReader reader;
    Header header = Header::Unreadable;
    QByteArray format;
    QSize size;
    int bitsPerPixel = 32;
    QString refusal;
};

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

qint64 bytesOf(const QSize& size)
{
    return qint64(size.width()) * size.height() * 4;
}

// Whether the header allows a decode; each refusal is written when report is set, but for a
// file that is no picture a reader knows, or whose header gives no size: most such files
// (a project beside its pictures) are no pictures at all.
bool allowed(const Source& source, const QString& path, bool report)
{
    switch (source.header) {
    case Header::Unreadable:
    case Header::Unknown:
        return false;
    case Header::Refused:
        if (report)
            qWarning("Image refused, %s: %s", qUtf8Printable(source.refusal), qUtf8Printable(path));
        return false;
    case Header::TooLarge:
        if (report) {
            qWarning("Image refused, too large to load (%dx%d, at most %d pixels a side and %lld MB): %s",
                     source.size.width(), source.size.height(), ImageLimits::MaxSide,
                     ImageLimits::MaxBytes / (1024 * 1024), qUtf8Printable(path));
        }
        return false;
    case Header::Allowed:
        break;
    }
    return true;
}

// The decode of a reader; null when the picture is larger than its header said.
QImage decoded(QImageReader& reader, const QSize& most)
{
    QImage image = reader.read();
    if (image.width() > most.width() || image.height() > most.height())
        return QImage();
    return image;
}

// The same with its bytes set aside in the image budget while it runs; null when they do not fit.
QImage decodeWithin(QImageReader& reader, qint64 bytes, const QSize& most)
{
    if (!ImageBudget::reserve(bytes))
        return QImage();
    const QImage image = decoded(reader, most);
    ImageBudget::release(bytes);
    return image;
}

// Formats that cannot decode at a smaller size are decoded whole, one at a time.
QMutex& wholeDecodes()
{
    static QMutex mutex;
    return mutex;
}

QImage shrunk(const QImage& image, const QSize& small)
{
    if (image.size() == small)
        return image;
    RowShrinker shrinker(image.size(), small);
    for (int y = 0; y < image.height(); ++y)
        shrinker.addRow(image, y);
    return shrinker.result();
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
    return Source(path, false).header == Header::Allowed;
}

bool ImageLimits::acceptable(const QString& path)
{
    return fileAllowed(path) && allowed(Source(path, false), path, true);
}

QImage ImageLimits::readThumbnail(const QString& path, int side)
{
    if (side <= 0 || !fileAllowed(path, false))
        return QImage();
    Source source(path, false);
    if (!allowed(source, path, false))
        return QImage();
    const QSize small = fitted(source.size, side);
    if (source.format == "png") {
        if (!ImageBudget::reserve(bytesOf(small)))
            return QImage();
        const QImage image = PngReader::read(path, small);
        ImageBudget::release(bytesOf(small));
        return image;
    }
    if (isSvg(source.format) || source.format == "jpeg") {
        // A JPEG decodes at an eighth of its size at least, and is shrunk from there.
        const qint64 bytes = bytesOf(small) * 4
            + (source.format == "jpeg" ? bytesOf((source.size + QSize(7, 7)) / 8) : 0);
        source.reader.setScaledSize(small);
        const QImage image = decodeWithin(source.reader, bytes, small);
        return image.size() == small ? image : QImage();
    }
    if (source.decodeBytes() > MaxThumbnailDecodeBytes)
        return QImage();
    QMutexLocker one(&wholeDecodes());
    const QImage image = decodeWithin(source.reader, source.decodeBytes() + bytesOf(small), source.size);
    if (image.isNull())
        return QImage();
    return shrunk(image, fitted(image.size(), side));
}

QImage ImageLimits::readImage(const QString& path, bool formatFromContent)
{
    if (!fileAllowed(path))
        return QImage();
    Source source(path, formatFromContent);
    if (!allowed(source, path, true))
        return QImage();
    // What it holds goes to the image budget: its holder takes it or lets it go.
    return decoded(source.reader, source.size);
}

QPixmap ImageLimits::readPixmap(const QString& path)
{
    const QImage image = readImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
