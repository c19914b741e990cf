#ifndef JPEGENCODER_H
#define JPEGENCODER_H

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// JPEGs written by libjpeg itself, of kinds Qt's writer never writes too: every component at
// one sample a pixel, CMYK, arithmetic coding. The picture is a photograph's fine detail
// everywhere (waves and a little noise in every sample), which the best quality keeps at about
// two to three bytes a pixel. A program that includes this links libjpeg.
namespace JpegEncoder {

// side x side of components (1 grey, 3 colour, 4 CMYK) at quality; with fullSampling every
// component at one sample a pixel, else at libjpeg's default (colour at 4:2:0).
inline QByteArray written(int side, int components, int quality, bool fullSampling, bool progressive = false,
                          bool arithmetic = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(side);
    info.image_height = JDIMENSION(side);
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (fullSampling) {
        for (int i = 0; i < components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    }
    info.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(side) * size_t(components));
    quint32 noise = 7;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < side; ++x) {
            for (int c = 0; c < components; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double wave = 100 * std::sin(x / (13.0 + 7 * c)) * std::cos(y / (17.0 + 5 * c));
                row[size_t(x) * size_t(components) + size_t(c)] =
                    (unsigned char)qBound(0, 128 + int(wave) + int(noise >> 28) - 8, 255);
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

// At the best quality, every component at one sample a pixel: a file about as large as its picture.
inline QByteArray best(int side, int components)
{
    return written(side, components, 100, true);
}

}

#endif
