/*
 * Walks the chunks of a PNG held in memory and overwrites each stored checksum with the CRC-32 of
 * that chunk's type and data. Bytes without the PNG signature come back unchanged.
 */
#ifndef PNGCHECKSUMS_H
#define PNGCHECKSUMS_H

// PNG input with the checksum of each whole chunk set right, so that the
// fuzz targets' mutations reach past the decoder's checksum test.

#include <QByteArray>

namespace PngChecksums {

inline quint32 crc32(const char* data, int size)
{
    static quint32 table[256];
    static bool made = false;
    if (!made) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    quint32 c = 0xffffffffu;
    for (int i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline QByteArray withChunkChecksums(QByteArray bytes)
{
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return bytes;
    int at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
            | quint32(quint8(bytes[at + 2])) << 8 | quint8(bytes[at + 3]);
        // The loop condition guarantees 12 bytes for length, type and checksum, so the subtraction
        // cannot go negative. A chunk claiming more than remains ends the walk and keeps its
        // bytes; one that passes has a length that fits an int.
        if (length > quint32(bytes.size() - at - 12))
            break;
        const quint32 sum = crc32(bytes.constData() + at + 4, int(length) + 4);
        const int end = at + 8 + int(length);
        for (int i = 0; i < 4; ++i)
            bytes[end + i] = char(sum >> (24 - 8 * i));
        at = end + 4;
    }
    return bytes;
}

}

#endif
