#include "document/pictures/pictureheader.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "document/filereadlimits.h"
#include "document/pictures/filewindow.h"
#include "document/pictures/gifblocks.h"
#include "document/pictures/icodirectory.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/jpegmarkers.h"
#include "document/pictures/pngchunkcheck.h"
#include "document/pictures/svgheader.h"
#include "document/pictures/svgpictures.h"
#include "document/pictures/svgsource.h"

namespace {

// Byte counts are held below this, so that sums of a few of them never overflow.
const qint64 HEADER_SATURATED = std::numeric_limits<qint64>::max() / 4;

// The most compressed bytes of an .svgz read for the start of its text.
const int SVGZ_PACKED_BYTES = 256 * 1024;
// What the SVG reader takes for each byte of text it parses.
const int SVG_TEXT_COST = 4;
// What the XPM reader takes for each colour it keeps.
const int XPM_COLOUR_COST = 64;
// The most colours and characters a pixel an XPM may have.
const int MAX_XPM_COLOURS = 65536;
const int MAX_XPM_CHARACTERS = 8;
// The longest an XPM's colour may be written, past its characters.
const int XPM_COLOUR_LINE_BYTES = 256;
// What an XPM's row holds beside its pixels: two quotes, a comma and a line's end.
const int XPM_ROW_FRAME_BYTES = 5;
// An XBM's byte written 0xNN with a comma and a space.
const int XBM_BYTE_TEXT = 6;
// The bitmap header lengths the BMP reader knows: OS/2 1.x, Windows 3, the two Adobe forms,
// OS/2 2.x, Windows 4 and 5.
const int BMP_HEADERS[] = {12, 40, 52, 56, 64, 108, 124};

const char* const FORMAT_NOT_READ = "it is a %1 picture, a format this program does not read";

// Formats told by their first bytes that no reader here reads; a machine with more image
// plug-ins must not hand them over unjudged.
struct UnreadFormat
{
    const char* magic;
    int offset;
    int length;
    const char* name;
};
const UnreadFormat UNREAD_FORMATS[] = {
    {"II*\0", 0, 4, "TIFF"},
    {"MM\0*", 0, 4, "TIFF"},
    {"WEBP", 8, 4, "WebP"},
    {"8BPS", 0, 4, "Photoshop"},
    {"icns", 0, 4, "Apple icon"},
    {"qoif", 0, 4, "QOI"},
    {"\xff\x0a", 0, 2, "JPEG XL"},
    {"\0\0\0\x0cJXL \r\n\x87\n", 0, 12, "JPEG XL"},
    {"\0\0\0\x0cjP  \r\n\x87\n", 0, 12, "JPEG 2000"},
    {"\xff\x4f\xff\x51", 0, 4, "JPEG 2000"},
    {"ftypheic", 4, 8, "HEIF"},
    {"ftypheix", 4, 8, "HEIF"},
    {"ftypmif1", 4, 8, "HEIF"},
    {"ftypavif", 4, 8, "AVIF"},
    {"\x76\x2f\x31\x01", 0, 4, "OpenEXR"},
    {"DDS ", 0, 4, "DirectDraw"},
    {"\xabKTX", 0, 4, "KTX"},
};

bool startsWithMagic(const QByteArray& bytes, const char* magic, int offset, int length)
{
    return bytes.size() >= offset + length && std::memcmp(bytes.constData() + offset, magic, size_t(length)) == 0;
}

// A TGA has no magic at its start. An uncompressed colour one with no name and no palette
// begins as a cursor's directory does, but where the cursor counts its pictures it holds the
// palette's length, nought, then a size and a depth.
bool startsAsTga(const QByteArray& start)
{
    if (start.size() < 18 || !startsWithMagic(start, "\0\0\2\0\0\0\0\0", 0, 8))
        return false;
    const int depth = quint8(start.at(16));
    return qFromLittleEndian<quint16>(start.constData() + 12) > 0
        && qFromLittleEndian<quint16>(start.constData() + 14) > 0
        && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// One of version 2 ends in its signature.
bool endsAsTga(FileWindow& file)
{
    static const char signature[] = "TRUEVISION-XFILE.";
    const int length = int(sizeof signature);
    return file.size() >= 18 + length && file.bytes(file.size() - length, length) == QByteArray(signature, length);
}

PictureHeader acceptedPicture(const char* format, const QSize& size, qint64 pictureBytes, qint64 workBytes = 0)
{
    PictureHeader header;
    header.verdict = PictureHeader::Accepted;
    header.format = format;
    header.size = size;
    header.toldSize = size;
    header.pictureBytes = pictureBytes;
    header.keptDecodeBytes = pictureBytes;
    header.keptBytes = pictureBytes;
    header.workBytes = workBytes;
    return header;
}

// The header of a picture decoded at bits a pixel and kept at a byte a pixel.
PictureHeader keptAtOneByte(PictureHeader header)
{
    if (header.verdict == PictureHeader::Accepted)
        header.keptBytes = PictureHeader::imageBytes(header.size.width(), header.size.height(), 8);
    return header;
}

PictureHeader refusedPicture(const char* format, const QString& why)
{
    PictureHeader header;
    header.verdict = PictureHeader::Refused;
    header.format = format;
    header.refusal = why;
    return header;
}

int pictureSide(qint64 side)
{
    return int(qBound<qint64>(0, side, INT_MAX));
}

PictureHeader judgePng(FileWindow& file, PictureHeader::Reach reach)
{
    PngChunkCheck::Header header;
    if (!PngChunkCheck::header(file, 0, &header))
        return PictureHeader();
    PngChunkCheck::Tally tally;
    QString why;
    const qint64 walked = reach == PictureHeader::Whole ? file.size() : PictureHeader::FirstReadBytes;
    if (!PngChunkCheck::walk(file, 0, file.size(), walked, &tally, &why))
        return refusedPicture("png", why);
    // The decoder (PngReader) makes a bit a pixel of 1-bit pictures, a byte of the other grey
    // and palette ones, two of 16-bit grey, eight of 16-bit colour (grey with a key included)
    // and four of the rest; it passes the texts over unread. Each is kept at a byte a pixel
    // where it has no colour, four where it has. Asked for the kept form, it makes a 16-bit
    // picture so as it decodes.
    const QSize size(pictureSide(header.width), pictureSide(header.height));
    const bool colour = header.colourType != 0 && header.colourType != 3;
    int bits = colour ? 32 : 8;
    int kept = bits;
    if (header.depth == 1)
        bits = 1;
    else if (header.depth == 16 && (colour || tally.keyed))
        bits = kept = 64;
    else if (header.depth == 16)
        bits = 16;
    if (bits == 64)
        kept = 32;
    PictureHeader judged = acceptedPicture("png", size, PictureHeader::imageBytes(header.width, header.height, bits));
    judged.keptBytes = PictureHeader::imageBytes(header.width, header.height, kept);
    if (header.depth == 16)
        judged.keptDecodeBytes = judged.keptBytes;
    return judged;
}

PictureHeader judgeJpeg(FileWindow& file, PictureHeader::Reach reach)
{
    JpegMarkers::Frame frame;
    QString why;
    // It starts as a JPEG does: one with no frame and scan the walk can reach is damaged.
    if (!JpegMarkers::walk(file, reach == PictureHeader::Whole, &frame, &why))
        return refusedPicture("jpeg", why.isEmpty() ? QStringLiteral("its JPEG header is damaged or cut short") : why);
    // One grey component decodes to eight bits a pixel, the rest to 32.
    const int bits = frame.components == 1 ? 8 : 32;
    const qint64 picture = PictureHeader::imageBytes(frame.size.width(), frame.size.height(), bits);
    return acceptedPicture("jpeg", frame.size, picture, frame.coefficientBytes + frame.markerBytes + frame.rowBytes);
}

PictureHeader judgeGif(FileWindow& file, PictureHeader::Reach reach)
{
    GifBlocks::Screen screen;
    QString why;
    if (!GifBlocks::walk(file, reach == PictureHeader::Whole, &screen, &why))
        return why.isEmpty() ? PictureHeader() : refusedPicture("gif", why);
    const qint64 picture = PictureHeader::imageBytes(screen.size.width(), screen.size.height(), 32);
    PictureHeader header = acceptedPicture("gif", screen.size, picture, screen.keptPixels * 4);
    header.toldSize = screen.told;
    return header;
}

PictureHeader judgeBmp(FileWindow& file, PictureHeader::Reach reach)
{
    char header[30];
    if (!file.read(0, header, sizeof header))
        return PictureHeader();
    const qint64 headerLength = qFromLittleEndian<quint32>(header + 14);
    if (std::find(std::begin(BMP_HEADERS), std::end(BMP_HEADERS), headerLength) == std::end(BMP_HEADERS))
        return PictureHeader();
    qint64 width = 0;
    qint64 storedHeight = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerLength == 12) {
        width = qFromLittleEndian<quint16>(header + 18);
        storedHeight = qFromLittleEndian<quint16>(header + 20);
        bits = qFromLittleEndian<quint16>(header + 24);
    } else {
        char more[4];
        if (!file.read(30, more, 4))
            return PictureHeader();
        width = qFromLittleEndian<qint32>(header + 18);
        storedHeight = qFromLittleEndian<qint32>(header + 22);
        bits = qFromLittleEndian<quint16>(header + 28);
        compression = qFromLittleEndian<quint32>(more);
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return PictureHeader();
    // Negative for a picture stored top down.
    const qint64 height = qAbs(storedHeight);
    if (width <= 0 || height == 0)
        return refusedPicture("bmp",
                              QStringLiteral("its header gives it no pixels (%1 x %2)").arg(width).arg(storedHeight));
    // Stored, run-length coded or with bit masks; a JPEG or PNG inside is not read.
    if (compression > 3)
        return refusedPicture("bmp", QStringLiteral("it is coded in a way the BMP reader does not read"));
    // For a decode, the pixels are in the file, all their rows where they are stored plainly: a
    // reader would set aside the whole picture before it met the end. A picture over the limits
    // is refused for its size; one cut short is a picture all the same in a list.
    const qint64 start = qFromLittleEndian<quint32>(header + 10);
    const bool plain = compression == 0 || compression == 3;
    if (reach == PictureHeader::Whole && ImageLimits::sizeAllowed(QSize(pictureSide(width), pictureSide(height)))) {
        if (start >= file.size())
            return refusedPicture("bmp", QStringLiteral("its pixels start past its end"));
        if (plain && PictureHeader::sum(start, PictureHeader::imageBytes(width, height, bits)) > file.size())
            return refusedPicture("bmp",
                                  QStringLiteral("it is shorter than its %1 x %2 pixels need").arg(width).arg(height));
    }
    // A palette picture is kept at a byte a pixel, a colour one as decoded.
    const int decoded = bits == 1 ? 1 : bits <= 8 ? 8 : 32;
    const PictureHeader judged = acceptedPicture("bmp", QSize(pictureSide(width), pictureSide(height)),
                                                 PictureHeader::imageBytes(width, height, decoded));
    return decoded <= 8 ? keptAtOneByte(judged) : judged;
}

PictureHeader judgeIcon(FileWindow& file, PictureHeader::Reach reach, const char* format)
{
    QSize size;
    qint64 bytes = 0;
    QString why;
    PngChunkCheck::Tally tally;
    const qint64 walked = reach == PictureHeader::Whole ? file.size() : PictureHeader::FirstReadBytes;
    int bits = 32;
    if (!IcoDirectory::judge(file, walked, &tally, &size, &bytes, &why, &bits))
        return refusedPicture(format, why);
    if (size.isEmpty())
        return PictureHeader();
    // A PNG inside goes to our own PNG reader, which passes its texts over unread. The picture
    // decoded is the first; the reader's hold of a larger one, or of a PNG's bytes, is its work.
    const qint64 picture = PictureHeader::imageBytes(size.width(), size.height(), bits);
    PictureHeader header = acceptedPicture(format, size, picture, qMax<qint64>(0, bytes - picture));
    header.keptBytes = PictureHeader::imageBytes(size.width(), size.height(), 32);
    // Only a 16-bit PNG is told at 64 bits: asked for the kept form, it comes at 32.
    if (bits > 32)
        header.keptDecodeBytes = header.keptBytes;
    return header;
}

// The next whole number of a PNM header from at, past white space and comments; -1 where there is none.
qint64 pnmHeaderNumber(const QByteArray& text, int* at)
{
    int i = *at;
    for (;;) {
        while (i < text.size() && std::strchr(" \t\r\n\v\f", text.at(i)) && text.at(i) != '\0')
            ++i;
        if (i < text.size() && text.at(i) == '#') {
            while (i < text.size() && text.at(i) != '\n')
                ++i;
            continue;
        }
        break;
    }
    qint64 value = 0;
    const int first = i;
    while (i < text.size() && text.at(i) >= '0' && text.at(i) <= '9' && i - first < 10)
        value = value * 10 + (text.at(i++) - '0');
    // A number must end inside what was read.
    if (i == first || i >= text.size() || (text.at(i) >= '0' && text.at(i) <= '9'))
        return -1;
    *at = i;
    return value;
}

// a * b for counts that are not negative, saturated far above any limit.
qint64 times(qint64 a, qint64 b)
{
    return b != 0 && a > HEADER_SATURATED / b ? HEADER_SATURATED : a * b;
}

// A picture whose file must hold at least least bytes for its pixels, and whose text takes no
// more than most: a shorter file would have its decode set aside the whole picture for bytes
// that are not there, a longer one spend its time on text that makes no pixel.
PictureHeader withinLength(const PictureHeader& header, qint64 length, qint64 least, qint64 most)
{
    if (header.verdict != PictureHeader::Accepted)
        return header;
    const QString pixels = QStringLiteral("%1 x %2 pixels").arg(header.size.width()).arg(header.size.height());
    if (length < least)
        return refusedPicture(header.format, QStringLiteral("it is shorter than its %1 need").arg(pixels));
    if (length > most)
        return refusedPicture(header.format, QStringLiteral("it holds far more text than its %1 need").arg(pixels));
    return header;
}

PictureHeader judgePnm(const QByteArray& start, qint64 length)
{
    const int kind = start.at(1) - '0';
    int at = 2;
    const qint64 width = pnmHeaderNumber(start, &at);
    const qint64 height = pnmHeaderNumber(start, &at);
    const qint64 most = kind == 1 || kind == 4 ? 1 : pnmHeaderNumber(start, &at);
    if (width <= 0 || height <= 0 || most <= 0 || most > 65535)
        return PictureHeader();
    static const char* const formats[] = {"pbm", "pgm", "ppm"};
    static const int bits[] = {1, 8, 32};
    const int family = (kind - 1) % 3;
    PictureHeader header = acceptedPicture(formats[family], QSize(pictureSide(width), pictureSide(height)),
                                           PictureHeader::imageBytes(width, height, bits[family]));
    if (family == 0)
        header = keptAtOneByte(header);
    // The pixels follow the header: bits packed in rows, samples of one or two bytes, or text.
    const qint64 samples = times(times(width, height), family == 2 ? 3 : 1);
    if (kind == 4)
        return withinLength(header, length, PictureHeader::sum(at + 1, times((width + 7) / 8, height)), length);
    if (kind >= 5)
        return withinLength(header, length, PictureHeader::sum(at + 1, times(samples, most > 255 ? 2 : 1)), length);
    // Plain: a character a bit at least, two a sample; unpadded, each sample the digits of the
    // largest and a space. Padding may take as much again as the decoded picture.
    const int digits = int(QByteArray::number(most).size());
    const qint64 unpadded = PictureHeader::sum(at, times(samples, digits + 1));
    return withinLength(header, length, PictureHeader::sum(at, times(samples, kind == 1 ? 1 : 2) - 1),
                        PictureHeader::sum(unpadded, header.pictureBytes));
}

// The value a line "#define name value" gives, the name of letters, digits, dots and
// underscores, the value of one to nine digits, white space after it; -1 for another line.
qint64 xbmDefine(const QByteArray& line)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto inName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    int at = 7;
    // Past at least one character of a kind.
    const auto past = [&](auto kind) {
        const int from = at;
        while (at < line.size() && kind(line.at(at)))
            ++at;
        return at > from;
    };
    if (!line.startsWith("#define") || !past(blank) || !past(inName) || !past(blank))
        return -1;
    const int first = at;
    if (!past(digit) || at - first > 9)
        return -1;
    const qint64 value = line.mid(first, at - first).toLongLong();
    past(space);
    return at == line.size() ? value : -1;
}

// Its first two lines give the width and the height, whatever they are called.
PictureHeader judgeXbm(const QByteArray& start, qint64 length)
{
    const QList<QByteArray> lines = start.split('\n');
    if (lines.size() < 3)
        return PictureHeader();
    const qint64 w = xbmDefine(lines.at(0));
    const qint64 h = xbmDefine(lines.at(1));
    if (w <= 0 || h <= 0)
        return PictureHeader();
    // A byte of eight pixels is written 0xNN, with what parts it from the next. Padding may
    // take as much again as the decoded picture.
    const qint64 bytes = times((w + 7) / 8, h);
    const PictureHeader header = keptAtOneByte(
        acceptedPicture("xbm", QSize(pictureSide(w), pictureSide(h)), PictureHeader::imageBytes(w, h, 1)));
    const qint64 unpadded = PictureHeader::sum(PictureHeader::TextFrameBytes, times(bytes, XBM_BYTE_TEXT));
    return withinLength(header, length, times(bytes, 4), PictureHeader::sum(unpadded, header.pictureBytes));
}

// Its values are the first string: width, height, colours and characters a pixel.
PictureHeader judgeXpm(const QByteArray& start, qint64 length)
{
    const int open = start.indexOf('"');
    const int close = open < 0 ? -1 : start.indexOf('"', open + 1);
    if (close < 0)
        return PictureHeader();
    const QList<QByteArray> values = start.mid(open + 1, close - open - 1).simplified().split(' ');
    if (values.size() < 4)
        return PictureHeader();
    qint64 numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = values.at(i).toLongLong(&ok);
        if (!ok || numbers[i] <= 0)
            return PictureHeader();
    }
    if (numbers[2] > MAX_XPM_COLOURS)
        return refusedPicture("xpm", QStringLiteral("it has more than %1 colours").arg(MAX_XPM_COLOURS));
    if (numbers[3] > MAX_XPM_CHARACTERS)
        return refusedPicture("xpm",
                              QStringLiteral("it has more than %1 characters a pixel").arg(MAX_XPM_CHARACTERS));
    // A palette of up to 256 colours, or 32 bits a pixel.
    const int bits = numbers[2] <= 256 ? 8 : 32;
    const PictureHeader header = acceptedPicture("xpm", QSize(pictureSide(numbers[0]), pictureSide(numbers[1])),
                                                 PictureHeader::imageBytes(numbers[0], numbers[1], bits),
                                                 numbers[2] * XPM_COLOUR_COST);
    // A string for each colour, its characters first, then one for each row of its characters.
    // Padding may take as much again as the decoded picture.
    const qint64 row = times(numbers[0], numbers[3]);
    const qint64 least = PictureHeader::sum(times(numbers[2], numbers[3] + 2), times(numbers[1], row + 2));
    const qint64 unpadded = PictureHeader::sum(
        PictureHeader::TextFrameBytes, PictureHeader::sum(times(numbers[2], numbers[3] + XPM_COLOUR_LINE_BYTES),
                                             times(numbers[1], PictureHeader::sum(row, XPM_ROW_FRAME_BYTES))));
    return withinLength(header, length, least, PictureHeader::sum(unpadded, header.pictureBytes));
}

PictureHeader judgeSvgText(const QByteArray& text, bool whole, const char* format, qint64 textBytes)
{
    QSize size;
    bool holdsPicture = false;
    switch (SvgHeader::read(text, &size, &holdsPicture)) {
    case SvgHeader::NoSvg:
        return PictureHeader();
    case SvgHeader::CutShort:
        if (whole)
            return PictureHeader();
        return refusedPicture(format, QStringLiteral("its root element lies past its first %1 kB")
                                          .arg(PictureHeader::SvgPrefixBytes / 1024));
    case SvgHeader::Found:
        break;
    }
    // Its pictures are judged where its whole text is read; else before its decode.
    if (holdsPicture && whole) {
        const SvgPictures pictures(text);
        if (!pictures.refusal().isEmpty())
            return refusedPicture(format, pictures.refusal());
    }
    const qint64 work = qMin(textBytes, SvgSource::MaxBytes) * SVG_TEXT_COST;
    if (!size.isValid())
        return acceptedPicture(format, QSize(), 0, work);
    return acceptedPicture(format, size, PictureHeader::imageBytes(size.width(), size.height(), 32), work);
}

PictureHeader judgeSvg(FileWindow& file, QByteArray start)
{
    if (start.size() < file.size() && start.size() < PictureHeader::SvgPrefixBytes) {
        QSize size;
        bool holdsPicture = false;
        if (SvgHeader::read(start, &size, &holdsPicture) == SvgHeader::CutShort)
            start = file.bytes(0, PictureHeader::SvgPrefixBytes);
    }
    return judgeSvgText(start, start.size() >= file.size(), "svg", file.size());
}

// The start of the text, inflated within its caps.
PictureHeader judgeSvgz(FileWindow& file)
{
    z_stream stream = {};
    // 16 above the window size: a gzip header, not a zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return PictureHeader();
    QByteArray text(PictureHeader::SvgzInflatedBytes, Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = uInt(text.size());
    qint64 at = 0;
    int result = Z_OK;
    QByteArray packed;
    while (result == Z_OK && stream.avail_out > 0 && at < qMin<qint64>(file.size(), SVGZ_PACKED_BYTES)) {
        packed = file.bytes(at, PictureHeader::FirstReadBytes);
        if (packed.isEmpty())
            break;
        at += packed.size();
        stream.next_in = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_in = uInt(packed.size());
        while (result == Z_OK && stream.avail_in > 0 && stream.avail_out > 0)
            result = inflate(&stream, Z_NO_FLUSH);
    }
    const bool ended = result == Z_STREAM_END;
    const bool broken = result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR;
    text.resize(int(text.size() - stream.avail_out));
    inflateEnd(&stream);
    if (broken)
        return refusedPicture("svgz", QStringLiteral("it cannot be inflated"));
    // No more text comes where the stream or the file has ended.
    const bool cutShort = !ended && at >= file.size() && stream.avail_out > 0;
    const qint64 textBytes = qMin(file.size(), SvgSource::MaxBytes / 1032) * 1032;
    const PictureHeader header = judgeSvgText(text, ended || cutShort, "svgz", textBytes);
    if (header.verdict == PictureHeader::NotPicture && cutShort)
        return refusedPicture("svgz", QStringLiteral("it cannot be inflated"));
    return header;
}

}

qint64 PictureHeader::imageBytes(qint64 width, qint64 height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Sides are at most 2^32 and a pixel at most 64 bits: a row fits, all rows may not.
    const qint64 row = (width * bitsPerPixel + 31) / 32 * 4;
    return row > HEADER_SATURATED / height ? HEADER_SATURATED : row * height;
}

qint64 PictureHeader::sum(qint64 a, qint64 b)
{
    return qMin(HEADER_SATURATED, qMin(a, HEADER_SATURATED) + qMin(b, HEADER_SATURATED));
}

namespace {

PictureHeader judgedByContent(FileWindow& file, const QString& name, PictureHeader::Reach reach)
{
    const QByteArray start = file.bytes(0, PictureHeader::FirstReadBytes);
    if (startsWithMagic(start, "\x89PNG\r\n\x1a\n", 0, 8))
        return judgePng(file, reach);
    if (startsWithMagic(start, "\xff\xd8\xff", 0, 3))
        return judgeJpeg(file, reach);
    if (startsWithMagic(start, "GIF87a", 0, 6) || startsWithMagic(start, "GIF89a", 0, 6))
        return judgeGif(file, reach);
    if (startsWithMagic(start, "BM", 0, 2))
        return judgeBmp(file, reach);
    const auto tga = []() {
        return refusedPicture("", QString::fromLatin1(FORMAT_NOT_READ).arg(QLatin1String("TGA")));
    };
    if (startsAsTga(start))
        return tga();
    if (startsWithMagic(start, "\0\0\1\0", 0, 4))
        return judgeIcon(file, reach, "ico");
    if (startsWithMagic(start, "\0\0\2\0", 0, 4))
        return judgeIcon(file, reach, "cur");
    if (start.size() > 2 && start.at(0) == 'P' && start.at(1) >= '1' && start.at(1) <= '6'
        && std::strchr(" \t\r\n#", start.at(2)) && start.at(2) != '\0')
        return judgePnm(start, file.size());
    if (startsWithMagic(start, "/* XPM */", 0, 9))
        return judgeXpm(start, file.size());
    if (startsWithMagic(start, "\x1f\x8b", 0, 2) && name.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive))
        return judgeSvgz(file);
    for (const UnreadFormat& format : UNREAD_FORMATS) {
        if (startsWithMagic(start, format.magic, format.offset, format.length))
            return refusedPicture("", QString::fromLatin1(FORMAT_NOT_READ).arg(QLatin1String(format.name)));
    }
    if (startsWithMagic(start, "#define", 0, 7))
        return judgeXbm(start, file.size());
    // Text, perhaps after a byte order mark: an SVG where its root element is one.
    const QByteArray text = start.startsWith("\xef\xbb\xbf") ? start.mid(3) : start;
    if (text.trimmed().startsWith('<'))
        return judgeSvg(file, start);
    return endsAsTga(file) ? tga() : PictureHeader();
}

}

PictureHeader PictureHeader::read(QIODevice* device, const QString& name, Reach reach)
{
    FileWindow file(device, reach == Whole ? FileWindow::DefaultBytes : FirstReadBytes);
    return judgedByContent(file, name, reach);
}

PictureHeader PictureHeader::read(const QString& path, Reach reach)
{
    QFile file(path);
    if (!FileReadLimits::open(&file, QString(), std::numeric_limits<qint64>::max()).isEmpty())
        return PictureHeader();
    return read(&file, path, reach);
}
