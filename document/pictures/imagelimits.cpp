#include "document/pictures/imagelimits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>

#include "document/filereadlimits.h"
#include "document/pictures/bmpreader.h"
#include "document/pictures/costlyrefusals.h"
#include "document/pictures/cpudeadline.h"
#include "document/pictures/filestamp.h"
#include "document/pictures/filewindow.h"
#include "document/pictures/icodirectory.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/jpegreader.h"
#include "document/pictures/judgedstream.h"
#include "document/pictures/pictureheader.h"
#include "document/pictures/pngchunkcheck.h"
#include "document/pictures/pngreader.h"
#include "document/pictures/pnmreader.h"
#include "document/pictures/rowshrinker.h"
#include "document/pictures/svgdrawing.h"
#include "document/pictures/svgsource.h"

namespace {

const char* const CHANGED = "the file changed while it was read";
const char* const DAMAGED = "its picture data is damaged or cut short";
// What is read of an icon to tell whether its first picture is a PNG.
const int ICON_LOOK_BYTES = 256;

std::atomic<void (*)(const QString&)> judgedHook{nullptr};

bool isSvg(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

bool isIcon(const QByteArray& format)
{
    return format == "ico" || format == "cur";
}

bool isPnm(const QByteArray& format)
{
    return format == "pbm" || format == "pgm" || format == "ppm";
}

QByteArray bmpHead(QIODevice* device)
{
    FileWindow window(device, BmpReader::HeadBytes);
    return window.bytes(0, BmpReader::HeadBytes);
}

// Whether the picture in device is a BMP our own reader reads.
bool bmpOfOurs(const QByteArray& format, QIODevice* device)
{
    return format == "bmp" && BmpReader::reads(bmpHead(device));
}

bool wasCancelled(const std::atomic<bool>* cancelled)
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
    // One look at the name answers both.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return false;
    switch (FileReadLimits::check(info, ImageLimits::MaxFileBytes)) {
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

// Whether a picture of this size, of bytes in the form it is kept in, may be decoded: within the
// sides, and within MaxBytes at four bytes a pixel or as kept where that takes more. The file
// held and the decoder's work count only against the image budget.
bool withinImageLimits(const QSize& size, qint64 bytes, const QString& path, bool report,
                       QString* refusal = nullptr)
{
    if (ImageLimits::sizeAllowed(size) && bytes <= ImageLimits::MaxBytes)
        return true;
    const qint64 pixels = qMax<qint64>(1, qint64(size.width()) * size.height());
    const qint64 perPixel = qMax<qint64>(4, (bytes + pixels - 1) / pixels);
    // Rounded up, so that a picture a row over the limit is not told at the limit.
    const qint64 told = qMax(bytes, PictureHeader::imageBytes(size.width(), size.height(), 32));
    const qint64 megabytes = PictureHeader::sum(told, (1 << 20) - 1) >> 20;
    const QString amount = told < (1 << 20) ? QStringLiteral("%1 kB").arg((told + 1023) >> 10)
                                            : QStringLiteral("%1 MB").arg(megabytes);
    refuse(QStringLiteral("too large to load (%1x%2, %3 at %4 bytes a pixel; at most %5 pixels a side and %6 MB)")
               .arg(size.width())
               .arg(size.height())
               .arg(amount)
               .arg(perPixel)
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
    // A 16-bit PNG is judged at the depth it is kept at, which its decode makes row by row.
    return header.sizedByDrawing()
        || withinImageLimits(header.size, header.decodedBytes(PictureHeader::AsKept), path, report, refusal);
}

// A file opened once for its check and its decode, judged by its header.
struct JudgedFile
{
    JudgedFile(const QString& path, PictureHeader::Reach reach) : file(path)
    {
        // Opened without waiting and checked as opened: a pipe put in place of the name is refused.
        if (FileReadLimits::open(&file, QString(), ImageLimits::MaxFileBytes).isEmpty()) {
            stamp = FileStamp::of(file.handle());
            header = PictureHeader::read(&file, path, reach);
        }
    }

    // Whether the open file is still as long, and unwritten, since it was opened. Its change
    // time is not asked: a name given to another file, or taken away, changes it too.
    bool unchanged() const
    {
        const FileStamp now = FileStamp::of(file.handle());
        return stamp.exists && now.exists && now.size == stamp.size && now.modified == stamp.modified
            && now.device == stamp.device && now.inode == stamp.inode;
    }

    QFile file;
    FileStamp stamp;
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

// Bytes set aside in the image budget for as long as it lives, when they fit.
struct BudgetHold
{
    explicit BudgetHold(qint64 bytes) : bytes(ImageBudget::reserve(bytes) ? bytes : -1) {}
    ~BudgetHold()
    {
        if (bytes >= 0)
            ImageBudget::release(bytes);
    }
    BudgetHold(const BudgetHold&) = delete;
    BudgetHold& operator=(const BudgetHold&) = delete;

    bool held() const { return bytes >= 0; }

    const qint64 bytes;
};

// A whole decode's bytes, set aside before it begins, waiting while other decodes hold the
// room; released when it goes unless kept for the picture's holder.
struct Reservation
{
    Reservation() = default;
    ~Reservation()
    {
        if (bytes > 0)
            ImageBudget::release(bytes);
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // False, with why, when the pictures held leave no room; false, why left empty, when cancelled.
    bool take(qint64 wanted, const std::atomic<bool>* cancelled, QString* why)
    {
        switch (ImageBudget::reserveWhenFree(wanted, cancelled)) {
        case ImageBudget::Reserved:
            bytes = wanted;
            return true;
        case ImageBudget::NoRoom:
            *why = ImageLimits::memoryRefusal(wanted);
            return false;
        case ImageBudget::Cancelled:
            break;
        }
        return false;
    }
    // The bytes, now the caller's to release.
    qint64 keep()
    {
        const qint64 kept = bytes;
        bytes = 0;
        return kept;
    }

    qint64 bytes = 0;
};

// Whether the judged file now gives another header than it was judged by.
bool changedSince(JudgedFile& judged, const QString& path)
{
    const PictureHeader now = PictureHeader::read(&judged.file, path, PictureHeader::HeaderOnly);
    return now.verdict != judged.header.verdict || now.format != judged.header.format
        || now.size != judged.header.size;
}

// Our own PNG decode of the judged file at target (whole where invalid), which refuses another
// size than the judged one before it sets anything aside, read as it streams within a deadline of
// the thread's time; why a decode that fails failed.
QImage decodedPng(JudgedFile& judged, const QString& path, const QSize& target,
                  const std::atomic<bool>* cancelled, QString* why)
{
    CpuDeadline deadline;
    JudgedStream stream(&judged.file, cancelled, &deadline);
    if (!stream.open(QIODevice::ReadOnly)) {
        *why = QString::fromLatin1(CHANGED);
        return QImage();
    }
    const QImage image = PngReader::read(&stream, judged.header.size, target, cancelled);
    if (wasCancelled(cancelled))
        return QImage();
    if (stream.late()) {
        *why = deadline.reason(QStringLiteral("decode"));
        return QImage();
    }
    if (image.isNull() || !judged.unchanged()) {
        *why = QString::fromLatin1(changedSince(judged, path) || !judged.unchanged() ? CHANGED : DAMAGED);
        return QImage();
    }
    return image;
}

// The decode of the judged format's reader from device at target (whole where invalid), once it
// gives the judged size, so that it sets aside no other; null with why left empty where it fails
// in its decode.
QImage decodedByReader(QIODevice* device, const PictureHeader& header, const QSize& target,
                       const std::atomic<bool>* cancelled, QString* why)
{
    QImageReader reader;
    prepareReader(reader, device, header.format);
    // The icon reader gives the directory's size, not that of the picture it decodes (the
    // bytes it reads were judged again all the same); the bitmap reader a negative height
    // for a picture stored top down; the GIF reader may tell a frame's size yet decode the screen.
    const QSize told = reader.size();
    if (!isIcon(header.format) && QSize(qAbs(told.width()), qAbs(told.height())) != header.toldSize) {
        if (!wasCancelled(cancelled))
            *why = QStringLiteral("its decoder reads another size than its header gives");
        return QImage();
    }
    if (target.isValid())
        reader.setScaledSize(target);
    return decoded(reader, target.isValid() ? target : header.size);
}

// Whether the first picture of the icon in device, the one the icon reader decodes, is a PNG;
// where it starts to offset and the length the directory gives it to length when given.
bool iconOfPng(QIODevice* device, qint64* offset = nullptr, qint64* length = nullptr)
{
    // Two small reads: the first entry of the directory, the start of its picture.
    FileWindow window(device, ICON_LOOK_BYTES);
    qint64 start = 0;
    qint64 told = 0;
    bool png = false;
    if (!IcoDirectory::firstPicture(window, &start, &told, &png) || !png)
        return false;
    if (offset)
        *offset = start;
    if (length)
        *length = told;
    return true;
}

// Whether a PNG file, or the PNG an icon's first picture is, holds image data enough for the rows
// our decoder needs, within the icon's window of the file for an icon's.
bool pngRowsWithinReach(const QByteArray& format, QFile& file, QString* why)
{
    qint64 start = 0;
    qint64 length = file.size();
    if (format != "png" && !(isIcon(format) && iconOfPng(&file, &start, &length)))
        return true;
    FileWindow window(&file);
    return PngChunkCheck::rowsWithinReach(window, start, length, why);
}

// The picture of a format read as it streams, from the judged file, at target (whole where
// invalid, or where the format's reader decodes only whole: then the caller shrinks it). The
// stream's head, judged again through it, is the header its reader sets the picture aside by,
// and the reader reads the rest of the file in place, within a deadline of the thread's time
// that each read asks. Our own reader for PBM, PGM, PPM, JPEG, a BMP (stored plainly or
// run-length coded) and an icon's PNG, which refuse another size than the judged one; the judged
// format's reader for the others once it gives the judged size. A file written while it was read is refused: a reader may have read other
// bytes than the judged ones past the head.
QImage decodedStream(JudgedFile& judged, const QString& path, const QSize& target,
                     const std::atomic<bool>* cancelled, QString* why)
{
    const PictureHeader& header = judged.header;
    CpuDeadline deadline;
    JudgedStream stream(&judged.file, cancelled, &deadline);
    if (!stream.open(QIODevice::ReadOnly)) {
        *why = QString::fromLatin1(CHANGED);
        return QImage();
    }
    const PictureHeader again = PictureHeader::read(&stream, path, PictureHeader::HeaderOnly);
    if (wasCancelled(cancelled))
        return QImage();
    // The GIF's, the icon's and the JPEG's walks go past the head where the file is judged whole.
    const bool walked = header.format == "gif" || isIcon(header.format) || header.format == "jpeg";
    if (again.verdict != header.verdict || again.format != header.format || again.size != header.size
        || (!walked && again.decodeBytes() != header.decodeBytes()) || changedSince(judged, path)) {
        *why = QString::fromLatin1(CHANGED);
        return QImage();
    }
    stream.seek(0);
    QImage image;
    qint64 offset = 0;
    if (isPnm(header.format)) {
        image = PnmReader::read(&stream, header.format, header.size, cancelled, target);
    } else if (header.format == "jpeg") {
        // Walked to its end through the stream, then decoded from its start, both within the deadline.
        image = JpegReader::read(&stream, header.size, target, cancelled, why, nullptr, &deadline);
    } else if (isIcon(header.format) && iconOfPng(&stream, &offset)) {
        stream.seek(offset);
        image = PngReader::read(&stream, header.size, target, cancelled);
    } else if (bmpOfOurs(header.format, &stream)) {
        image = BmpReader::read(&stream, header.size, target, cancelled);
    } else {
        image = decodedByReader(&stream, header, target, cancelled, why);
    }
    // A decoder that meets a failed read may still make a picture of what it had.
    if (wasCancelled(cancelled))
        return QImage();
    if (stream.late()) {
        *why = deadline.reason(QStringLiteral("decode"));
        return QImage();
    }
    if (!judged.unchanged()) {
        *why = QString::fromLatin1(CHANGED);
        return QImage();
    }
    if (image.isNull() && why->isEmpty())
        *why = QString::fromLatin1(DAMAGED);
    return image;
}

void judgedNow(const QString& path)
{
    if (const auto hook = judgedHook.load())
        hook(path);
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
        const qint64 picture = PictureHeader::imageBytes(size.width(), size.height(), 32);
        ready = withinImageLimits(size, picture, path, report, refusal);
        bytes = PictureHeader::sum(PictureHeader::sum(picture, judged.header.workBytes), drawing.workBytes());
    }

    // The drawing at a size; null, with why where the drawing is refused.
    QImage draw(const QSize& at, QString* why, const std::atomic<bool>* cancelled = nullptr) const
    {
        return drawing.draw(at, why, cancelled);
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
    // What its drawing holds at that size.
    qint64 bytes = 0;
    bool ready = false;
};

// The thumbnail of a judged picture within side x side, as readThumbnail gives it; why it was
// refused in its decode, where it was.
QImage thumbnailOf(JudgedFile& judged, const QString& path, int side, const std::atomic<bool>* cancelled,
                   QString* why)
{
    const PictureHeader& header = judged.header;
    if (isSvg(header.format)) {
        SvgDecode svg(judged, path, false);
        if (!svg.ready || wasCancelled(cancelled))
            return QImage();
        const QSize small = fitted(svg.size, side);
        const qint64 bytes = bytesOf(small) * 4 + header.workBytes + svg.drawing.workBytes();
        if (!ImageBudget::reserve(bytes))
            return QImage();
        const QImage image = svg.draw(small, why, cancelled);
        ImageBudget::release(bytes);
        return image;
    }
    const QSize small = fitted(header.size, side);
    if (header.format == "png") {
        // The decoder reads the file itself, row by row, and keeps a row besides the thumbnail.
        const BudgetHold hold(bytesOf(small) + header.workBytes);
        return hold.held() ? decodedPng(judged, path, small, cancelled, why) : QImage();
    }
    if (header.format == "jpeg") {
        // A JPEG decodes at an eighth, a quarter or a half of its size: under four times the
        // thumbnail each way it is held and scaled, over that shrunk row by row. What its decoder
        // keeps at any size counts too; the file is read as it streams.
        const BudgetHold hold(bytesOf(small) * 5 + bytesOf((header.size + QSize(7, 7)) / 8) + header.workBytes);
        const QImage image = hold.held() ? decodedStream(judged, path, small, cancelled, why) : QImage();
        return image.size() == small ? image : QImage();
    }
    if (isIcon(header.format) && iconOfPng(&judged.file)) {
        // Our own PNG reader reads the icon's picture as it streams, at the thumbnail's size.
        const BudgetHold hold(bytesOf(small) + header.workBytes);
        const QImage image = hold.held() ? decodedStream(judged, path, small, cancelled, why) : QImage();
        return image.size() == small ? image : QImage();
    }
    if (isPnm(header.format) || bmpOfOurs(header.format, &judged.file)) {
        // Our own reader shrinks the rows as they come, holding a piece of them and the shrinker's.
        const BudgetHold hold(isPnm(header.format)
                                  ? bytesOf(small) * 2 + bytesOf(QSize(header.size.width(), 2)) + (64 << 10)
                                  : BmpReader::thumbnailBytes(bmpHead(&judged.file), small));
        const QImage image = hold.held() ? decodedStream(judged, path, small, cancelled, why) : QImage();
        return image.size() == small ? image : QImage();
    }
    // Decoded whole as it streams, then shrunk.
    if (PictureHeader::sum(header.pictureBytes, header.workBytes) > ImageLimits::MaxThumbnailDecodeBytes)
        return QImage();
    QMutexLocker one(&wholeDecodes());
    const BudgetHold hold(header.decodeBytes() + bytesOf(small));
    if (!hold.held() || wasCancelled(cancelled))
        return QImage();
    const QImage image = decodedStream(judged, path, QSize(), cancelled, why);
    return image.isNull() || wasCancelled(cancelled) ? QImage() : shrunk(image, fitted(image.size(), side));
}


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

QSize ImageLimits::judgedSize(const QString& path)
{
    if (!fileAllowed(path, false))
        return QSize();
    const PictureHeader header = JudgedFile(path, PictureHeader::HeaderOnly).header;
    if (header.sizedByDrawing() || !allowed(header, path, false))
        return QSize();
    return header.size;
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
    if (side <= 0 || wasCancelled(cancelled) || !fileAllowed(path, false))
        return QImage();
    JudgedFile judged(path, PictureHeader::Whole);
    const PictureHeader& header = judged.header;
    if (wasCancelled(cancelled) || !allowed(header, path, false))
        return QImage();
    // A refusal by cost stands for the file as it is: its time is spent but once.
    if (!CostlyRefusals::recalled(judged.stamp, false).isEmpty())
        return QImage();
    judgedNow(path);
    QString why;
    const QImage image = thumbnailOf(judged, path, side, cancelled, &why);
    CostlyRefusals::remember(judged.stamp, false, why);
    return image;
}

QImage ImageLimits::readImage(const QString& path, bool formatFromContent, QString* refusal,
                              const std::atomic<bool>* cancelled, qint64* reservedBytes)
{
    // The format is always told by the content.
    Q_UNUSED(formatFromContent);
    if (refusal)
        refusal->clear();
    if (reservedBytes)
        *reservedBytes = 0;
    if (!fileAllowed(path, true, refusal))
        return QImage();
    JudgedFile judged(path, PictureHeader::Whole);
    if (!allowed(judged.header, path, true, refusal))
        return QImage();
    const QString late = CostlyRefusals::recalled(judged.stamp, true);
    if (!late.isEmpty()) {
        refuse(late, path, true, refusal);
        return QImage();
    }
    judgedNow(path);
    // What the decode will hold, set aside before it begins when the caller asks.
    Reservation reservation;
    const auto reserve = [&](qint64 bytes) {
        if (!reservedBytes)
            return true;
        QString why;
        if (reservation.take(bytes, cancelled, &why))
            return true;
        if (!why.isEmpty())
            refuse(why, path, true, refusal);
        return false;
    };
    // Our PNG reader makes the picture as it is kept while the calling thread asks it to, and
    // wherever the picture as read would pass the limit it was judged within (16-bit colour).
    const bool asKept = PngReader::premultiplied() || judged.header.decodedBytes() > MaxBytes;
    const bool premultiplying = PngReader::premultiplied();
    PngReader::setPremultiplied(asKept);
    const auto restore = qScopeGuard([premultiplying]() { PngReader::setPremultiplied(premultiplying); });
    const PictureHeader::Form form = asKept ? PictureHeader::AsKept : PictureHeader::AsRead;
    QImage image;
    QString why;
    if (isSvg(judged.header.format)) {
        SvgDecode svg(judged, path, true, refusal);
        if (!svg.ready || !reserve(svg.bytes))
            return QImage();
        image = svg.draw(svg.size, &why, cancelled);
    } else if (!pngRowsWithinReach(judged.header.format, judged.file, &why)) {
        // A PNG, or an icon's, cut short with too little data for its rows: our decoder would
        // refuse it at its end.
    } else if (!reserve(judged.header.loadBytes(form))) {
        return QImage();
    } else if (judged.header.format == "png") {
        // Our own decoder: it stops at the last row and inflates no text.
        image = decodedPng(judged, path, QSize(), cancelled, &why);
    } else {
        image = decodedStream(judged, path, QSize(), cancelled, &why);
    }
    if (image.isNull() && why == QLatin1String(DAMAGED) && !wasCancelled(cancelled)
        && !QImage(judged.header.size, QImage::Format_ARGB32).bits()) {
        // The decoder could not have its memory: that is no fault of the file.
        why = ImageLimits::memoryRefusal(judged.header.decodeBytes(form));
    }
    if (image.isNull() && !why.isEmpty())
        refuse(why, path, true, refusal);
    CostlyRefusals::remember(judged.stamp, true, why);
    if (!image.isNull() && reservedBytes)
        *reservedBytes = reservation.keep();
    return image;
}

QString ImageLimits::memoryRefusal(qint64 bytes)
{
    return QStringLiteral("there is no room for it in memory (%1 MB; the pictures held take %2 of the %3 MB allowed)")
        .arg((bytes + (1 << 20) - 1) >> 20)
        .arg(ImageBudget::used() >> 20)
        .arg(ImageBudget::limit() >> 20);
}

QPixmap ImageLimits::readPixmap(const QString& path)
{
    const QImage image = readImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

void ImageLimits::setJudgedHook(void (*hook)(const QString& path))
{
    judgedHook.store(hook);
}
