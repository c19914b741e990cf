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
    // The next row as the sums of its premultiplied alpha, red, green and blue over each column of
    // the result, four a column.
    void addRowSums(const quint32* cellSums);
    // The same, each column's sums in sixteen bits each from the highest: for columns of at most
    // PackedWidthMax pixels.
    void addPackedRow(const quint64* cellSums);
    static const int PackedWidthMax = 232;
    // How many pixels of a source row each column of the result covers, side by side from the left.
    const QVector<int>& columnWidths() const { return columnWidth; }
    // Premultiplied ARGB, at the target size; rows never given stay clear.
    QImage result() const { return shrunk; }

private:
    bool startRow();
    void endRow();
    void unpack();
    void flush();

    QSize source;
    QSize target;
    QVector<int> columnWidth;
    QVector<quint32> rowSums;
    QVector<quint64> sums;
    // Sums of a few rows of the band, as addPackedRow takes them.
    QVector<quint64> packed;
    int packedRows = 0;
    int widest = 0;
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
