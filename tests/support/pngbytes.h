#ifndef PNGBYTES_H
#define PNGBYTES_H

#include <QByteArray>
#include <QtEndian>

// PNG files made byte by byte, so that a test can have one of any size
// without drawing it: every pixel is zero, and the file stays small.
namespace PngBytes {

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xffffffffu;
    for (const char byte : body) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    QByteArray check(4, '\0');
    qToBigEndian<quint32>(~crc, check.data());
    return length + body + check;
}

// colourType as the format numbers it: 0 grey, 2 RGB, 6 RGBA; depth in bits a sample.
inline QByteArray blank(int width, int height, int colourType, int depth)
{
    const int samples = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    const qint64 rowBytes = 1 + (qint64(width) * samples * depth + 7) / 8;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(depth);
    header[9] = char(colourType);
    // qCompress puts the length before the zlib stream.
    const QByteArray pixels = qCompress(QByteArray(int(rowBytes * height), '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", pixels)
        + chunk("IEND", QByteArray());
}

}

#endif
