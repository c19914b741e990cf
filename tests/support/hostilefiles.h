// Pictures that cost far more to read than their files' sizes, made in memory
// in about the time it takes to write them out.
#ifndef HOSTILEFILES_H
#define HOSTILEFILES_H

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include "support/blankpictures.h"
#include "support/picturebytes.h"

namespace HostileFiles {

// A PNG chunk, its checksum by zlib: fast enough for chunks of many MB.
inline QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += QByteArray(type, 4) + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // In pieces: zlib takes at most 4 GB a call.
    for (qint64 at = 0; at < data.size(); at += 1 << 30) {
        const qint64 piece = qMin<qint64>(data.size() - at, 1 << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + at), uInt(piece));
    }
    QByteArray check(4, '\0');
    qToBigEndian<quint32>(quint32(crc), check.data());
    return out + check;
}

// A zlib stream of at least count zero bytes (1 + 1032 n of them). The stream
// BlankPictures::zlibZeros writes is a run of zero bits, two for every 258
// bytes, between its code tables and its end: a zero byte added inside that
// run adds 1032 bytes, so a stream of GBs is made without writing its bits.
inline QByteArray zlibZeros(qint64 count)
{
    const qint64 small = 64;
    const qint64 runBytes = qMax<qint64>(small, (count - 1 + 1031) / 1032);
    const QByteArray seed = BlankPictures::zlibZeros(1 + 1032 * small);
    // Eight bytes before the last byte of codes and the check: inside the run.
    const int at = seed.size() - 4 - 8;
    QByteArray out = seed.left(at);
    out.append(QByteArray(int(runBytes - small), '\0'));
    out.append(seed.mid(at, 8));
    // Adler-32 of zeros: the sum stays 1, the sum of sums is the count.
    QByteArray check(4, '\0');
    qToBigEndian<quint32>((quint32((1 + 1032 * runBytes) % 65521) << 16) | 1u, check.data());
    return out + check;
}

// A grey PNG of width x height whose image data goes on past its last row with
// about tail zero bytes more: the rows cost little, the rest a long inflate.
inline QByteArray pngWithTail(int width, int height, qint64 tail)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;
    const qint64 rows = qint64(height) * (1 + width);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlibZeros(rows + tail))
        + chunk("IEND", QByteArray());
}

// A 16 x 16 PNG with count compressed texts (zTXt, or iTXt marked compressed), each
// inflating to inflated bytes.
inline QByteArray textBombs(const char* type, int count, qint64 inflated)
{
    return PictureBytes::pngWith(16, 16, PictureBytes::textBomb(type, inflated).repeated(count));
}

// A 16 x 16 PNG with one tEXt of bytes letters.
inline QByteArray largeText(int bytes)
{
    return PictureBytes::pngWith(16, 16, chunk("tEXt", "k" + QByteArray(1, '\0') + QByteArray(bytes, 'a')));
}

// A 16 x 16 PNG with count empty ancillary chunks before its image data.
inline QByteArray chunkFlood(int count)
{
    return PictureBytes::pngWith(16, 16, chunk("pRiV", QByteArray()).repeated(count));
}

// A GIF whose logical screen is side x side around a frame of one pixel.
inline QByteArray gifScreen(int side, const char* signature = "GIF89a")
{
    return PictureBytes::gif(side, side, PictureBytes::gifFrame(0, 0, 1, 1), signature);
}

inline bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}

#endif
