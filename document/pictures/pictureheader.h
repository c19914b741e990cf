#ifndef PICTUREHEADER_H
#define PICTUREHEADER_H

#include <QByteArray>
#include <QSize>
#include <QString>

class QIODevice;

// A picture judged by its own bytes before any image reader or decoder is
// made for it: the format is told by the content (an .svgz by the gzip
// magic and its name), and what the header claims is walked within caps:
// the size the decoder will make, and the bytes it will hold at its peak
// in the format it makes (eight a pixel for 16-bit PNG, a progressive
// JPEG's coefficients, a GIF's screen and the frame it keeps to restore)
// or in the form it is kept in where the decoder makes that (Form), and
// the bytes its picture is kept at once the decode is over.
// Nothing is inflated but the start of an .svgz, within a small cap. Every
// format is read as it streams: the file's length never counts. A picture
// written as text (XPM, XBM, plain PBM/PGM/PPM) is refused where its file
// is longer than its pixels written without padding and as many bytes
// again as the decoded picture holds, and one of those or a binary
// PBM/PGM/PPM where it is shorter than its pixels need.
// Formats read: bmp cur gif ico jpeg pbm pgm png ppm svg svgz xbm xpm. A TGA, which has
// no magic and may begin as a cursor does, is refused as a format not read.
class PictureHeader
{
public:
    enum Verdict {
        // No format this reads, or a header that gives no size.
        NotPicture,
        Accepted,
        // A picture, refused for the reason given.
        Refused
    };
    enum Reach {
        // A few small reads from the start: the check of a file in a list.
        HeaderOnly,
        // Also the bounded walks over the whole file a decode needs: every
        // PNG chunk, GIF frame and JPEG scan.
        Whole
    };

    // What the per-file check reads first.
    static constexpr int FirstReadBytes = 4096;
    // The most of an SVG's text read for its root element.
    static constexpr int SvgPrefixBytes = 64 * 1024;
    // The most of an .svgz's text inflated for its root element.
    static constexpr int SvgzInflatedBytes = 64 * 1024;
    // What an XBM or XPM may hold beside its values: its defines, its array's declaration and
    // end, the comments its writer adds.
    static constexpr int TextFrameBytes = 1024;

    // The file open in device (read from its start) as name calls it.
    static PictureHeader read(QIODevice* device, const QString& name, Reach reach);
    // The same for a file that is opened here; NotPicture when it cannot be.
    static PictureHeader read(const QString& path, Reach reach);

    // The bytes of a picture of width x height at bitsPerPixel, rows
    // aligned to four bytes, saturated far above any limit.
    static qint64 imageBytes(qint64 width, qint64 height, int bitsPerPixel);
    // a + b, saturated the same way.
    static qint64 sum(qint64 a, qint64 b);

    // The form a decode makes its picture in: the one the image readers give, or the one it is
    // kept in, where the decoder makes that as it goes (our PNG reader for the picture loader).
    enum Form { AsRead, AsKept };

    // The decoded picture in that form.
    qint64 decodedBytes(Form form = AsRead) const { return form == AsKept ? keptDecodeBytes : pictureBytes; }
    // All the decode holds at its peak: the picture and the decoder's work.
    qint64 decodeBytes(Form form = AsRead) const { return sum(decodedBytes(form), workBytes); }
    // The most a load holds at once: the decode, then the decoded picture beside the copy
    // made where it is kept at another depth (the decoder's work given back).
    qint64 loadBytes(Form form = AsRead) const
    {
        const qint64 picture = decodedBytes(form);
        return qMax(decodeBytes(form), keptBytes == picture ? picture : sum(picture, keptBytes));
    }
    // An SVG whose size is that of its drawing: known only once it is parsed.
    bool sizedByDrawing() const { return verdict == Accepted && !size.isValid(); }

    Verdict verdict = NotPicture;
    // The image reader's name for the format.
    QByteArray format;
    // The size the decode makes.
    QSize size;
    // The size the format's image reader tells before it decodes. The GIF reader tells the
    // first frame's far edge on a side where the screen is more than ten times longer than the
    // frame and 200 pixels, yet decodes the whole screen.
    QSize toldSize;
    // The decoded picture, in the format the decoder makes.
    qint64 pictureBytes = 0;
    // The decoded picture where the decoder is asked for the form it is kept in: a 16-bit PNG
    // (one inside an icon too) comes at the kept depth, every other picture as read.
    qint64 keptDecodeBytes = 0;
    // The picture as a project keeps it: a byte a pixel for grey and palette pictures (a 1-bit
    // one included), four for colour ones (16-bit samples included).
    qint64 keptBytes = 0;
    // What the decoder holds beside the picture, whatever size it decodes
    // at: a progressive JPEG's coefficients, texts and markers it keeps, a
    // GIF's frame kept to restore.
    qint64 workBytes = 0;
    QString refusal;
};

#endif
