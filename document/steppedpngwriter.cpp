/*
 * Turns an image into PNG bytes through libpng, a row at a time. write() converts the picture on
 * the calling thread, then has SideThread run encode(), which reads its rows from a shared
 * Encoding record and sends bytes to the device through writeBytes(). Errors raised inside libpng
 * come back as a jump into encode(), while a stop arrives through the atomic flag read before each
 * row.
 */
#include "document/steppedpngwriter.h"

#include <atomic>

#include <png.h>

#include "document/sidethread.h"

namespace {

struct Encoding
{
    QIODevice* device = nullptr;
    QImage rows;
    const std::atomic<bool>* stopped = nullptr;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    // A failing device returns -1, which differs from length just as a short write does; png_error
    // does not return.
    if (encoding->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the device took less than it was given");
}

void flushNothing(png_structp) {}

void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

// The encode itself; nothing on this frame changes after the jump point.
bool encode(png_structp png, png_infop info, const Encoding* encoding)
{
    // An error in any libpng call below lands here with 1; the caller frees the structs either
    // way.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const QImage& rows = encoding->rows;
    png_set_write_fn(png, const_cast<Encoding*>(encoding), writeBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.dotsPerMeterX() > 0 && rows.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(rows.dotsPerMeterX()), png_uint_32(rows.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // A pixel of Format_ARGB32 is a native 32-bit word: B, G, R, A in memory on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    for (int y = 0; y < rows.height(); ++y) {
        // What was written so far stays in the device, so after false it may hold a partial PNG.
        if (encoding->stopped->load())
            return false;
        png_write_row(png, rows.constScanLine(y));
    }
    png_write_end(png, info);
    return true;
}

}

bool SteppedPngWriter::write(const QImage& image, QIODevice* device)
{
    if (image.isNull() || !device || !device->isWritable())
        return false;
    std::atomic<bool> stopped(false);
    Encoding encoding;
    encoding.device = device;
    // PNG wants colour not premultiplied by alpha, which this format gives.
    encoding.rows = image.convertToFormat(QImage::Format_ARGB32);
    encoding.stopped = &stopped;
    bool written = false;
    SideThread::run(
        [&encoding, &written]() {
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
            if (!png)
                return;
            png_infop info = png_create_info_struct(png);
            written = info && encode(png, info, &encoding);
            png_destroy_write_struct(&png, &info);
        },
        &stopped);
    // A stop set after the last row still gives false.
    return written && !stopped.load();
}
