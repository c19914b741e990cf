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

// How a picture is written beyond its size, components and quality.
struct Coding
{
    // Every component at one sample a pixel, else at libjpeg's default (colour at 4:2:0); or,
    // where lumaWide, the first component at two samples across for one down, the rest at one.
    bool fullSampling = false;
    bool lumaWide = false;
    bool progressive = false;
    bool arithmetic = false;
    // A progressive colour picture in this many scans (at most 190): its first the DC of all
    // components, then each component's AC coefficients cut in bands. Zero: libjpeg's own script.
    int scans = 0;
    // One grey level everywhere, so that each scan codes next to nothing.
    bool flat = false;
};

// A progressive script of scans scans over three components: the DC first, then each component's
// 63 AC coefficients in bands as even as they can be. Kept by the caller while libjpeg writes.
inline std::vector<jpeg_scan_info> progressiveScript(int scans)
{
    std::vector<jpeg_scan_info> script(1);
    script[0].comps_in_scan = 3;
    for (int c = 0; c < 3; ++c)
        script[0].component_index[c] = c;
    const int bands = (scans - 1) / 3;
    for (int c = 0; c < 3; ++c) {
        const int here = bands + (c < (scans - 1) % 3 ? 1 : 0);
        for (int b = 0; b < here; ++b) {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = c;
            scan.Ss = 1 + 63 * b / here;
            scan.Se = 63 * (b + 1) / here;
            script.push_back(scan);
        }
    }
    return script;
}

// side x side of components (1 grey, 3 colour, 4 CMYK) at quality, coded as coding says.
inline QByteArray written(int side, int components, int quality, const Coding& coding)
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
    if (coding.fullSampling || coding.lumaWide) {
        for (int i = 0; i < components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
        if (coding.lumaWide)
            info.comp_info[0].h_samp_factor = 2;
    }
    info.arith_code = coding.arithmetic ? TRUE : FALSE;
    std::vector<jpeg_scan_info> script;
    if (coding.progressive && coding.scans > 0 && components == 3) {
        script = progressiveScript(coding.scans);
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    } else if (coding.progressive) {
        jpeg_simple_progression(&info);
    }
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
                    coding.flat ? 128 : (unsigned char)qBound(0, 128 + int(wave) + int(noise >> 28) - 8, 255);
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

// side x side of components at quality; with fullSampling every component at one sample a pixel,
// else at libjpeg's default (colour at 4:2:0).
inline QByteArray written(int side, int components, int quality, bool fullSampling, bool progressive = false,
                          bool arithmetic = false)
{
    Coding coding;
    coding.fullSampling = fullSampling;
    coding.progressive = progressive;
    coding.arithmetic = arithmetic;
    return written(side, components, quality, coding);
}

// At the best quality, every component at one sample a pixel: a file about as large as its picture.
inline QByteArray best(int side, int components)
{
    return written(side, components, 100, true);
}

}

#endif
