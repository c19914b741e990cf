#ifndef ROWSHRINKER_H
#define ROWSHRINKER_H

#include <QImage>
#include <QSize>
#include <QVector>

// A picture shrunk as its rows come, top to bottom, one at a time: each
// pixel of the result is the mean of the pixels it covers. Only a row of
// the result is kept besides it, so a picture of any size shrinks without
// ever being whole in memory.
class RowShrinker
{
public:
    RowShrinker(const QSize& source, const QSize& target);

    // The next row, source.width() premultiplied pixels.
    void addRow(const QRgb* row);
    // Row y of a picture of any format, of source.width() pixels.
    void addRow(const QImage& picture, int y);
    // Premultiplied ARGB, at the target size; rows never given stay clear.
    QImage result() const { return shrunk; }

private:
    void flush();

    QSize source;
    QSize target;
    QVector<int> column;
    QVector<int> columnWidth;
    QVector<quint64> sums;
    QVector<QRgb> line;
    // The premultiplied colour table of the picture of that key, 256 entries.
    QVector<QRgb> table;
    qint64 tableKey = 0;
    int sourceRow = 0;
    int band = 0;
    int bandRows = 0;
    QImage shrunk;
};

#endif
