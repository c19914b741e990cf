#ifndef PICTUREBYTES_H
#define PICTUREBYTES_H

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QString>
#include <QVector>
#include <QtEndian>

#include "support/blankpictures.h"
#include "support/pngbytes.h"

// Pictures of the formats the header reader judges, written by Qt or byte
// by byte where Qt writes none (GIF, cursors) or a test needs a header that
// claims what no encoder would write.
namespace PictureBytes {

// Loads the image plug-ins in one order, before a test reads anything: after some orders of
// loading, the leak check at exit cannot read the threads' dynamic storage.
inline void loadImagePlugins()
{
    for (const char* format : {"gif", "ico", "jpeg", "svg"}) {
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        QImageReader(&empty, format).read();
    }
}

inline QByteArray saved(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

inline QByteArray le16(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

inline QByteArray be16(int value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

// A GIF frame's image data: the minimum code size, then codes packed at the widths a decoder
// reads them at, in sub-blocks of at most 255 bytes.
inline QByteArray gifCodes(int minimumBits, const QVector<int>& codes)
{
    const int clear = 1 << minimumBits;
    int width = minimumBits + 1;
    int next = clear + 2;
    bool first = true;
    quint32 bits = 0;
    int count = 0;
    QByteArray packed;
    for (const int code : codes) {
        bits |= quint32(code) << count;
        for (count += width; count >= 8; count -= 8) {
            packed += char(bits & 0xff);
            bits >>= 8;
        }
        if (code == clear) {
            width = minimumBits + 1;
            next = clear + 2;
            first = true;
        } else if (code == clear + 1) {
        } else if (first) {
            first = false;
        } else if (next < 4096 && ++next >= 1 << width && width < 12) {
            ++width;
        }
    }
    if (count > 0)
        packed += char(bits & 0xff);
    QByteArray data(1, char(minimumBits));
    for (int at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        data += char(block.size()) + block;
    }
    return data + '\0';
}

// The codes an LZW encoder writes for indices: a clear first, the end last. A full table is
// cleared, or kept until the end where deferClear is set.
inline QVector<int> gifLzw(int minimumBits, const QVector<int>& indices, bool deferClear = false)
{
    const int clear = 1 << minimumBits;
    QVector<int> codes{clear};
    QHash<int, int> table;
    int next = clear + 2;
    int prefix = -1;
    for (const int index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        const int key = prefix << 8 | index;
        const auto found = table.constFind(key);
        if (found != table.constEnd()) {
            prefix = found.value();
            continue;
        }
        codes << prefix;
        if (next < 4096) {
            table.insert(key, next++);
        } else if (!deferClear) {
            codes << clear;
            table.clear();
            next = clear + 2;
        }
        prefix = index;
    }
    if (prefix >= 0)
        codes << prefix;
    return codes << clear + 1;
}

// Codes from two bits that each draw one pixel more than the last until the table is full,
// then count codes of its longest string, 4091 pixels each; no end code.
inline QVector<int> gifGrowingCodes(int count)
{
    QVector<int> codes{4, 0};
    for (int code = 6; code < 4096; ++code)
        codes << code;
    return codes + QVector<int>(count, 4095);
}

// Codes of two bits drawing one pixel: clear, the colour, the end.
inline QByteArray gifOnePixel()
{
    return QByteArray("\x02\x02\x44\x01\x00", 5);
}

// A graphic control block of the given flags; the disposal is in bits 2 to 4.
inline QByteArray gifControl(int flags)
{
    return QByteArray("\x21\xf9\x04", 3) + char(flags) + QByteArray("\0\0\0\0", 4);
}

// A GIF frame of width x height at left, top: one pixel of data unless given, and a graphic
// control block giving its disposal where disposal is not negative.
inline QByteArray gifFrame(int left, int top, int width, int height, int disposal = -1,
                           const QByteArray& data = gifOnePixel())
{
    QByteArray bytes;
    if (disposal >= 0)
        bytes += gifControl(disposal << 2);
    return bytes + ',' + le16(left) + le16(top) + le16(width) + le16(height) + '\0' + data;
}

// A GIF whose logical screen is width x height, with a table of 2 ^ tableBits colours (grey
// steps), around frames.
inline QByteArray gif(int width, int height, const QByteArray& frames, const char* signature = "GIF89a",
                      int tableBits = 1)
{
    QByteArray table;
    for (int i = 0; i < 1 << tableBits; ++i)
        table += QByteArray(3, char(i * 255 / ((1 << tableBits) - 1)));
    return QByteArray(signature, 6) + le16(width) + le16(height) + char(0x80 | (tableBits - 1))
        + QByteArray("\0\0", 2) + table + frames + ';';
}

// A GIF of width x height of grey noise, a pixel a code, its table cleared before its codes grow
// past nine bits: its file about as long as its pixels, as a GIF of a photograph is.
inline QByteArray gifOfNoise(int width, int height)
{
    QRandomGenerator random(5);
    const int clear = 256;
    QVector<int> codes;
    codes.reserve(width * height + width * height / 250 + 2);
    for (int i = 0; i < width * height; ++i) {
        if (i % 250 == 0)
            codes << clear;
        codes << int(random.generate() & 0xff);
    }
    codes << clear + 1;
    return gif(width, height, gifFrame(0, 0, width, height, -1, gifCodes(8, codes)), "GIF89a", 8);
}

// A picture of width x height of opaque noise in format, which no coder makes much shorter.
inline QImage noise(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < height; ++y)
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), width);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] |= 0xff000000u;
    }
    return image.convertToFormat(format, Qt::ThresholdDither);
}

// A JPEG's headers alone, up to and with its first scan's header: width x height, with
// components of the given sampling (horizontal times 16 plus vertical, 0x11 for none), the
// first scan carrying scanComponents of them.
inline QByteArray jpegFrame(int width, int height, bool progressive, const QVector<int>& sampling,
                            int scanComponents = -1)
{
    const int count = sampling.size();
    if (scanComponents < 0)
        scanComponents = count;
    QByteArray frame = QByteArray(1, '\x08') + be16(height) + be16(width) + char(count);
    for (int i = 0; i < count; ++i)
        frame += QByteArray(1, char(i + 1)) + char(sampling.at(i)) + '\0';
    QByteArray scan(1, char(scanComponents));
    for (int i = 0; i < scanComponents; ++i)
        scan += QByteArray(1, char(i + 1)) + '\0';
    scan += progressive ? QByteArray("\0\0\0", 3) : QByteArray("\0\x3f\0", 3);
    return QByteArray("\xff\xd8", 2) + QByteArray("\xff", 1) + char(progressive ? 0xc2 : 0xc0)
        + be16(frame.size() + 2) + frame + QByteArray("\xff\xda", 2) + be16(scan.size() + 2) + scan
        + QByteArray("\0\0\xff\xd9", 4);
}

// An icon whose directory lists count entries, all naming the one picture (256 is stored as 0).
inline QByteArray icon(const QByteArray& picture, int count, int side, int type = 1)
{
    QByteArray bytes(6, '\0');
    qToLittleEndian<quint16>(quint16(type), bytes.data() + 2);
    qToLittleEndian<quint16>(quint16(count), bytes.data() + 4);
    const quint32 offset = quint32(6 + 16 * count);
    for (int i = 0; i < count; ++i) {
        QByteArray entry(16, '\0');
        entry[0] = char(side & 0xff);
        entry[1] = char(side & 0xff);
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(quint32(picture.size()), entry.data() + 8);
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        bytes += entry;
    }
    return bytes + picture;
}

// A PNG of width x height with chunks put before its image data.
inline QByteArray pngWith(int width, int height, const QByteArray& chunks)
{
    const QByteArray plain = BlankPictures::png(width, height, 6, 8);
    // Signature and header.
    const int afterHeader = 8 + 25;
    return plain.left(afterHeader) + chunks + plain.mid(afterHeader);
}

// A compressed text chunk that inflates to inflated zero bytes: zTXt, or iTXt marked compressed.
inline QByteArray textBomb(const char* type, qint64 inflated)
{
    const QByteArray head = QByteArray(type) == "iTXt" ? QByteArray("k\0\1\0\0\0", 6) : QByteArray("k\0\0", 3);
    return PngBytes::chunk(type, head + BlankPictures::zlibZeros(inflated));
}

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The text in a gzip frame.
inline QByteArray gzip(const QByteArray& text)
{
    QByteArray tail(8, '\0');
    qToLittleEndian<quint32>(crc32(text), tail.data());
    qToLittleEndian<quint32>(quint32(text.size()), tail.data() + 4);
    return QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) + qCompress(text).mid(6).chopped(4) + tail;
}


// One path of straight edges between random points of a side x side drawing, filled even-odd
// with fill, after more.
inline QByteArray randomEdges(int edges, int side, const QString& fill = QStringLiteral("black"),
                              const QString& more = QString())
{
    QRandomGenerator random(7);
    QString path = QStringLiteral("M0 0");
    for (int i = 0; i < edges; ++i)
        path += QStringLiteral(" L%1 %2").arg(random.bounded(side + 1)).arg(random.bounded(side + 1));
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\">"
                          "%2<path fill-rule=\"evenodd\" fill=\"%3\" d=\"%4 z\"/></svg>")
        .arg(side)
        .arg(more, fill, path)
        .toUtf8();
}

// A BMP stored plainly at any depth, its rows of noise (padding too) stored bottom up or top
// down behind a header of headerBytes; a palette of colours (every one the depth allows where
// 0) for up to 8 bits; masks red, green, blue and alpha for bit masks (after a 40-byte header,
// the first three only, as the format keeps them).
struct StoredBmp
{
    int bits = 24;
    quint32 compression = 0;
    quint32 headerBytes = 40;
    QVector<quint32> masks;
    int colours = 0;

    QByteArray bytes(int width, int height, bool topDown, quint32 seed) const
    {
        QRandomGenerator random(seed);
        const auto noise = [&random](int count) {
            QVector<quint32> words((count + 3) / 4);
            random.fillRange(words.data(), words.size());
            return QByteArray(reinterpret_cast<const char*>(words.constData()), count);
        };
        // The longest header, of which the first headerBytes are written.
        char info[124] = {};
        qToLittleEndian<quint32>(headerBytes, info);
        qToLittleEndian<qint32>(width, info + 4);
        qToLittleEndian<qint32>(topDown ? -height : height, info + 8);
        qToLittleEndian<quint16>(1, info + 12);
        qToLittleEndian<quint16>(quint16(bits), info + 14);
        qToLittleEndian<quint32>(compression, info + 16);
        qToLittleEndian<quint32>(quint32(colours), info + 32);
        QByteArray tables;
        if (headerBytes > 40) {
            for (int i = 0; i < masks.size() && i < 4; ++i)
                qToLittleEndian<quint32>(masks[i], info + 40 + 4 * i);
        } else {
            for (int i = 0; i < masks.size() && i < 3; ++i)
                tables += le16(int(masks[i] & 0xffff)) + le16(int(masks[i] >> 16));
        }
        if (bits <= 8)
            tables += noise(4 * (colours ? colours : 1 << bits));
        const int rowBytes = (width * bits + 31) / 32 * 4;
        const QByteArray rows = noise(rowBytes * height);
        QByteArray file = "BM" + QByteArray(12, '\0') + QByteArray(info, int(qMin<quint32>(headerBytes, sizeof info)))
            + tables;
        qToLittleEndian<quint32>(quint32(file.size()), file.data() + 10);
        file += rows;
        qToLittleEndian<quint32>(quint32(file.size()), file.data() + 2);
        return file;
    }
};

// A run-length coded BMP, 8 bits in runs of 8 or 4 in runs of 4, its palette of colours (every
// one the depth allows where 0) behind a header of headerBytes.
struct RunCodedBmp
{
    int bits = 8;
    quint32 headerBytes = 40;
    int colours = 0;

    // The picture of these codes.
    QByteArray bytes(int width, int height, bool topDown, const QByteArray& codes) const
    {
        const StoredBmp stored{bits, quint32(bits == 8 ? 1 : 2), headerBytes, {}, colours};
        QByteArray file = stored.bytes(width, 1, topDown, 7);
        file = file.left(int(qFromLittleEndian<quint32>(file.constData() + 10))) + codes;
        const auto put = [&file](int at, quint32 value) {
            char little[4];
            qToLittleEndian<quint32>(value, little);
            file.replace(at, 4, little, 4);
        };
        put(22, quint32(topDown ? -height : height));
        put(2, quint32(file.size()));
        return file;
    }
    // Codes of random runs, literal runs of every length with their padding, moves within the
    // picture and rows ended early, up to an end code at row endRow (none where it is the
    // height); with overruns, a row now and then ends in a run past its end; without skips, no
    // moves and no rows ended early, so that the codes set every pixel.
    QByteArray codes(int width, int height, quint32 seed, int endRow, bool overruns = false, bool skips = true) const
    {
        QRandomGenerator random(seed);
        const auto randomByte = [&random]() { return char(random.bounded(256)); };
        QByteArray codes;
        int x = 0;
        int y = 0;
        while (y < endRow) {
            const int left = width - x;
            // Runs and literal runs mostly, a move or an early end of row now and then.
            const int kind = left == 0 ? 15 : int(random.bounded(skips ? 16 : 14));
            if (kind <= 6 || (kind <= 13 && left < 3)) {
                const int count = 1 + int(random.bounded(qMin(left, 255)));
                codes += char(count);
                codes += randomByte();
                x += count;
            } else if (kind <= 13) {
                const int count = 3 + int(random.bounded(qMin(left, 255) - 2));
                const int stored = bits == 8 ? count : (count + 1) / 2;
                codes += '\0';
                codes += char(count);
                for (int i = 0; i < stored; ++i)
                    codes += randomByte();
                if (stored & 1)
                    codes += '\0';
                x += count;
            } else if (kind == 14) {
                const int right = int(random.bounded(qMin(left, 256)));
                const int up = y + 1 < height ? int(random.bounded(2)) : 0;
                codes += QByteArray("\0\2", 2) + char(right) + char(up);
                x += right;
                y += up;
            } else {
                if (overruns && left == 0 && random.bounded(4) == 0) {
                    codes += char(1 + random.bounded(255));
                    codes += randomByte();
                }
                codes += QByteArray(2, '\0');
                x = 0;
                ++y;
            }
        }
        return endRow < height ? codes + QByteArray("\0\1", 2) : codes;
    }
    QByteArray bytes(int width, int height, bool topDown, quint32 seed, bool skips = true) const
    {
        return bytes(width, height, topDown, codes(width, height, seed, height, false, skips));
    }
};


}

#endif
