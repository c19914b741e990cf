#ifndef IMAGELIMITS_H
#define IMAGELIMITS_H

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <atomic>

// The one gate for decoding images named by a project: anything but a
// regular file or a file over 320 MB is refused before it is opened; then
// the picture is judged by its own header (PictureHeader), and an image
// with a side over 16384 pixels, or over 256 MB at four bytes a pixel or in
// the form it is kept in where that takes more, is refused (a 16-bit RGBA PNG
// is kept, and made row by row, at four bytes a pixel),
// before any image reader is made for it, whatever its format. The reader
// is then made for the judged format alone. The decoder's work (a
// progressive JPEG's coefficients, a GIF's frame kept to restore) counts
// against the image budget only; an SVG's text is checked whole
// before a decode, refused when it names a picture outside it or holds one
// that is refused (SvgPictures), and its drawing refused when it takes too
// long at the size asked (SvgDrawing). A thumbnail's decode
// sets its bytes aside in the image budget while it runs. Every call may
// come from any thread. The decode reads the very bytes that were judged:
// the file opened for the check, never the name again. Every format is read
// as it streams, its header judged again as its reader reads it (a JPEG's
// markers walked to its end, then decoded from its start), against a deadline
// of the thread's time that every read asks (Qt's readers included), and
// refused where the file was written meanwhile. Each at the judged size or
// not at all. A picture refused for its time is refused at once for the
// file as it stands (CostlyRefusals), whole, or both ways when its thumbnail was.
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
    // Reads the header only, with one open and a few small reads: whether
    // the file is an image of an allowed size. Decodes nothing.
    static bool readable(const QString& path);
    // The size the header gives a picture it accepts, read as readable() reads it; invalid
    // for a refused file, one that is no picture, and a drawing sized only once it is parsed.
    static QSize judgedSize(const QString& path);
    // As readable(), for lists that show only what a project would take:
    // every refusal, the size included, is written on stderr, and why the
    // picture is refused to refusal when given (empty when it is taken or
    // is no picture at all).
    static bool acceptable(const QString& path, QString* refusal = nullptr);
    // The image shrunk to fit within side x side pixels (a smaller one as
    // it is), decoded at that size where the format can (PNG, an icon of a
    // PNG, JPEG, SVG) or shrunk as its rows come (PBM, PGM, PPM, a BMP
    // stored plainly or run-length coded); any other decoded whole, one at a
    // time, then shrunk.
    // Null for what readImage refuses and when decoding would not fit the
    // image budget. Writes nothing: lists ask for it again and again. Null
    // as soon as cancelled is set, which is asked between steps.
    static QImage readThumbnail(const QString& path, int side, const std::atomic<bool>* cancelled = nullptr);
    // The decoded image; null when the file is missing, unreadable or too
    // large. A refusal for size is written on stderr. The format is told by
    // the content whatever formatFromContent says (an .svgz's name counts).
    // Why a file that is there was refused goes to refusal when given; it is
    // left empty for a missing file.
    // A decode under way stops soon after cancelled is set.
    // With reservedBytes, the judged bytes of the decode and of the copy that
    // keeps its picture at another depth (PictureHeader::loadBytes, in the
    // form our PNG reader makes on the calling thread) are set
    // aside in the image budget before the decode begins, waiting while other
    // decodes hold the room (refused for memory when the pictures held leave
    // too little); they stay set aside for a picture returned, given here for
    // the caller to release once the picture has its holder, and are released
    // otherwise.
    static QImage readImage(const QString& path, bool formatFromContent = false, QString* refusal = nullptr,
                            const std::atomic<bool>* cancelled = nullptr, qint64* reservedBytes = nullptr);
    // Why a picture of this many bytes was refused for want of memory.
    static QString memoryRefusal(qint64 bytes);
    static QPixmap readPixmap(const QString& path);

    // For tests: called with the path of each file once it is judged, before its decode.
    static void setJudgedHook(void (*hook)(const QString& path));
};

#endif
