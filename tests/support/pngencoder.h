#ifndef PNGENCODER_H
#define PNGENCODER_H

#include <QByteArray>
#include <QtEndian>

#include <functional>

#include "support/pngbytes.h"

// PNG files of every kind, written sample by sample: any colour type and
// depth, a palette and a transparency chunk, interlaced or not. Rows are
// stored unfiltered; the image data is one zlib stream.
namespace PngEncoder {

// The seven passes of an interlaced picture: first column and row, then the step between them.
const int PASSES[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

inline int channels(int colourType)
{
    return colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
}

struct Picture
{
    int width = 1;
    int height = 1;
    // As the format numbers it: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
    int colourType = 0;
    int depth = 8;
    bool interlaced = false;
    // Sample c of pixel (x, y), below 2^depth.
    std::function<quint16(int x, int y, int c)> sample;
    // The contents of PLTE and tRNS; none when empty.
    QByteArray palette;
    QByteArray transparency;
    // Chunks written between the header's chunks and the image data.
    QByteArray beforeData;
};

// The rows of the columns x0, x0 + dx, ... and rows y0, y0 + dy, ..., each with a filter byte of 0.
inline QByteArray rows(const Picture& p, int x0, int y0, int dx, int dy)
{
    const int samples = channels(p.colourType);
    QByteArray out;
    for (int y = y0; y < p.height; y += dy) {
        if (x0 >= p.width)
            break;
        out.append('\0');
        quint32 bits = 0;
        int used = 0;
        for (int x = x0; x < p.width; x += dx) {
            for (int c = 0; c < samples; ++c) {
                const quint16 value = p.sample(x, y, c);
                if (p.depth == 16) {
                    out.append(char(value >> 8));
                    out.append(char(value & 0xff));
                    continue;
                }
                bits = bits << p.depth | value;
                used += p.depth;
                if (used == 8) {
                    out.append(char(bits));
                    bits = 0;
                    used = 0;
                }
            }
        }
        if (used)
            out.append(char(bits << (8 - used)));
    }
    return out;
}

inline QByteArray rawData(const Picture& p)
{
    if (!p.interlaced)
        return rows(p, 0, 0, 1, 1);
    QByteArray out;
    for (const auto& pass : PASSES)
        out += rows(p, pass[0], pass[1], pass[2], pass[3]);
    return out;
}

inline QByteArray header(const Picture& p)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(p.width), ihdr.data());
    qToBigEndian<quint32>(quint32(p.height), ihdr.data() + 4);
    ihdr[8] = char(p.depth);
    ihdr[9] = char(p.colourType);
    ihdr[12] = char(p.interlaced ? 1 : 0);
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngBytes::chunk("IHDR", ihdr);
    if (!p.palette.isEmpty())
        out += PngBytes::chunk("PLTE", p.palette);
    if (!p.transparency.isEmpty())
        out += PngBytes::chunk("tRNS", p.transparency);
    return out + p.beforeData;
}

// The whole file, its image data the given zlib stream.
inline QByteArray withData(const Picture& p, const QByteArray& zlib)
{
    return header(p) + PngBytes::chunk("IDAT", zlib) + PngBytes::chunk("IEND", QByteArray());
}

inline QByteArray encode(const Picture& p)
{
    // qCompress puts the length before the zlib stream.
    return withData(p, qCompress(rawData(p), 6).mid(4));
}

}

#endif
