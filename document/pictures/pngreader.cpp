#include "document/pictures/pngreader.h"

#include <QFile>
#include <QRgba64>
#include <QVector>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <algorithm>
#include <memory>
#include <type_traits>

#include <png.h>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "document/filereadlimits.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/passshrinker.h"
#include "document/pictures/rowshrinker.h"

namespace {

// The file is read, and handed to the decoder, this much at a time.
const int PIECE_BYTES = 64 * 1024;
// The decoder takes a chunk other than the image data whole before it looks at it; none it is
// given may hold more than a palette's 768 bytes.
const quint32 HANDED_CHUNK_MAX = 64 * 1024;
// What the decoder may set aside for a chunk, and how many it may keep: it is handed none it would keep.
const png_alloc_size_t CHUNK_BYTES_MAX = 64 * 1024;
const png_uint_32 CHUNK_CACHE_MAX = 8;
// The sums of an interlaced thumbnail's cells.
const qint64 CELL_SUMS_MAX = qint64(64) << 20;

// A whole picture this large may be laid in memory of large pages.
const qint64 LARGE_PAGE = qint64(2) << 20;

// A whole picture's memory is laid in ahead of its rows this much at a time.
const size_t PREFAULT_PIECE = size_t(8) << 20;

// Whole pictures decoded on this thread come premultiplied.
thread_local bool premultiplying = false;
// Prefaulted pages cost less to fill than pages faulted in one by one, and unlike large pages
// never wait for the system to gather room (see bench_pngreader).
std::atomic<PngReader::Pages> pageChoice{PngReader::Pages::Prefaulted};

// The seven passes of an interlaced picture: first column, first row, and the steps between them.
const int PASSES[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

int along(int size, int first, int step)
{
    return size > first ? (size - first + step - 1) / step : 0;
}

#ifdef Q_OS_LINUX
struct Mapping
{
    void* start;
    size_t length;
};

void unmap(void* info)
{
    const Mapping* mapping = static_cast<const Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}
#endif

// A picture to be filled, in pages of the size chosen (bench_pngreader weighs them on fresh
// memory).
QImage freshPicture(int width, int height, QImage::Format format)
{
#ifdef Q_OS_LINUX
    if (pageChoice.load(std::memory_order_relaxed) != PngReader::Pages::Large)
        return QImage(width, height, format);
    const qint64 bytesPerLine = (qint64(width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * height;
    if (bytes >= LARGE_PAGE && bytesPerLine <= INT_MAX) {
        const qint64 pages = (bytes + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE;
        // Room to start on a page.
        const size_t length = size_t(pages + LARGE_PAGE);
        void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start != MAP_FAILED) {
            const quintptr at = (quintptr(start) + quintptr(LARGE_PAGE) - 1) & ~quintptr(LARGE_PAGE - 1);
            uchar* bits = reinterpret_cast<uchar*>(at);
            madvise(bits, size_t(pages), MADV_HUGEPAGE);
            Mapping* mapping = new Mapping{start, length};
            QImage picture(bits, width, height, int(bytesPerLine), format, unmap, mapping);
            if (!picture.isNull())
                return picture;
            unmap(mapping);
        }
    }
#endif
    return QImage(width, height, format);
}

// With prefaulted pages, the picture's memory laid in before its rows come, a piece at a time so
// that a cancel stops it: the system gives the pages of a piece in one go rather than a fault at
// a time. False when cancelled.
bool prefault(QImage& picture, const std::atomic<bool>* cancelled)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    if (pageChoice.load(std::memory_order_relaxed) != PngReader::Pages::Prefaulted)
        return true;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr first = quintptr(picture.bits());
    quintptr at = (first + page - 1) & ~(page - 1);
    const quintptr end = (first + quintptr(picture.sizeInBytes())) & ~(page - 1);
    while (at < end) {
        if (cancelled && cancelled->load())
            return false;
        const size_t piece = size_t(qMin<quintptr>(end - at, PREFAULT_PIECE));
        // A system without it faults the pages in as the rows come.
        if (madvise(reinterpret_cast<void*>(at), piece, MADV_POPULATE_WRITE) != 0)
            break;
        at += piece;
    }
#else
    Q_UNUSED(picture);
    Q_UNUSED(cancelled);
#endif
    return true;
}

quint16 wideSample(const png_byte* at)
{
    return quint16(at[0] << 8 | at[1]);
}

// Everything a decode holds, reached by the decoder's callbacks; nothing here is in a frame the
// decoder jumps out of.
struct Reading
{
    ~Reading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    bool start();
    QImage::Format wholeFormat() const;
    void makeTables();
    bool take(const png_byte* row, png_uint_32 number, int pass);
    void write(const png_byte* row, int y, int x0, int step, int count);
    void premultiply(const png_byte* row, int count);
    void makeByteTables();
    void sumCells(const png_byte* row);
    QImage result() const;

    png_structp png = nullptr;
    png_infop info = nullptr;
    QSize target;
    // The size the caller judged the picture to be; any other is refused.
    QSize judged;
    const std::atomic<bool>* cancelled = nullptr;
    // A whole picture as the loader keeps it: colour premultiplied, sixteen-bit samples made eight.
    bool premultiplied = false;

    int width = 0;
    int height = 0;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
    // A grey or RGB picture's transparent colour.
    bool keyed = false;
    png_color_16 key = {};
    qint64 rowsLeft = 0;
    bool finished = false;

    QImage whole;
    // The whole picture's colour table, and the premultiplied colour of each sample value of a
    // picture of one sample of eight bits or fewer (an index past the table as its first entry).
    QVector<QRgb> colours;
    QVector<QRgb> lookup;
    int indexes = 256;
    QVector<QRgb> line;
    // A byte of packed indexes as the bytes of the whole picture, first pixel first.
    quint32 unpacked[256] = {};
    // The premultiplied alpha, red, green and blue of a sample value, and the sums of those of the
    // pixels of a byte, in sixteen bits each, alpha highest; and the sums of a row's cells.
    quint64 packedSample[256] = {};
    quint64 packedByte[256] = {};
    QVector<quint32> cellSums;
    QVector<quint64> packedCells;
    // Every cell of a thumbnail's row at most RowShrinker::PackedWidthMax pixels; the bytes of each
    // when all are whole bytes.
    bool narrowCells = false;
    QVector<int> cellBytes;
    std::unique_ptr<RowShrinker> rows;
    std::unique_ptr<PassShrinker> passes;
};

bool isCancelled(const Reading& r)
{
    return r.cancelled && r.cancelled->load();
}

QImage::Format Reading::wholeFormat() const
{
    const bool narrowGrey = colourType == PNG_COLOR_TYPE_GRAY && depth < 16;
    if (premultiplied && colourType != PNG_COLOR_TYPE_PALETTE && !narrowGrey) {
        if (keyed || colourType == PNG_COLOR_TYPE_GRAY_ALPHA || colourType == PNG_COLOR_TYPE_RGB_ALPHA)
            return QImage::Format_ARGB32_Premultiplied;
        return colourType == PNG_COLOR_TYPE_GRAY ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    }
    switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
        return depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
    case PNG_COLOR_TYPE_GRAY:
        if (depth == 1)
            return QImage::Format_Mono;
        if (depth == 16)
            return keyed ? QImage::Format_RGBA64 : QImage::Format_Grayscale16;
        return depth < 8 || keyed ? QImage::Format_Indexed8 : QImage::Format_Grayscale8;
    case PNG_COLOR_TYPE_RGB:
        if (depth == 16)
            return keyed ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
        return keyed ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    default:
        return depth == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
    }
}

// As Qt gives them: a palette with its transparency, a one-bit grey picture as white and black,
// other grey pictures of eight bits or fewer as every level of grey, the transparent one clear.
void Reading::makeTables()
{
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_get_tRNS(png, info, &alpha, &alphas, nullptr);
        for (int i = 0; i < count; ++i)
            colours << qRgba(palette[i].red, palette[i].green, palette[i].blue, i < alphas && alpha ? alpha[i] : 255);
        // One bit a pixel keeps every index, white past the palette; more take an index past it as 0.
        if (depth == 1)
            colours.resize(2);
        for (int i = count; i < colours.size(); ++i)
            colours[i] = qRgba(255, 255, 255, 255);
        indexes = colours.size();
    } else if (colourType == PNG_COLOR_TYPE_GRAY && depth == 1) {
        colours = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
        if (keyed && key.gray <= 1)
            colours[1 - key.gray] &= RGB_MASK;
    } else if (colourType == PNG_COLOR_TYPE_GRAY && depth <= 8) {
        const int levels = 1 << depth;
        for (int v = 0; v < levels; ++v) {
            const int grey = v * 255 / (levels - 1);
            colours << qRgb(grey, grey, grey);
        }
        if (keyed && key.gray < levels)
            colours[key.gray] = 0;
    } else {
        return;
    }
    lookup.resize(256);
    for (int v = 0; v < 256; ++v) {
        // A one-bit grey picture's table runs from white.
        const int index = colourType == PNG_COLOR_TYPE_GRAY && depth == 1 ? 1 - (v & 1) : v;
        lookup[v] = qPremultiply(index < colours.size() ? colours[index] : colours[0]);
    }
}

// Sets up the whole picture or the thumbnail once the header, the palette and the transparency are in
// and the decoder is ready for the rows.
bool Reading::start()
{
    if (width <= 0 || height <= 0 || width > ImageLimits::MaxSide || height > ImageLimits::MaxSide)
        return false;
    if (judged.isValid() && judged != QSize(width, height))
        return false;
    png_color_16p transparent = nullptr;
    if (colourType != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS)
        && png_get_tRNS(png, info, nullptr, nullptr, &transparent) && transparent) {
        keyed = true;
        key = *transparent;
    }
    // Samples of fewer than eight bits stay packed.
    const size_t bits = size_t(width) * png_get_channels(png, info) * size_t(depth);
    if (png_get_rowbytes(png, info) != (bits + 7) / 8)
        return false;
    makeTables();
    if (colourType == PNG_COLOR_TYPE_PALETTE && colours.isEmpty())
        return false;

    rowsLeft = 0;
    if (!interlaced)
        rowsLeft = height;
    for (int pass = 0; interlaced && pass < 7; ++pass) {
        if (along(width, PASSES[pass][0], PASSES[pass][2]) > 0)
            rowsLeft += along(height, PASSES[pass][1], PASSES[pass][3]);
    }

    if (!target.isValid()) {
        whole = freshPicture(width, height, wholeFormat());
        if (whole.isNull() || !prefault(whole, cancelled))
            return false;
        if (whole.format() == QImage::Format_Mono)
            whole.fill(0);
        if (whole.format() == QImage::Format_Mono || whole.format() == QImage::Format_Indexed8)
            whole.setColorTable(colours);
        makeByteTables();
        return true;
    }
    if (target.width() > width || target.height() > height)
        return false;
    line.resize(width);
    if (!interlaced) {
        rows.reset(new RowShrinker(QSize(width, height), target));
        cellSums.resize(target.width() * 4);
        packedCells.resize(target.width());
        const QVector<int>& widths = rows->columnWidths();
        narrowCells = *std::max_element(widths.begin(), widths.end()) <= RowShrinker::PackedWidthMax;
        if (narrowCells && std::all_of(widths.begin(), widths.end(), [this](int cell) { return cell * depth % 8 == 0; })) {
            for (const int cell : widths)
                cellBytes << cell * depth / 8;
        }
        makeByteTables();
        return true;
    }
    if (qint64(target.width()) * target.height() * 4 * qint64(sizeof(quint64)) > CELL_SUMS_MAX)
        return false;
    passes.reset(new PassShrinker(QSize(width, height), target));
    return true;
}

// Sample i of a row of samples of Depth bits, packed from the high bits of each byte.
template <int Depth>
inline int sampleAt(const png_byte* row, int i)
{
    if (Depth == 8)
        return row[i];
    const int bit = i * Depth;
    return (row[bit >> 3] >> (8 - Depth - (bit & 7))) & ((1 << Depth) - 1);
}

// Calls body with the depth, 1, 2, 4 or 8, as a constant.
template <typename Body>
void byDepth(int depth, Body body)
{
    switch (depth) {
    case 1:
        body(std::integral_constant<int, 1>());
        break;
    case 2:
        body(std::integral_constant<int, 2>());
        break;
    case 4:
        body(std::integral_constant<int, 4>());
        break;
    default:
        body(std::integral_constant<int, 8>());
        break;
    }
}

// Pixel i of a row, as pixel(i) makes it, to out[x0], out[x0 + step], ...
template <typename Out, typename Pixel>
inline void place(Out* out, int x0, int step, int count, Pixel pixel)
{
    if (step == 1) {
        out += x0;
        for (int i = 0; i < count; ++i)
            out[i] = pixel(i);
        return;
    }
    for (int i = 0; i < count; ++i)
        out[x0 + i * step] = pixel(i);
}

// Where the processor has wider vectors, the loop below is made for them too, and the widest
// one the processor runs is taken when the library is loaded.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDEST_VECTORS
#endif

// A row of eight-bit RGBA as premultiplied ARGB32, each channel as qPremultiply makes it: the
// channel times alpha, rounded, in sixteen bits. Written channel by channel in lanes of sixteen
// bits, so that the compiler turns it into vector code: a 4096 x 4096 picture in 8.5 ms of CPU,
// against 19 ms through qPremultiply pixel by pixel and 11 ms through Qt's own conversion of each
// row (same pixels in all three).
WIDEST_VECTORS void premultipliedRgba(const png_byte* __restrict in, QRgb* __restrict out, int count)
{
    for (int i = 0; i < count; ++i) {
        const quint16 alpha = in[4 * i + 3];
        quint16 red = quint16(in[4 * i] * alpha);
        quint16 green = quint16(in[4 * i + 1] * alpha);
        quint16 blue = quint16(in[4 * i + 2] * alpha);
        red = quint16(red + (red >> 8) + 0x80) >> 8;
        green = quint16(green + (green >> 8) + 0x80) >> 8;
        blue = quint16(blue + (blue >> 8) + 0x80) >> 8;
        out[i] = quint32(alpha) << 24 | quint32(red) << 16 | quint32(green) << 8 | blue;
    }
}

// A row of sixteen-bit RGBA as premultiplied ARGB32, as QRgba64's premultiplied().toArgb32()
// makes it: each channel times alpha, rounded to sixteen bits, then to eight. In lanes of
// thirty-two bits, for the compiler to make vector code of.
WIDEST_VECTORS void premultipliedRgba64(const png_byte* __restrict in, QRgb* __restrict out, int count)
{
    for (int i = 0; i < count; ++i) {
        const png_byte* at = in + 8 * i;
        const quint32 alpha = quint32(at[6]) << 8 | at[7];
        quint32 channels[3];
        for (int c = 0; c < 3; ++c) {
            const quint32 times = (quint32(at[2 * c]) << 8 | at[2 * c + 1]) * alpha;
            const quint32 wide = (times + (times >> 16) + 0x8000) >> 16;
            channels[c] = (wide + 0x80 - ((wide + 0x80) >> 8)) >> 8;
        }
        const quint32 narrowAlpha = (alpha + 0x80 - ((alpha + 0x80) >> 8)) >> 8;
        out[i] = narrowAlpha << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
    }
}

// Eight-bit RGBA from memory as ARGB32.
inline QRgb fromRgba(const png_byte* at)
{
    const quint32 bytes = qFromLittleEndian<quint32>(at);
    return (bytes & 0xff00ff00u) | (bytes >> 16 & 0xffu) | (bytes & 0xffu) << 16;
}

// The pixels of an eight-bit RGB, grey and alpha or RGBA row as ARGB32, the transparent colour clear.
template <typename Pixel>
void narrowRow(const Reading& r, const png_byte* row, Pixel pixel)
{
    switch (r.colourType) {
    case PNG_COLOR_TYPE_RGB:
        if (!r.keyed) {
            pixel([row](int i) {
                const png_byte* at = row + 3 * i;
                return qRgb(at[0], at[1], at[2]);
            });
            break;
        }
        pixel([row, &r](int i) {
            const png_byte* at = row + 3 * i;
            const bool clear = at[0] == r.key.red && at[1] == r.key.green && at[2] == r.key.blue;
            return qRgb(at[0], at[1], at[2]) & (clear ? RGB_MASK : 0xffffffffu);
        });
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        pixel([row](int i) { return qRgba(row[2 * i], row[2 * i], row[2 * i], row[2 * i + 1]); });
        break;
    default:
        pixel([row](int i) { return fromRgba(row + 4 * i); });
        break;
    }
}

// The pixels of a sixteen-bit row as RGBA64, the transparent colour clear.
template <typename Pixel>
void wideRow(const Reading& r, const png_byte* row, Pixel pixel)
{
    switch (r.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        pixel([row, &r](int i) {
            const quint16 grey = wideSample(row + 2 * i);
            return QRgba64::fromRgba64(grey, grey, grey, r.keyed && grey == r.key.gray ? 0 : 0xffff);
        });
        break;
    case PNG_COLOR_TYPE_RGB:
        pixel([row, &r](int i) {
            const png_byte* at = row + 6 * i;
            const quint16 red = wideSample(at);
            const quint16 green = wideSample(at + 2);
            const quint16 blue = wideSample(at + 4);
            const bool clear = r.keyed && red == r.key.red && green == r.key.green && blue == r.key.blue;
            return QRgba64::fromRgba64(red, green, blue, clear ? 0 : 0xffff);
        });
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        pixel([row](int i) {
            const quint16 grey = wideSample(row + 4 * i);
            return QRgba64::fromRgba64(grey, grey, grey, wideSample(row + 4 * i + 2));
        });
        break;
    default:
        pixel([row](int i) {
            const png_byte* at = row + 8 * i;
            return QRgba64::fromRgba64(wideSample(at), wideSample(at + 2), wideSample(at + 4), wideSample(at + 6));
        });
        break;
    }
}

// The pixels of a row of the whole picture, or of a pass, at columns x0, x0 + step, ...; each kind
// of row in a loop of its own.
void Reading::write(const png_byte* row, int y, int x0, int step, int count)
{
    uchar* out = whole.scanLine(y);
    switch (whole.format()) {
    case QImage::Format_Mono: {
        // The picture packs its bits as PNG does; a grey picture's table runs from white.
        const int flip = colourType == PNG_COLOR_TYPE_GRAY ? 1 : 0;
        if (step == 1) {
            for (int i = 0; i < (count + 7) / 8; ++i)
                out[i] = uchar(row[i] ^ (flip ? 0xff : 0));
            break;
        }
        for (int i = 0, x = x0; i < count; ++i, x += step) {
            const uchar bit = uchar(0x80 >> (x & 7));
            out[x >> 3] = (sampleAt<1>(row, i) ^ flip) ? out[x >> 3] | bit : out[x >> 3] & ~bit;
        }
        break;
    }
    case QImage::Format_Indexed8:
        byDepth(depth, [&](auto bits) {
            constexpr int Depth = decltype(bits)::value;
            if (Depth < 8 && step == 1) {
                // A byte at a time, the pixels past the last whole byte one by one.
                constexpr int PerByte = 8 / Depth;
                const int bytes = count / PerByte;
                for (int i = 0; i < bytes; ++i)
                    std::memcpy(out + i * PerByte, &unpacked[row[i]], PerByte);
                for (int i = bytes * PerByte; i < count; ++i) {
                    const int index = sampleAt<Depth>(row, i);
                    out[i] = uchar(index < indexes ? index : 0);
                }
                return;
            }
            if (indexes >= 1 << Depth) {
                if (Depth == 8 && step == 1)
                    std::memcpy(out + x0, row, size_t(count));
                else
                    place(out, x0, step, count, [row](int i) { return uchar(sampleAt<Depth>(row, i)); });
                return;
            }
            const int known = indexes;
            place(out, x0, step, count, [row, known](int i) {
                const int index = sampleAt<Depth>(row, i);
                return uchar(index < known ? index : 0);
            });
        });
        break;
    case QImage::Format_Grayscale8:
        if (depth == 16)
            place(out, x0, step, count,
                  [row](int i) { return QRgba64::fromRgba64(wideSample(row + 2 * i), 0, 0, 0).red8(); });
        else
            place(out, x0, step, count, [row](int i) { return row[i]; });
        break;
    case QImage::Format_Grayscale16:
        place(reinterpret_cast<quint16*>(out), x0, step, count, [row](int i) { return wideSample(row + 2 * i); });
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        if (depth == 16) {
            wideRow(*this, row, [&](auto pixel) {
                place(reinterpret_cast<QRgb*>(out), x0, step, count, [&pixel](int i) { return pixel(i).toArgb32(); });
            });
            break;
        }
        narrowRow(*this, row, [&](auto pixel) { place(reinterpret_cast<QRgb*>(out), x0, step, count, pixel); });
        break;
    case QImage::Format_ARGB32_Premultiplied:
        if (depth == 16 && colourType == PNG_COLOR_TYPE_RGB_ALPHA && step == 1) {
            premultipliedRgba64(row, reinterpret_cast<QRgb*>(out) + x0, count);
            break;
        }
        if (depth == 16) {
            wideRow(*this, row, [&](auto pixel) {
                place(reinterpret_cast<QRgb*>(out), x0, step, count,
                      [&pixel](int i) { return pixel(i).premultiplied().toArgb32(); });
            });
            break;
        }
        if (colourType == PNG_COLOR_TYPE_RGB_ALPHA && step == 1) {
            premultipliedRgba(row, reinterpret_cast<QRgb*>(out) + x0, count);
            break;
        }
        narrowRow(*this, row, [&](auto pixel) {
            place(reinterpret_cast<QRgb*>(out), x0, step, count, [&pixel](int i) { return qPremultiply(pixel(i)); });
        });
        break;
    default:
        wideRow(*this, row, [&](auto pixel) { place(reinterpret_cast<QRgba64*>(out), x0, step, count, pixel); });
        break;
    }
}

// The premultiplied pixels of a row of a thumbnail's source into line.
void Reading::premultiply(const png_byte* row, int count)
{
    QRgb* out = line.data();
    if (!lookup.isEmpty()) {
        const QRgb* table = lookup.constData();
        byDepth(depth, [&](auto bits) {
            constexpr int Depth = decltype(bits)::value;
            place(out, 0, 1, count, [row, table](int i) { return table[sampleAt<Depth>(row, i)]; });
        });
    } else if (depth == 16 && colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        premultipliedRgba64(row, out, count);
    } else if (depth == 16) {
        wideRow(*this, row, [&](auto pixel) {
            place(out, 0, 1, count, [&pixel](int i) { return pixel(i).premultiplied().toArgb32(); });
        });
    } else if (colourType == PNG_COLOR_TYPE_RGB) {
        // Opaque, or clear and so nothing.
        narrowRow(*this, row, [&](auto pixel) {
            place(out, 0, 1, count, [&pixel](int i) {
                const QRgb colour = pixel(i);
                return qAlpha(colour) ? colour : 0;
            });
        });
    } else if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        premultipliedRgba(row, out, count);
    } else {
        narrowRow(*this, row, [&](auto pixel) {
            place(out, 0, 1, count, [&pixel](int i) { return qPremultiply(pixel(i)); });
        });
    }
}

// The tables of a picture of one sample of fewer than eight bits a pixel, read a byte at a time: as a
// whole picture's indexes, or as a thumbnail's sums.
void Reading::makeByteTables()
{
    if (lookup.isEmpty())
        return;
    const int perByte = 8 / qMin(depth, 8);
    const int most = (1 << qMin(depth, 8)) - 1;
    for (int v = 0; v < 256; ++v) {
        const QRgb colour = lookup[v];
        packedSample[v] = quint64(qAlpha(colour)) << 48 | quint64(qRed(colour)) << 32
            | quint64(qGreen(colour)) << 16 | quint64(qBlue(colour));
    }
    for (int b = 0; b < 256; ++b) {
        uchar indexesOf[4] = {};
        packedByte[b] = 0;
        for (int k = 0; k < perByte; ++k) {
            const int sample = b >> (8 - depth * (k + 1)) & most;
            packedByte[b] += packedSample[sample];
            if (k < 4)
                indexesOf[k] = uchar(sample < indexes ? sample : 0);
        }
        std::memcpy(&unpacked[b], indexesOf, sizeof indexesOf);
    }
}

// The sums of each cell of a thumbnail's row, whole bytes of samples through their table, packed as
// the shrinker takes them where the cells are narrow; sixteen bits hold the sums of 257
// pixels, and are spilled before.
void Reading::sumCells(const png_byte* row)
{
    const QVector<int>& columnWidths = rows->columnWidths();
    const int* widths = columnWidths.constData();
    const int cells = columnWidths.size();
    quint32* out = cellSums.data();
    quint64* packedOut = packedCells.data();
    if (!cellBytes.isEmpty()) {
        const png_byte* at = row;
        const int* bytes = cellBytes.constData();
        for (int cell = 0; cell < cells; ++cell) {
            quint64 packed = 0;
            for (const png_byte* end = at + bytes[cell]; at < end; ++at)
                packed += packedByte[*at];
            packedOut[cell] = packed;
        }
        rows->addPackedRow(packedOut);
        return;
    }
    byDepth(depth, [&](auto bits) {
        constexpr int Depth = decltype(bits)::value;
        constexpr int PerByte = 8 / Depth;
        int x = 0;
        for (int cell = 0; cell < cells; ++cell, out += 4) {
            const int end = x + widths[cell];
            quint32 sums[4] = {};
            quint64 packed = 0;
            const auto spill = [&]() {
                sums[0] += quint32(packed >> 48);
                sums[1] += quint32(packed >> 32 & 0xffff);
                sums[2] += quint32(packed >> 16 & 0xffff);
                sums[3] += quint32(packed & 0xffff);
                packed = 0;
            };
            for (; x < end && x % PerByte; ++x)
                packed += packedSample[sampleAt<Depth>(row, x)];
            for (int added = 0; x + PerByte <= end; x += PerByte, added += PerByte) {
                if (added > 232) {
                    spill();
                    added = 0;
                }
                packed += packedByte[row[x / PerByte]];
            }
            for (; x < end; ++x)
                packed += packedSample[sampleAt<Depth>(row, x)];
            if (narrowCells) {
                packedOut[cell] = packed;
                continue;
            }
            spill();
            std::copy_n(sums, 4, out);
        }
    });
    if (narrowCells)
        rows->addPackedRow(packedOut);
    else
        rows->addRowSums(cellSums.constData());
}

bool Reading::take(const png_byte* row, png_uint_32 number, int pass)
{
    int x0 = 0;
    int step = 1;
    qint64 y = number;
    if (interlaced) {
        if (pass < 0 || pass > 6)
            return false;
        x0 = PASSES[pass][0];
        step = PASSES[pass][2];
        y = PASSES[pass][1] + qint64(number) * PASSES[pass][3];
    }
    const int count = along(width, x0, step);
    if (!row || y >= height || count <= 0)
        return false;
    if (!whole.isNull()) {
        write(row, int(y), x0, step, count);
        return true;
    }
    if (rows && !lookup.isEmpty()) {
        sumCells(row);
        return true;
    }
    premultiply(row, count);
    if (rows)
        rows->addRow(line.constData());
    else
        passes->addPixels(line.constData(), count, int(y), x0, step);
    return true;
}

QImage Reading::result() const
{
    if (!finished)
        return QImage();
    if (rows)
        return rows->result();
    if (passes)
        return passes->result();
    return whole;
}

Reading* readingOf(png_structp png)
{
    return static_cast<Reading*>(png_get_progressive_ptr(png));
}

void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

void onInfo(png_structp png, png_infop info)
{
    Reading* r = readingOf(png);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &r->depth, &r->colourType, &interlace, nullptr, nullptr);
    r->width = int(qMin(width, png_uint_32(INT_MAX)));
    r->height = int(qMin(height, png_uint_32(INT_MAX)));
    r->interlaced = interlace != PNG_INTERLACE_NONE;
    png_read_update_info(png, info);
    if (!r->start())
        png_error(png, "refused");
}

void onRow(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    Reading* r = readingOf(png);
    if (isCancelled(*r) || !r->take(row, number, pass))
        png_error(png, "stopped");
    if (--r->rowsLeft == 0) {
        // Out of the decoder at once, nothing more inflated. (Pausing it from here would have it
        // count the bytes it was handed twice, and go on forever.)
        r->finished = true;
        png_error(png, "finished");
    }
}

void onEnd(png_structp png, png_infop)
{
    if (!readingOf(png)->finished)
        png_error(png, "rows missing");
}

// Hands bytes to the decoder; false when it stopped on an error, or was stopped before the last row.
bool handOver(Reading& r, char* bytes, size_t length)
{
    if (setjmp(png_jmpbuf(r.png)))
        return r.finished;
    png_process_data(r.png, r.info, reinterpret_cast<png_bytep>(bytes), length);
    return true;
}

bool setUp(Reading& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_user_limits(r.png, ImageLimits::MaxSide, ImageLimits::MaxSide);
    png_set_chunk_malloc_max(r.png, CHUNK_BYTES_MAX);
    png_set_chunk_cache_max(r.png, CHUNK_CACHE_MAX);
    // Every chunk but the header, palette, transparency and image data is dropped unread.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(r.png, &r, onInfo, onRow, onEnd);
    return true;
}

// The file's chunks as its pieces come: the signature and the chunks the decoder needs go to it,
// whole and in order, the others are passed over.
struct ChunkWalk
{
    // False when the decode cannot go on.
    bool feed(Reading& r, char* bytes, int size);

    // Bytes left of the signature, or of a chunk's data and checksum.
    quint32 left = 8;
    bool inHeader = false;
    bool handed = true;
    char header[8] = {};
    int headerBytes = 0;
};

bool ChunkWalk::feed(Reading& r, char* bytes, int size)
{
    char* at = bytes;
    char* const end = bytes + size;
    while (at < end && !r.finished) {
        if (inHeader) {
            const int take = int(qMin<qint64>(end - at, 8 - headerBytes));
            std::memcpy(header + headerBytes, at, size_t(take));
            headerBytes += take;
            at += take;
            if (headerBytes < 8)
                break;
            headerBytes = 0;
            inHeader = false;
            const quint32 length = qFromBigEndian<quint32>(header);
            const char* type = header + 4;
            if (length > 0x7fffffffu)
                return false;
            const bool imageData = std::memcmp(type, "IDAT", 4) == 0;
            // Critical chunks have the case bit of their first letter clear.
            handed = !(type[0] & 0x20) || std::memcmp(type, "tRNS", 4) == 0;
            if (handed && !imageData && length > HANDED_CHUNK_MAX)
                return false;
            if (handed && !handOver(r, header, sizeof header))
                return false;
            left = length + 4;
            continue;
        }
        const int take = int(qMin<qint64>(end - at, left));
        if (handed && !handOver(r, at, size_t(take)))
            return false;
        at += take;
        left -= quint32(take);
        inHeader = left == 0;
    }
    return true;
}

}

QImage PngReader::read(QIODevice* device, const QSize& judged, const QSize& target,
                      const std::atomic<bool>* cancelled)
{
    if (!device || !device->isReadable() || (target.isValid() && target.isEmpty()))
        return QImage();
    Reading r;
    r.target = target;
    r.judged = judged;
    r.cancelled = cancelled;
    r.premultiplied = premultiplying;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, warned);
    if (!r.png)
        return QImage();
    r.info = png_create_info_struct(r.png);
    if (!r.info || !setUp(r))
        return QImage();
    ChunkWalk walk;
    QByteArray piece(PIECE_BYTES, Qt::Uninitialized);
    while (!r.finished) {
        if (isCancelled(r))
            return QImage();
        const qint64 got = device->read(piece.data(), PIECE_BYTES);
        if (got <= 0 || !walk.feed(r, piece.data(), int(got)))
            return QImage();
    }
    return r.result();
}

QImage PngReader::read(const QString& path, const QSize& target, const std::atomic<bool>* cancelled)
{
    QFile file(path);
    // Opened without waiting and checked as opened: a pipe is refused.
    if (!FileReadLimits::open(&file, QString(), ImageLimits::MaxFileBytes).isEmpty())
        return QImage();
    return read(&file, QSize(), target, cancelled);
}

void PngReader::setPremultiplied(bool premultiplied)
{
    premultiplying = premultiplied;
}

bool PngReader::premultiplied()
{
    return premultiplying;
}

PngReader::Pages PngReader::pages()
{
    return pageChoice.load();
}

void PngReader::setPages(Pages pages)
{
    pageChoice.store(pages);
}
