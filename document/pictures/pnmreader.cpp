#include "document/pictures/pnmreader.h"

#include <QIODevice>
#include <QRgba64>
#include <QVector>

#include <cstring>
#include <memory>

#include "document/pictures/imagelimits.h"
#include "document/pictures/rowshrinker.h"

namespace {

// The file is read this much at a time.
const int PNM_READ_BYTES = 64 * 1024;
// The most digits a number of the header may have, as the header's judge reads them.
const int HEADER_DIGITS = 10;

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The file's bytes, a piece at a time.
struct Source
{
    explicit Source(QIODevice* device) : device(device), piece(PNM_READ_BYTES, Qt::Uninitialized) {}

    // The next byte, not taken; -1 at the end.
    int peek()
    {
        return at < end || refill() ? uchar(*at) : -1;
    }
    // The next byte, taken; -1 at the end.
    int next()
    {
        return at < end || refill() ? uchar(*at++) : -1;
    }
    // count bytes into out; false where the file ends first.
    bool take(uchar* out, qint64 count)
    {
        while (count > 0) {
            if (at == end && !refill())
                return false;
            const qint64 part = qMin<qint64>(count, end - at);
            std::memcpy(out, at, size_t(part));
            at += part;
            out += part;
            count -= part;
        }
        return true;
    }
    // Past white space and comments, a comment running to the end of its line; the first byte
    // after them, not taken, or -1 at the end.
    int skipSpace()
    {
        for (;;) {
            const int c = peek();
            if (isSpace(c)) {
                ++at;
            } else if (c == '#') {
                int skipped = 0;
                while (skipped != '\n' && skipped != -1)
                    skipped = next();
            } else {
                return c;
            }
        }
    }
    // A whole number of the header; -1 where there is none.
    qint64 headerNumber()
    {
        if (!isDigit(skipSpace()))
            return -1;
        qint64 value = 0;
        for (int digits = 0; isDigit(peek()); ++digits) {
            if (digits == HEADER_DIGITS)
                return -1;
            value = value * 10 + (next() - '0');
        }
        return value;
    }
    // A sample of a plain picture, at most largest; -1 where there is none.
    int sample(int largest)
    {
        if (!isDigit(skipSpace()))
            return -1;
        qint64 value = 0;
        while (isDigit(peek()))
            value = qMin<qint64>(value * 10 + (next() - '0'), largest);
        return int(value);
    }

    bool refill()
    {
        const qint64 got = device->read(piece.data(), piece.size());
        if (got <= 0)
            return false;
        at = piece.constData();
        end = at + got;
        return true;
    }

    QIODevice* device;
    QByteArray piece;
    const char* at = nullptr;
    const char* end = nullptr;
};

bool cancelledNow(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load();
}

// The eight-bit level of each sample value up to largest, as Qt's reader makes it: grey by whole
// numbers, colour through sixteen bits.
QVector<uchar> levels(int largest, bool colour)
{
    QVector<uchar> table(largest + 1);
    for (int v = 0; v <= largest; ++v) {
        if (largest == 255)
            table[v] = uchar(v);
        else if (colour)
            table[v] = QRgba64::fromRgba64(quint16(quint32(v) * 0xffff / quint32(largest)), 0, 0, 0xffff).red8();
        else
            table[v] = uchar(v * 255 / largest);
    }
    return table;
}

// Where the rows read go: into the whole picture, or into a picture of one row that a shrinker
// takes each row from.
struct Rows
{
    uchar* line(int y) { return picture.scanLine(shrinker ? 0 : y); }
    void done()
    {
        if (shrinker)
            shrinker->addRow(picture, 0);
    }

    QImage& picture;
    RowShrinker* shrinker;
    int height;
};

// A plain PBM's rows: each pixel a digit, white space between them or not.
bool plainBits(Source& source, Rows& rows, const std::atomic<bool>* cancelled)
{
    const QImage& picture = rows.picture;
    const int width = picture.width();
    for (int y = 0; y < rows.height; ++y) {
        if (cancelledNow(cancelled))
            return false;
        uchar* out = rows.line(y);
        std::memset(out, 0, size_t(picture.bytesPerLine()));
        for (int x = 0; x < width; ++x) {
            const int c = source.skipSpace();
            if (c != '0' && c != '1')
                return false;
            source.next();
            if (c == '1')
                out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
        rows.done();
    }
    return true;
}

// A plain PGM's or PPM's rows: samples written as numbers.
bool plainSamples(Source& source, Rows& rows, int largest, const QVector<uchar>& level,
                  const std::atomic<bool>* cancelled)
{
    const bool colour = rows.picture.format() == QImage::Format_RGB32;
    const int width = rows.picture.width();
    for (int y = 0; y < rows.height; ++y) {
        if (cancelledNow(cancelled))
            return false;
        uchar* out = rows.line(y);
        for (int x = 0; x < width; ++x) {
            if (!colour) {
                const int grey = source.sample(largest);
                if (grey < 0)
                    return false;
                out[x] = level[grey];
                continue;
            }
            int rgb[3];
            for (int& channel : rgb) {
                channel = source.sample(largest);
                if (channel < 0)
                    return false;
            }
            reinterpret_cast<QRgb*>(out)[x] = qRgb(level[rgb[0]], level[rgb[1]], level[rgb[2]]);
        }
        rows.done();
    }
    return true;
}

// A raw picture's rows: bits packed in bytes, samples of one byte or two, the high one first.
bool rawRows(Source& source, Rows& rows, int largest, const QVector<uchar>& level,
             const std::atomic<bool>* cancelled)
{
    const QImage& picture = rows.picture;
    const int width = picture.width();
    const int channels = picture.format() == QImage::Format_RGB32 ? 3 : 1;
    const int sampleBytes = largest > 255 ? 2 : 1;
    const qint64 rowBytes = picture.format() == QImage::Format_Mono ? (qint64(width) + 7) / 8
                                                                     : qint64(width) * channels * sampleBytes;
    // A grey row of a byte a sample is read into its place; any other through one row.
    const bool inPlace = channels == 1 && sampleBytes == 1;
    QByteArray row(inPlace ? 0 : int(rowBytes), Qt::Uninitialized);
    const uchar* in = reinterpret_cast<const uchar*>(row.constData());
    const uchar* table = level.constData();
    // The next row read into out; false where the file ends first.
    const auto readRow = [&](uchar* out) {
        if (inPlace) {
            if (!source.take(out, rowBytes))
                return false;
            if (picture.format() == QImage::Format_Grayscale8 && largest != 255) {
                for (int x = 0; x < width; ++x)
                    out[x] = table[qMin<int>(out[x], largest)];
            }
            return true;
        }
        if (!source.take(reinterpret_cast<uchar*>(row.data()), rowBytes))
            return false;
        if (sampleBytes == 2) {
            const auto wide = [in, largest](int i) { return qMin(in[2 * i] << 8 | in[2 * i + 1], largest); };
            if (channels == 1) {
                for (int x = 0; x < width; ++x)
                    out[x] = table[wide(x)];
            } else {
                QRgb* rgb = reinterpret_cast<QRgb*>(out);
                for (int x = 0; x < width; ++x)
                    rgb[x] = qRgb(table[wide(3 * x)], table[wide(3 * x + 1)], table[wide(3 * x + 2)]);
            }
            return true;
        }
        QRgb* rgb = reinterpret_cast<QRgb*>(out);
        if (largest == 255) {
            for (int x = 0; x < width; ++x)
                rgb[x] = 0xff000000u | uint(in[3 * x]) << 16 | uint(in[3 * x + 1]) << 8 | in[3 * x + 2];
        } else {
            const auto narrow = [in, largest](int i) { return qMin<int>(in[i], largest); };
            for (int x = 0; x < width; ++x)
                rgb[x] = qRgb(table[narrow(3 * x)], table[narrow(3 * x + 1)], table[narrow(3 * x + 2)]);
        }
        return true;
    };
    for (int y = 0; y < rows.height; ++y) {
        if (cancelledNow(cancelled) || !readRow(rows.line(y)))
            return false;
        rows.done();
    }
    return true;
}

}

QImage PnmReader::read(QIODevice* device, const QByteArray& format, const QSize& judged,
                       const std::atomic<bool>* cancelled, const QSize& target)
{
    if (!device || !device->isReadable())
        return QImage();
    Source source(device);
    if (source.next() != 'P')
        return QImage();
    const int kind = source.next() - '0';
    static const char* const formats[] = {"pbm", "pgm", "ppm"};
    if (kind < 1 || kind > 6 || format != formats[(kind - 1) % 3])
        return QImage();
    const bool bits = kind == 1 || kind == 4;
    const qint64 width = source.headerNumber();
    const qint64 height = source.headerNumber();
    const qint64 largest = bits ? 1 : source.headerNumber();
    if (width <= 0 || height <= 0 || largest <= 0 || largest > 65535 || width > ImageLimits::MaxSide
        || height > ImageLimits::MaxSide || QSize(int(width), int(height)) != judged)
        return QImage();
    if (target.isValid() && (target.isEmpty() || target.width() > width || target.height() > height))
        return QImage();
    // A raw picture's bytes begin past one white space.
    if (kind >= 4 && !isSpace(source.next()))
        return QImage();
    const QImage::Format pictureFormat = bits ? QImage::Format_Mono
                                              : (kind == 2 || kind == 5 ? QImage::Format_Grayscale8
                                                                        : QImage::Format_RGB32);
    // A thumbnail keeps a row of the picture and the shrinker's.
    std::unique_ptr<RowShrinker> shrinker;
    if (target.isValid())
        shrinker.reset(new RowShrinker(QSize(int(width), int(height)), target));
    QImage picture(int(width), shrinker ? 1 : int(height), pictureFormat);
    if (picture.isNull())
        return QImage();
    if (bits)
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const QVector<uchar> level = bits ? QVector<uchar>() : levels(int(largest), pictureFormat == QImage::Format_RGB32);
    Rows rows{picture, shrinker.get(), int(height)};
    bool read = false;
    if (kind == 1)
        read = plainBits(source, rows, cancelled);
    else if (kind <= 3)
        read = plainSamples(source, rows, int(largest), level, cancelled);
    else
        read = rawRows(source, rows, int(largest), level, cancelled);
    if (!read || cancelledNow(cancelled))
        return QImage();
    return shrinker ? shrinker->result() : picture;
}
