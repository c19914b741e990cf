#ifndef JPEGENCODER_H
#define JPEGENCODER_H

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// JPEGs written by libjpeg itself, of kinds Qt's writer never writes: every component at one
// sample a pixel, CMYK. The picture is a photograph's fine detail everywhere (waves and noise in
// every sample), which the best quality keeps at about three bytes a pixel. A program that
// includes this links libjpeg.
namespace JpegEncoder {

struct Kind
{
    int width = 1;
    int height = 1;
    // 1 grey, 3 colour, 4 CMYK.
    int components = 3;
    int quality = 90;
    // Every component at one sample a pixel; else libjpeg's default (colour at 4:2:0).
    bool fullSampling = false;
    bool progressive = false;
};

inline QByteArray written(const Kind& kind)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(kind.width);
    info.image_height = JDIMENSION(kind.height);
    info.input_components = kind.components;
    info.in_color_space = kind.components == 4 ? JCS_CMYK : kind.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kind.quality, TRUE);
    if (kind.fullSampling) {
        for (int i = 0; i < kind.components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    }
    if (kind.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(kind.width) * size_t(kind.components));
    quint32 noise = 7;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < kind.width; ++x) {
            for (int c = 0; c < kind.components; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double wave = 100 * std::sin(x / (11.0 + 7 * c)) * std::cos(y / (19.0 + 5 * c));
                row[size_t(x) * size_t(kind.components) + size_t(c)] =
                    (unsigned char)qBound(0, 128 + int(wave) + int(noise >> 27) - 16, 255);
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), int(size));
    std::free(out);
    return bytes;
}

}

#endif
