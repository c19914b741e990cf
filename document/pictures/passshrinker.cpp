/*
 * Averages source pixels into target cells. The constructor maps each source column and row to its
 * cell and counts how many fall in each; addPixels adds channels into the cell sums in whatever
 * order rows come, and result divides by the counts.
 */
#include "document/pictures/passshrinker.h"

PassShrinker::PassShrinker(const QSize& source, const QSize& target)
    : source(source), target(target), column(source.width()), band(source.height()), columnWidth(target.width()),
      bandHeight(target.height()), sums(int(qint64(target.width()) * target.height() * 4))
{
    for (int x = 0; x < source.width(); ++x) {
        // Rounded down, 5 columns shrunk to 2 map to 0, 0, 0, 1, 1, giving widths 3 and 2.
        column[x] = int(qint64(x) * target.width() / source.width());
        ++columnWidth[column[x]];
    }
    for (int y = 0; y < source.height(); ++y) {
        band[y] = int(qint64(y) * target.height() / source.height());
        ++bandHeight[band[y]];
    }
}

void PassShrinker::addPixels(const QRgb* pixels, int count, int y, int x0, int step)
{
    if (y < 0 || y >= source.height() || x0 < 0 || step <= 0)
        return;
    quint64* row = sums.data() + qint64(band[y]) * target.width() * 4;
    for (int i = 0, x = x0; i < count && x < source.width(); ++i, x += step) {
        quint64* at = row + column[x] * 4;
        const QRgb pixel = pixels[i];
        at[0] += qAlpha(pixel);
        at[1] += qRed(pixel);
        at[2] += qGreen(pixel);
        at[3] += qBlue(pixel);
    }
}

QImage PassShrinker::result() const
{
    QImage shrunk(target, QImage::Format_ARGB32_Premultiplied);
    if (shrunk.isNull())
        return shrunk;
    for (int y = 0; y < target.height(); ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(shrunk.scanLine(y));
        const quint64* at = sums.constData() + qint64(y) * target.width() * 4;
        for (int x = 0; x < target.width(); ++x, at += 4) {
            // The divisor is the cell's full size, not the pixels added, so each source pixel must
            // be added exactly once. It is 0 where the target is larger than the source and a cell
            // gets no pixel.
            const quint64 count = quint64(columnWidth[x]) * bandHeight[y];
            out[x] = count ? qRgba(int(at[1] / count), int(at[2] / count), int(at[3] / count), int(at[0] / count)) : 0;
        }
    }
    return shrunk;
}
