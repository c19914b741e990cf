#ifndef BLANKPICTURES_H
#define BLANKPICTURES_H

#include <QByteArray>
#include <QtEndian>

#include "support/pngbytes.h"

// Pictures of any size whose pixels are all zero, made in a few bytes a
// thousand pixels: the image data is a deflate stream written bit by bit,
// every 258 zero bytes one match of two bits, so no buffer of the picture's
// size is ever made.
namespace BlankPictures {

class BitWriter
{
public:
    // Fields are written lowest bit first, Huffman codes highest bit first.
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1u);
    }
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1u);
    }
    QByteArray finished()
    {
        if (used)
            bytes.append(char(current));
        current = 0;
        used = 0;
        return bytes;
    }

private:
    void bit(quint32 value)
    {
        current |= quint8(value << used);
        if (++used == 8) {
            bytes.append(char(current));
            current = 0;
            used = 0;
        }
    }
    QByteArray bytes;
    quint8 current = 0;
    int used = 0;
};

// A zlib stream of count zero bytes: one block whose codes are a zero literal (10), the end (11)
// and a match of 258 (0) at distance 1 (0).
inline QByteArray zlibZeros(qint64 count)
{
    BitWriter out;
    out.bits(1, 1);  // the last block
    out.bits(2, 2);  // with codes of its own
    out.bits(29, 5); // 286 literal and length codes
    out.bits(0, 5);  // one distance code
    out.bits(14, 4); // 18 code length codes
    // Lengths of the code length codes, in the format's order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1:
    // 18 takes 1 bit, 1 and 2 take 2.
    const int order[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (int length : order)
        out.bits(quint32(length), 3);
    // Code lengths: code 0 of 2 bits, 255 unused, 256 of 2 bits, 28 unused, 285 of 1 bit; the one distance code of 1 bit.
    const auto two = [&out]() { out.code(3, 2); };
    const auto one = [&out]() { out.code(2, 2); };
    const auto unused = [&out](int run) {
        out.code(0, 1);
        out.bits(quint32(run - 11), 7);
    };
    two();
    unused(138);
    unused(117);
    two();
    unused(28);
    one();
    one();
    const qint64 all = count;
    if (count > 0) {
        out.code(2, 2); // a zero
        --count;
    }
    for (; count >= 258; count -= 258) {
        out.code(0, 1); // 258 more
        out.code(0, 1); // from one byte back
    }
    for (; count > 0; --count)
        out.code(2, 2);
    out.code(3, 2); // the end
    // Adler-32 of zeros: the sum stays 1, the sum of sums is the count.
    QByteArray check(4, '\0');
    qToBigEndian<quint32>((quint32(all % 65521) << 16) | 1u, check.data());
    return QByteArray("\x78\x01", 2) + out.finished() + check;
}

inline qint64 rowsBytes(qint64 width, qint64 height, int bitsPerPixel)
{
    return width > 0 && height > 0 ? height * (1 + (width * bitsPerPixel + 7) / 8) : 0;
}

// An 8-bit RGBA PNG of width x height whose image data is the zlib stream data, whatever rows
// it makes.
inline QByteArray rgbaPngOf(int width, int height, const QByteArray& data)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngBytes::chunk("IHDR", header) + PngBytes::chunk("IDAT", data)
        + PngBytes::chunk("IEND", QByteArray());
}

// colourType as the format numbers it: 0 grey, 2 RGB, 3 palette (of two colours), 4 grey and
// alpha, 6 RGBA; depth in bits a sample.
inline QByteArray png(int width, int height, int colourType, int depth, bool interlaced = false)
{
    const int samples = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
    const int bits = samples * depth;
    qint64 raw = rowsBytes(width, height, bits);
    if (interlaced) {
        static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        raw = 0;
        for (const auto& pass : passes)
            raw += rowsBytes((width - pass[0] + pass[2] - 1) / pass[2], (height - pass[1] + pass[3] - 1) / pass[3], bits);
    }
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    header[12] = char(interlaced ? 1 : 0);
    QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngBytes::chunk("IHDR", header);
    if (colourType == 3)
        bytes += PngBytes::chunk("PLTE", QByteArray("\x10\x20\x30\xff\xff\xff", 6));
    return bytes + PngBytes::chunk("IDAT", zlibZeros(raw)) + PngBytes::chunk("IEND", QByteArray());
}

// An icon file holding one picture (a PNG or a bitmap) whose directory gives it the size
// directoryWidth x directoryHeight (256 is stored as 0).
inline QByteArray ico(const QByteArray& picture, int directoryWidth, int directoryHeight)
{
    QByteArray bytes(6 + 16, '\0');
    qToLittleEndian<quint16>(1, bytes.data() + 2);
    qToLittleEndian<quint16>(1, bytes.data() + 4);
    bytes[6] = char(directoryWidth & 0xff);
    bytes[7] = char(directoryHeight & 0xff);
    qToLittleEndian<quint16>(1, bytes.data() + 10);
    qToLittleEndian<quint16>(32, bytes.data() + 12);
    qToLittleEndian<quint32>(quint32(picture.size()), bytes.data() + 14);
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 18);
    return bytes + picture;
}

}

#endif
