#ifndef PASSSHRINKER_H
#define PASSSHRINKER_H

#include <QImage>
#include <QSize>
#include <QVector>

// A picture shrunk from pixels that come in any order, as the passes of an
// interlaced picture bring them: each adds into the cell of the result it
// falls in, and each pixel of the result is the mean of its cell, the cells
// laid out as RowShrinker lays them. The sums of every cell are kept, eight
// times the result's bytes, until the result is taken.
class PassShrinker
{
public:
    PassShrinker(const QSize& source, const QSize& target);

    // Premultiplied pixels of source row y, at columns x0, x0 + step, ...
    void addPixels(const QRgb* pixels, int count, int y, int x0, int step);
    // Premultiplied ARGB at the target size, every cell the mean of all its
    // pixels: right once each pixel of the source has been added.
    QImage result() const;

private:
    QSize source;
    QSize target;
    QVector<int> column;
    QVector<int> band;
    QVector<int> columnWidth;
    QVector<int> bandHeight;
    QVector<quint64> sums;
};

#endif
