#include "document/pngthumbnail.h"

#include <QFile>
#include <QVector>

#include <png.h>

#include "document/imagelimits.h"
#include "document/rowshrinker.h"

namespace {

// What the decoder sets aside for a chunk other than the image data.
const png_alloc_size_t CHUNK_BYTES_MAX = 8 << 20;
// The most an interlaced picture read whole may take: eight times a thumbnail of 512 a side.
const size_t WHOLE_BYTES_MAX = size_t(64) << 20;

void readFromFile(png_structp png, png_bytep data, size_t length)
{
    QFile* file = static_cast<QFile*>(png_get_io_ptr(png));
    const bool whole = file->read(reinterpret_cast<char*>(data), qint64(length)) == qint64(length);
    if (!whole)
        png_error(png, "cut short");
}

void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

void premultiply(const png_byte* rgba, int width, QRgb* out)
{
    for (int x = 0; x < width; ++x, rgba += 4)
        out[x] = qPremultiply(qRgba(rgba[0], rgba[1], rgba[2], rgba[3]));
}

// Each pass of an interlaced picture is a picture of its own; the first is an eighth of it each way.
QSize firstPass(png_uint_32 width, png_uint_32 height)
{
    return QSize(int((width + 7) / 8), int((height + 7) / 8));
}

// Everything the decoder holds lives here, outside the frame it jumps back to on an error.
struct Reading
{
    QFile file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    QVector<png_byte> row;
    QVector<QRgb> premultiplied;
    QVector<png_byte> whole;
    QVector<png_bytep> rows;
    RowShrinker* shrinker = nullptr;
    ~Reading()
    {
        delete shrinker;
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

bool decode(Reading& r, const QSize& target)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r.file, readFromFile);
    png_set_user_limits(r.png, ImageLimits::MaxSide, ImageLimits::MaxSide);
    png_set_chunk_malloc_max(r.png, CHUNK_BYTES_MAX);
    png_read_info(r.png, r.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (depth == 16)
        png_set_strip_16(r.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    const bool transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    if (transparency)
        png_set_tRNS_to_alpha(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_filler(r.png, 0xff, PNG_FILLER_AFTER);

    // A picture whose first pass is as large as the thumbnail is read from that pass alone.
    const bool passAlone = interlace != PNG_INTERLACE_NONE && firstPass(width, height).expandedTo(target)
        == firstPass(width, height);
    if (interlace != PNG_INTERLACE_NONE && !passAlone)
        png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(width) * 4)
        return false;

    if (interlace != PNG_INTERLACE_NONE && !passAlone) {
        // Smaller than eight thumbnails a side: the whole picture is small.
        if (size_t(width) * height * 4 > WHOLE_BYTES_MAX)
            return false;
        r.whole.resize(int(size_t(width) * height * 4));
        r.rows.resize(int(height));
        for (png_uint_32 y = 0; y < height; ++y)
            r.rows[int(y)] = r.whole.data() + size_t(y) * width * 4;
        png_read_image(r.png, r.rows.data());
        r.shrinker = new RowShrinker(QSize(int(width), int(height)), target);
        r.premultiplied.resize(int(width));
        for (png_uint_32 y = 0; y < height; ++y) {
            premultiply(r.rows[int(y)], int(width), r.premultiplied.data());
            r.shrinker->addRow(r.premultiplied.data());
        }
        return true;
    }
    const QSize source = passAlone ? firstPass(width, height) : QSize(int(width), int(height));
    r.shrinker = new RowShrinker(source, target);
    r.row.resize(int(size_t(width) * 4));
    r.premultiplied.resize(source.width());
    for (int y = 0; y < source.height(); ++y) {
        png_read_row(r.png, r.row.data(), nullptr);
        premultiply(r.row.constData(), source.width(), r.premultiplied.data());
        r.shrinker->addRow(r.premultiplied.data());
    }
    // Whatever follows the last row is never read.
    return true;
}

}

QImage PngThumbnail::read(const QString& path, const QSize& target)
{
    Reading r;
    r.file.setFileName(path);
    if (target.isEmpty() || !r.file.open(QIODevice::ReadOnly))
        return QImage();
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
    if (!r.png)
        return QImage();
    r.info = png_create_info_struct(r.png);
    if (!r.info || !decode(r, target))
        return QImage();
    return r.shrinker->result();
}
