#include "document/imagelimits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include "document/filereadlimits.h"
#include "document/imagebudget.h"
#include "document/pictureheader.h"
#include "document/pngreader.h"
#include "document/rowshrinker.h"
#include "document/svgdrawing.h"
#include "document/svgsource.h"

namespace {

bool isSvg(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

bool thumbnailCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load();
}

void reportImageRefusal(const QString& why, const QString& path)
{
    qWarning("Image refused, %s: %s", qUtf8Printable(why), qUtf8Printable(path));
}

// Writes why a picture is refused where the caller asked for it, and on stderr when report is set.
void refuse(const QString& why, const QString& path, bool report, QString* refusal)
{
    if (refusal)
        *refusal = why;
    if (report)
        reportImageRefusal(why, path);
}

// A pipe or a device would block or never end; neither is opened. A missing file is no refusal.
bool fileAllowed(const QString& path, bool report, QString* refusal = nullptr)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    switch (FileReadLimits::check(path, ImageLimits::MaxFileBytes)) {
    case FileReadLimits::NotRegular:
        refuse(QStringLiteral("not a regular file"), path, report, refusal);
        return false;
    case FileReadLimits::TooLarge:
        refuse(QStringLiteral("the file is larger than %1 MB").arg(ImageLimits::MaxFileBytes / (1024 * 1024)), path,
               report, refusal);
        return false;
    case FileReadLimits::Allowed:
        break;
    }
    return true;
}

// Whether a picture of this size, whose decode holds bytes, may be decoded.
bool withinImageLimits(const QSize& size, qint64 bytes, const QString& path, bool report,
                       QString* refusal = nullptr)
{
    if (ImageLimits::sizeAllowed(size) && bytes <= ImageLimits::MaxBytes)
        return true;
    refuse(QStringLiteral("too large to load (%1 x %2 pixels, %3 MB decoded; at most %4 pixels a side and %5 MB)")
               .arg(size.width())
               .arg(size.height())
               .arg(bytes / (1024 * 1024))
               .arg(ImageLimits::MaxSide)
               .arg(ImageLimits::MaxBytes / (1024 * 1024)),
           path, report, refusal);
    return false;
}

// Whether the header allows a decode; each refusal is written when report is set, but for a
// file that is no picture this reads, or whose header gives no size: most such files (a
// project beside its pictures) are no pictures at all. An SVG that takes the size of its
// drawing is judged again once it is parsed.
bool allowed(const PictureHeader& header, const QString& path, bool report, QString* refusal = nullptr)
{
    switch (header.verdict) {
    case PictureHeader::NotPicture:
        return false;
    case PictureHeader::Refused:
        refuse(header.refusal, path, report, refusal);
        return false;
    case PictureHeader::Accepted:
        break;
    }
    return header.sizedByDrawing() || withinImageLimits(header.size, header.decodeBytes(), path, report, refusal);
}

// A file opened once for its check and its decode, judged by its header.
struct JudgedFile
{
    JudgedFile(const QString& path, PictureHeader::Reach reach) : file(path)
    {
        // Opened without waiting and checked as opened: a pipe put in place of the name is refused.
        if (FileReadLimits::open(&file, QString(), ImageLimits::MaxFileBytes).isEmpty())
            header = PictureHeader::read(&file, path, reach);
    }

    QFile file;
    PictureHeader header;
};

// A reader for the judged format alone, from the start of device: nothing is asked of the
// image plug-ins before the header has been judged, and none but the judged one is asked.
void prepareReader(QImageReader& reader, QIODevice* device, const QByteArray& format)
{
    device->seek(0);
    reader.setDevice(device);
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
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

// An SVG's text checked whole and parsed from memory, with the size it makes judged again;
// the drawing stays unready where the text is refused.
struct SvgDecode
{
    SvgDecode(JudgedFile& judged, const QString& path, bool report, QString* refusal = nullptr)
        : drawing(text(judged, path, report, refusal))
    {
        if (!drawing.isValid())
            return;
        size = drawing.size();
        const qint64 bytes32 = PictureHeader::sum(PictureHeader::imageBytes(size.width(), size.height(), 32),
                                                  judged.header.workBytes);
        ready = withinImageLimits(size, bytes32, path, report, refusal);
    }

    // The drawing at a size; null, with the reason where the drawing is refused.
    QImage draw(const QSize& at, const QString& path, bool report, QString* refusal,
                const std::atomic<bool>* cancelled = nullptr) const
    {
        QString why;
        const QImage image = drawing.draw(at, &why, cancelled);
        if (!why.isEmpty())
            refuse(why, path, report, refusal);
        return image;
    }

    // The checked text; null where it is refused.
    static QByteArray text(JudgedFile& judged, const QString& path, bool report, QString* refusal)
    {
        judged.file.seek(0);
        const QByteArray bytes = FileReadLimits::readAll(&judged.file, SvgSource::MaxBytes);
        QString why;
        const QByteArray text = bytes.size() > SvgSource::MaxBytes
            ? QByteArray()
            : SvgSource::fromBytes(bytes, &why);
        if (text.isNull()) {
            if (why.isEmpty())
                why = FileReadLimits::reason(FileReadLimits::TooLarge, QStringLiteral("an SVG picture"),
                                             SvgSource::MaxBytes);
            refuse(why, path, report, refusal);
        }
        return text;
    }

    SvgDrawing drawing;
    QSize size;
    bool ready = false;
};

}

bool ImageLimits::sizeAllowed(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxSide && size.height() <= MaxSide
        && qint64(size.width()) * size.height() * 4 <= MaxBytes;
}

bool ImageLimits::readable(const QString& path)
{
    if (!fileAllowed(path, true))
        return false;
    return allowed(JudgedFile(path, PictureHeader::HeaderOnly).header, path, false);
}

bool ImageLimits::acceptable(const QString& path, QString* refusal)
{
    if (refusal)
        refusal->clear();
    return fileAllowed(path, true, refusal)
        && allowed(JudgedFile(path, PictureHeader::HeaderOnly).header, path, true, refusal);
}

QImage ImageLimits::readThumbnail(const QString& path, int side, const std::atomic<bool>* cancelled)
{
    if (side <= 0 || thumbnailCancelled(cancelled) || !fileAllowed(path, false))
        return QImage();
    JudgedFile judged(path, PictureHeader::Whole);
    const PictureHeader& header = judged.header;
    if (thumbnailCancelled(cancelled) || !allowed(header, path, false))
        return QImage();
    if (isSvg(header.format)) {
        SvgDecode svg(judged, path, false);
        if (!svg.ready || thumbnailCancelled(cancelled))
            return QImage();
        const QSize small = fitted(svg.size, side);
        const qint64 bytes = bytesOf(small) * 4 + header.workBytes;
        if (!ImageBudget::reserve(bytes))
            return QImage();
        const QImage image = svg.draw(small, path, false, nullptr, cancelled);
        ImageBudget::release(bytes);
        return image;
    }
    const QSize small = fitted(header.size, side);
    if (header.format == "png") {
        // The decoder reads the file itself, row by row, and keeps a row besides the thumbnail.
        const qint64 bytes = bytesOf(small) + header.workBytes;
        if (!ImageBudget::reserve(bytes))
            return QImage();
        judged.file.seek(0);
        const QImage image = PngReader::read(&judged.file, header.size, small, cancelled);
        ImageBudget::release(bytes);
        return image;
    }
    QImageReader reader;
    prepareReader(reader, &judged.file, header.format);
    if (header.format == "jpeg") {
        // A JPEG decodes at an eighth of its size at least, and is shrunk from there; what its
        // decoder keeps at any size counts too.
        const qint64 bytes = bytesOf(small) * 4 + bytesOf((header.size + QSize(7, 7)) / 8) + header.workBytes;
        reader.setScaledSize(small);
        const QImage image = decodeWithin(reader, bytes, small);
        return image.size() == small ? image : QImage();
    }
    if (header.decodeBytes() > MaxThumbnailDecodeBytes)
        return QImage();
    QMutexLocker one(&wholeDecodes());
    if (thumbnailCancelled(cancelled))
        return QImage();
    const QImage image = decodeWithin(reader, header.decodeBytes() + bytesOf(small), header.size);
    if (image.isNull() || thumbnailCancelled(cancelled))
        return QImage();
    return shrunk(image, fitted(image.size(), side));
}

QImage ImageLimits::readImage(const QString& path, bool formatFromContent, QString* refusal)
{
    // The format is always told by the content.
    Q_UNUSED(formatFromContent);
    if (refusal)
        refusal->clear();
    if (!fileAllowed(path, true, refusal))
        return QImage();
    JudgedFile judged(path, PictureHeader::Whole);
    if (!allowed(judged.header, path, true, refusal))
        return QImage();
    // What it holds goes to the image budget: its holder takes it or lets it go.
    if (isSvg(judged.header.format)) {
        SvgDecode svg(judged, path, true, refusal);
        return svg.ready ? svg.draw(svg.size, path, true, refusal) : QImage();
    }
    if (judged.header.format == "png") {
        // Our own decoder: it stops at the last row and inflates no text.
        judged.file.seek(0);
        return PngReader::read(&judged.file, judged.header.size, QSize());
    }
    QImageReader reader;
    prepareReader(reader, &judged.file, judged.header.format);
    return decoded(reader, judged.header.size);
}

QPixmap ImageLimits::readPixmap(const QString& path)
{
    const QImage image = readImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
