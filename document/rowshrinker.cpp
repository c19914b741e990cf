/*
 * Shrinks a picture by summing channels into one row of target cells. The constructor maps source
 * columns to cells, addRow() adds to the current band, and flush() writes the means when the band
 * changes or the last source row arrives.
 */
#include "document/rowshrinker.h"

RowShrinker::RowShrinker(const QSize& source, const QSize& target)
    : source(source), target(target), column(source.width()), columnWidth(target.width()),
      sums(qint64(target.width()) * 4), shrunk(target, QImage::Format_ARGB32_Premultiplied)
{
    shrunk.fill(Qt::transparent);
    for (int x = 0; x < source.width(); ++x) {
        // Five columns shrunk to two map to 0, 0, 0, 1, 1, so columnWidth becomes 3 and 2.
        column[x] = int(qint64(x) * target.width() / source.width());
        ++columnWidth[column[x]];
    }
}

void RowShrinker::addRow(const QRgb* row)
{
    if (sourceRow >= source.height())
        return;
    const int rowBand = int(qint64(sourceRow) * target.height() / source.height());
    // Must come before band moves on, since flush() writes to the band the sums belong to.
    if (rowBand != band)
        flush();
    band = rowBand;
    quint64* sum = sums.data();
    for (int x = 0; x < source.width(); ++x) {
        quint64* at = sum + column[x] * 4;
        const QRgb pixel = row[x];
        at[0] += qAlpha(pixel);
        at[1] += qRed(pixel);
        at[2] += qGreen(pixel);
        at[3] += qBlue(pixel);
    }
    ++bandRows;
    if (++sourceRow == source.height())
        flush();
}

void RowShrinker::addRow(const QImage& picture, int y)
{
    // Pixel by pixel: a converted copy of each row would churn through the allocator.
    line.resize(source.width());
    // pixel() returns unpremultiplied colour; summed as it is, clear pixels would tint the mean.
    for (int x = 0; x < source.width(); ++x)
        line[x] = qPremultiply(picture.pixel(x, y));
    addRow(line.constData());
}

void RowShrinker::flush()
{
    if (bandRows == 0 || band >= target.height())
        return;
    QRgb* out = reinterpret_cast<QRgb*>(shrunk.scanLine(band));
    for (int x = 0; x < target.width(); ++x) {
        const quint64 count = quint64(columnWidth[x]) * bandRows;
        const quint64* at = sums.constData() + x * 4;
        // A target wider than the source has columns no pixel maps to; they stay clear instead of
        // dividing by zero.
        out[x] = count ? qRgba(int(at[1] / count), int(at[2] / count), int(at[3] / count), int(at[0] / count)) : 0;
    }
    sums.fill(0);
    bandRows = 0;
}
