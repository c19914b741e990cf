/*
 * Averages a picture down to target size while its rows arrive, keeping sums for one band at a
 * time, a band being the source rows that fall on one row of the result. Both addRow forms end in
 * addRowSums, which like addPackedRow calls startRow, adds its sums and calls endRow. flush
 * divides the sums by the pixels covered and writes the finished row, when the band changes or the
 * last source row is in, so no closing call is needed. The position is counted here rather than
 * passed in, so rows must come in order without gaps.
 */
#include "document/pictures/rowshrinker.h"

#include <algorithm>

RowShrinker::RowShrinker(const QSize& source, const QSize& target)
    : source(source), target(target), columnWidth(target.width()), rowSums(target.width() * 4),
      sums(qint64(target.width()) * 4), shrunk(target, QImage::Format_ARGB32_Premultiplied)
{
    shrunk.fill(Qt::transparent);
    // Shares the source columns out by rounding down: 5 columns to 2 gives cells 0, 0, 0, 1, 1, so
    // widths 3 and 2. The widths add up to the source width.
    for (int x = 0; x < source.width(); ++x)
        ++columnWidth[int(qint64(x) * target.width() / source.width())];
    for (const int width : qAsConst(columnWidth))
        widest = qMax(widest, width);
}

void RowShrinker::addRow(const QRgb* row)
{
    // The columns of a cell are side by side: each is summed in 32 bits, which hold a row of the
    // widest picture.
    quint32* sum = rowSums.data();
    const int* widths = columnWidth.constData();
    const QRgb* pixel = row;
    for (int x = 0; x < target.width(); ++x, sum += 4) {
        quint32 alpha = 0;
        quint32 red = 0;
        quint32 green = 0;
        quint32 blue = 0;
        for (const QRgb* end = pixel + widths[x]; pixel < end; ++pixel) {
            alpha += *pixel >> 24;
            red += *pixel >> 16 & 0xff;
            green += *pixel >> 8 & 0xff;
            blue += *pixel & 0xff;
        }
        sum[0] = alpha;
        sum[1] = red;
        sum[2] = green;
        sum[3] = blue;
    }
    addRowSums(rowSums.constData());
}

void RowShrinker::addRowSums(const quint32* cellSums)
{
    // Must come before the adding: it may flush the previous band and clear the sums.
    if (!startRow())
        return;
    quint64* sum = sums.data();
    for (int i = 0; i < target.width() * 4; ++i)
        sum[i] += cellSums[i];
    endRow();
}

// Adds four sums in one 64-bit addition, which works only while no 16-bit part carries into the
// next. With a widest column of 100, two rows are gathered and the third, making 300, unpacks them
// first. packedRows is read after startRow, as a flush there resets it.
void RowShrinker::addPackedRow(const quint64* cellSums)
{
    if (widest > PackedWidthMax || !startRow())
        return;
    // Sixteen bits hold the sums of 257 pixels.
    if ((packedRows + 1) * widest > 257)
        unpack();
    if (packed.isEmpty())
        packed.fill(0, target.width());
    quint64* sum = packed.data();
    for (int x = 0; x < target.width(); ++x)
        sum[x] += cellSums[x];
    ++packedRows;
    endRow();
}

// False past the last row; a row of another band ends the one before.
bool RowShrinker::startRow()
{
    if (sourceRow >= source.height())
        return false;
    // With 5 rows shrunk to 2, rows 0 to 2 give band 0 and rows 3 and 4 band 1.
    const int rowBand = int(qint64(sourceRow) * target.height() / source.height());
    if (rowBand != band)
        flush();
    band = rowBand;
    return true;
}

void RowShrinker::endRow()
{
    ++bandRows;
    // No later row would end the last band, so it is flushed here.
    if (++sourceRow == source.height())
        flush();
}

void RowShrinker::unpack()
{
    if (packedRows == 0)
        return;
    quint64* sum = sums.data();
    quint64* from = packed.data();
    for (int x = 0; x < target.width(); ++x, sum += 4) {
        sum[0] += from[x] >> 48;
        sum[1] += from[x] >> 32 & 0xffff;
        sum[2] += from[x] >> 16 & 0xffff;
        sum[3] += from[x] & 0xffff;
        from[x] = 0;
    }
    packedRows = 0;
}

// y only says where in picture to read; the row counts as the next one of the source whatever y
// is.
void RowShrinker::addRow(const QImage& picture, int y)
{
    if (picture.width() != source.width() || y < 0 || y >= picture.height())
        return;
    // The row read as a whole into one buffer: the formats pictures mostly come in by hand, an
    // index past the table as a clear pixel; the others converted by Qt.
    line.resize(source.width());
    QRgb* out = line.data();
    const uchar* in = picture.constScanLine(y);
    const int width = source.width();
    const QImage::Format format = picture.format();
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        if (tableKey != picture.cacheKey()) {
            const QVector<QRgb> colours = picture.colorTable();
            // 256 entries keep every byte index within the table, however short the picture's own
            // is.
            table.fill(0, 256);
            for (int i = 0; i < colours.size() && i < 256; ++i)
                table[i] = qPremultiply(colours[i]);
            tableKey = picture.cacheKey();
        }
    }
    switch (format) {
    case QImage::Format_Indexed8:
        for (int x = 0; x < width; ++x)
            out[x] = table[in[x]];
        break;
    case QImage::Format_Mono:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        for (int x = 0; x < width; ++x)
            out[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case QImage::Format_MonoLSB:
        for (int x = 0; x < width; ++x)
            out[x] = table[(in[x >> 3] >> (x & 7)) & 1];
        break;
    case QImage::Format_Grayscale8:
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(in[x], in[x], in[x]);
        break;
    case QImage::Format_RGB888:
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[0], in[1], in[2]);
        break;
    case QImage::Format_RGB32:
        // The top byte of RGB32 need not be 255, and the sums take it as alpha.
        for (int x = 0; x < width; ++x)
            out[x] = reinterpret_cast<const QRgb*>(in)[x] | 0xff000000u;
        break;
    case QImage::Format_ARGB32:
        for (int x = 0; x < width; ++x)
            out[x] = qPremultiply(reinterpret_cast<const QRgb*>(in)[x]);
        break;
    case QImage::Format_ARGB32_Premultiplied:
        std::copy_n(reinterpret_cast<const QRgb*>(in), width, out);
        break;
    default: {
        // Wraps the one row in place, so that only it is converted.
        const QImage row(in, width, 1, picture.bytesPerLine(), format);
        const QImage converted = row.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::copy_n(reinterpret_cast<const QRgb*>(converted.constScanLine(0)), width, out);
        break;
    }
    }
    addRow(out);
}

namespace {

template <typename Count>
QRgb meanOf(const quint64* sums, Count count)
{
    // Rounding down keeps each colour at or below alpha, as premultiplied pixels need.
    return qRgba(int(Count(sums[1]) / count), int(Count(sums[2]) / count), int(Count(sums[3]) / count),
                 int(Count(sums[0]) / count));
}

}

void RowShrinker::flush()
{
    // Rows still packed belong to this band and must reach sums before the division.
    unpack();
    if (bandRows == 0 || band >= target.height())
        return;
    QRgb* out = reinterpret_cast<QRgb*>(shrunk.scanLine(band));
    for (int x = 0; x < target.width(); ++x) {
        // At 0xffffff pixels of 255 a sum is 4278189825, still under 2^32.
        const quint64 count = quint64(columnWidth[x]) * bandRows;
        const quint64* at = sums.constData() + x * 4;
        // Sums of cells of fewer than 2^24 pixels divide in 32 bits, much the faster.
        if (count > 0 && count <= 0xffffffu)
            out[x] = meanOf(at, quint32(count));
        else
            out[x] = count ? meanOf(at, count) : 0;
    }
    sums.fill(0);
    bandRows = 0;
}
