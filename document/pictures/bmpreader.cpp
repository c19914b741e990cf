#include "document/pictures/bmpreader.h"

#include <QIODevice>
#include <QVector>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <memory>

#include "document/pictures/bmpruns.h"
#include "document/pictures/passshrinker.h"
#include "document/pictures/rowshrinker.h"

namespace {

const int BMP_FILE_HEADER_BYTES = 14;
// The picture headers Qt's reader reads with all their fields: Windows 3, 4 and 5.
const quint32 BMP_INFO_BYTES = 40;
const quint32 BMP_V4_BYTES = 108;
const quint32 BMP_V5_BYTES = 124;
const quint32 BMP_STORED = 0;
const quint32 BMP_RUNS_OF_8 = 1;
const quint32 BMP_RUNS_OF_4 = 2;
const quint32 BMP_BIT_MASKS = 3;
// Rows are read this much at a time at most.
const qint64 BMP_PIECE_BYTES = 64 * 1024;

// A channel of a pixel of 16 or 32 bits, as Qt's reader takes it: its bits shifted down and
// scaled by a whole factor towards a byte.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    quint32 scale = 1;

    // False for a mask Qt scales otherwise than a byte's worth of bits in a row.
    bool set(quint32 bits)
    {
        mask = bits;
        shift = 0;
        while (bits && !(bits & 1)) {
            bits >>= 1;
            ++shift;
        }
        if (bits > 0xff || (bits & (bits + 1)))
            return false;
        scale = 256 / (bits + 1);
        return true;
    }
    quint32 of(quint32 pixel) const { return ((pixel & mask) >> shift) * scale; }
};

struct BmpLayout
{
    qint64 dataStart = 0;
    qint64 width = 0;
    qint64 storedHeight = 0;
    int bits = 0;
    // Where the colour table starts and how many colours it has (none past 8 bits).
    qint64 tableStart = 0;
    int colours = 0;
    // Run-length coded: 8 bits a pixel in runs of 8, 4 in runs of 4.
    bool runs = false;
    Channel red;
    Channel green;
    Channel blue;
    Channel alpha;
    // Whether the alpha mask counts: Qt's reader keeps it only with bit masks.
    bool transparent = false;
    // 32 bits of blue, green, red and an unused byte: the commonest, read the quickest.
    bool plain32 = false;
    // 32 bits of blue, green, red and alpha by their masks: as Qt keeps ARGB, read as quickly.
    bool masked32 = false;
};

// The layout of a BMP read here; false for any other.
bool layoutOf(const QByteArray& head, BmpLayout* layout)
{
    if (head.size() < BMP_FILE_HEADER_BYTES + 4 || !head.startsWith("BM"))
        return false;
    const char* bytes = head.constData();
    const quint32 infoBytes = qFromLittleEndian<quint32>(bytes + 14);
    if (infoBytes != BMP_INFO_BYTES && infoBytes != BMP_V4_BYTES && infoBytes != BMP_V5_BYTES)
        return false;
    if (head.size() < BMP_FILE_HEADER_BYTES + qint64(infoBytes))
        return false;
    const int planes = qFromLittleEndian<quint16>(bytes + 26);
    const int bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    const quint32 coloursUsed = qFromLittleEndian<quint32>(bytes + 46);
    layout->dataStart = qFromLittleEndian<quint32>(bytes + 10);
    layout->width = qFromLittleEndian<qint32>(bytes + 18);
    layout->storedHeight = qFromLittleEndian<qint32>(bytes + 22);
    layout->bits = bits;
    if (planes != 1 || layout->width <= 0 || layout->storedHeight == 0 || layout->storedHeight == INT_MIN)
        return false;
    // What lies between the header and the rows: a colour table, or masks after a short header.
    qint64 tables = BMP_FILE_HEADER_BYTES + qint64(infoBytes);
    layout->tableStart = tables;
    if (bits == 1 || bits == 4 || bits == 8) {
        layout->runs = (bits == 8 && compression == BMP_RUNS_OF_8) || (bits == 4 && compression == BMP_RUNS_OF_4);
        if (compression != BMP_STORED && !layout->runs)
            return false;
        layout->colours = coloursUsed ? int(qMin<quint32>(coloursUsed, 257)) : 1 << bits;
        if (layout->colours > 256)
            return false;
        tables += qint64(layout->colours) * 4;
    } else if (bits == 24 && compression == BMP_STORED) {
        // Blue, green and red as they are.
    } else if ((bits == 16 || bits == 32) && compression == BMP_STORED) {
        // Qt's reader sets the masks of their plain forms, whatever the header says.
        if (bits == 16) {
            layout->red.set(0x7c00);
            layout->green.set(0x3e0);
            layout->blue.set(0x1f);
        } else {
            layout->plain32 = true;
        }
    } else if ((bits == 16 || bits == 32) && compression == BMP_BIT_MASKS) {
        const char* masks = bytes + BMP_FILE_HEADER_BYTES + BMP_INFO_BYTES;
        quint32 alphaMask = 0;
        if (infoBytes == BMP_INFO_BYTES) {
            if (head.size() < tables + 12)
                return false;
            tables += 12;
        } else {
            alphaMask = qFromLittleEndian<quint32>(masks + 12);
        }
        if (!layout->red.set(qFromLittleEndian<quint32>(masks)) || !layout->green.set(qFromLittleEndian<quint32>(masks + 4))
            || !layout->blue.set(qFromLittleEndian<quint32>(masks + 8)) || !layout->alpha.set(alphaMask))
            return false;
        layout->transparent = alphaMask != 0;
        layout->masked32 = bits == 32 && layout->red.mask == 0xff0000u && layout->green.mask == 0xff00u
            && layout->blue.mask == 0xffu && alphaMask == 0xff000000u;
    } else {
        return false;
    }
    // Its rows where its header says, past the header and tables: Qt's reader starts them there too.
    return layout->dataStart >= tables;
}

// The colours premultiplied, an index past them a clear one as the shrinker takes Qt's picture.
QVector<QRgb> premultipliedTable(const QVector<QRgb>& colours)
{
    QVector<QRgb> table(256, 0);
    for (int i = 0; i < colours.size(); ++i)
        table[i] = qPremultiply(colours[i]);
    return table;
}

// A row of a byte a pixel in the colours of table.
void colourIndexes(const uchar* indexes, qint64 width, const QVector<QRgb>& table, QRgb* out)
{
    for (qint64 x = 0; x < width; ++x)
        out[x] = table[indexes[x]];
}

// A run-length coded picture, as Qt's reader decodes it, from the codes on: whole in Qt's form, or
// shrunk to target as its rows are handed on, whichever way they are stored.
QImage runLengthCoded(QIODevice* device, const BmpLayout& layout, const QVector<QRgb>& colours, const QSize& target,
                      const std::atomic<bool>* cancelled)
{
    const int width = int(layout.width);
    const int height = int(qAbs(layout.storedHeight));
    const bool topDown = layout.storedHeight < 0;
    if (!device->seek(layout.dataStart))
        return QImage();
    if (!target.isValid()) {
        QImage picture = BmpRuns::cleared(width, height);
        if (picture.isNull())
            return QImage();
        picture.setColorTable(colours);
        BmpRuns runs(&picture, topDown, layout.bits);
        return runs.decode(device, cancelled) == BmpRuns::Decoded ? picture : QImage();
    }
    // Rows come in any order: the bottom one first where they are stored bottom up.
    PassShrinker shrinker(QSize(width, height), target);
    const QVector<QRgb> table = premultipliedTable(colours);
    QVector<QRgb> line(width);
    BmpRuns runs(QSize(width, height), layout.bits, [&](int y, const uchar* pixels) {
        colourIndexes(pixels, width, table, line.data());
        shrinker.addPixels(line.constData(), width, topDown ? y : height - 1 - y, 0, 1);
    });
    return runs.decode(device, cancelled) == BmpRuns::Decoded ? shrinker.result() : QImage();
}

// Qt's reader keeps a picture of one bit of two colours with its darker colour first.
void darkFirst(QImage* picture)
{
    if (qGray(picture->color(0)) >= qGray(picture->color(1)))
        return;
    uchar* bits = picture->bits();
    const qsizetype length = picture->sizeInBytes();
    for (qsizetype i = 0; i < length; ++i)
        bits[i] = uchar(~bits[i]);
    const QRgb first = picture->color(0);
    picture->setColor(0, picture->color(1));
    picture->setColor(1, first);
}

}

bool BmpReader::reads(const QByteArray& head)
{
    BmpLayout layout;
    return layoutOf(head, &layout);
}

qint64 BmpReader::thumbnailBytes(const QByteArray& head, const QSize& target)
{
    BmpLayout layout;
    if (!layoutOf(head, &layout))
        return 0;
    const qint64 width = layout.width;
    const qint64 height = qAbs(layout.storedHeight);
    const qint64 result = qint64(target.width()) * target.height() * 4;
    // A row of pixels and the shrinker's row sums beside a piece of rows; or the sums of every
    // pixel of the result, where each column and row of the picture falls, beside the codes' work.
    if (!layout.runs)
        return result * 2 + width * 8 + BMP_PIECE_BYTES;
    return result * 9 + width * 8 + height * 4 + BmpRuns::workBytes(int(width), int(height), true);
}

QImage BmpReader::read(QIODevice* device, const QSize& judged, const QSize& target,
                       const std::atomic<bool>* cancelled)
{
    if (!device || !device->isReadable() || !device->seek(0))
        return QImage();
    BmpLayout layout;
    if (!layoutOf(device->read(HeadBytes), &layout))
        return QImage();
    const qint64 width = layout.width;
    const qint64 height = qAbs(layout.storedHeight);
    if (width != judged.width() || height != judged.height() || judged.isEmpty())
        return QImage();
    if (target.isValid() && (target.isEmpty() || target.width() > width || target.height() > height))
        return QImage();
    const int bits = layout.bits;
    // Qt's colour table: opaque colours, as many as the header says.
    QVector<QRgb> colours;
    if (layout.colours > 0) {
        QByteArray table(layout.colours * 4, Qt::Uninitialized);
        if (!device->seek(layout.tableStart) || device->read(table.data(), table.size()) != table.size())
            return QImage();
        const uchar* entry = reinterpret_cast<const uchar*>(table.constData());
        for (int i = 0; i < layout.colours; ++i, entry += 4)
            colours.append(qRgb(entry[2], entry[1], entry[0]));
        // A picture of one bit is given two colours at most; the others Qt's reader counts clear.
        for (int i = 2; bits == 1 && i < colours.size(); ++i)
            colours[i] = 0;
    }
    if (layout.runs)
        return runLengthCoded(device, layout, colours, target, cancelled);
    std::unique_ptr<RowShrinker> shrinker;
    if (target.isValid())
        shrinker.reset(new RowShrinker(judged, target));
    // Whole, the picture in Qt's format; shrunk, a row at a time of premultiplied pixels, an
    // index past the table a clear one as the shrinker takes Qt's picture.
    const QImage::Format format = bits == 1 ? QImage::Format_Mono
        : bits <= 8                         ? QImage::Format_Indexed8
        : layout.transparent                ? QImage::Format_ARGB32
                                            : QImage::Format_RGB32;
    QImage picture;
    QVector<QRgb> line;
    QVector<QRgb> premultiplied;
    if (shrinker) {
        line.resize(int(width));
        premultiplied = premultipliedTable(colours);
    } else {
        picture = QImage(judged.width(), judged.height(), format);
        if (picture.isNull())
            return QImage();
        picture.setColorTable(colours);
    }
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    const qint64 rowsAPiece = qMax<qint64>(1, BMP_PIECE_BYTES / rowBytes);
    QByteArray piece(int(rowBytes * rowsAPiece), Qt::Uninitialized);
    const bool bottomUp = layout.storedHeight > 0;
    const int bytesAPixel = bits / 8;
    for (qint64 top = 0; top < height; top += rowsAPiece) {
        if (cancelled && cancelled->load())
            return QImage();
        // Rows top to top + rows - 1 of the picture; stored bottom up, they lie the other way.
        const qint64 rows = qMin(rowsAPiece, height - top);
        const qint64 first = bottomUp ? height - top - rows : top;
        const qint64 length = rowBytes * rows;
        if (!device->seek(layout.dataStart + first * rowBytes) || device->read(piece.data(), length) != length)
            return QImage();
        for (qint64 i = 0; i < rows; ++i) {
            const uchar* in = reinterpret_cast<const uchar*>(piece.constData()) + (bottomUp ? rows - 1 - i : i) * rowBytes;
            if (!shrinker && bits <= 8 && bits != 4) {
                std::memcpy(picture.scanLine(int(top + i)), in, size_t(rowBytes));
                continue;
            }
            QRgb* out = shrinker ? line.data() : reinterpret_cast<QRgb*>(picture.scanLine(int(top + i)));
            if (bits == 1) {
                for (qint64 x = 0; x < width; ++x)
                    out[x] = premultiplied[(in[x >> 3] >> (7 - (x & 7))) & 1];
            } else if (bits == 4 && !shrinker) {
                uchar* indexes = reinterpret_cast<uchar*>(out);
                for (qint64 x = 0; x + 1 < width; x += 2, ++in) {
                    indexes[x] = *in >> 4;
                    indexes[x + 1] = *in & 0x0f;
                }
                if (width & 1)
                    indexes[width - 1] = *in >> 4;
                std::memset(indexes + width, 0, size_t(picture.bytesPerLine() - width));
                continue;
            } else if (bits == 4) {
                for (qint64 x = 0; x + 1 < width; x += 2, ++in) {
                    out[x] = premultiplied[*in >> 4];
                    out[x + 1] = premultiplied[*in & 0x0f];
                }
                if (width & 1)
                    out[width - 1] = premultiplied[*in >> 4];
            } else if (bits == 8) {
                colourIndexes(in, width, premultiplied, out);
            } else if (bits == 24) {
                for (qint64 x = 0; x < width; ++x, in += 3)
                    out[x] = 0xff000000u | uint(in[2]) << 16 | uint(in[1]) << 8 | in[0];
            } else if (layout.plain32) {
                for (qint64 x = 0; x < width; ++x, in += 4)
                    out[x] = 0xff000000u | qFromLittleEndian<quint32>(in);
            } else if (layout.masked32 && shrinker) {
                for (qint64 x = 0; x < width; ++x, in += 4)
                    out[x] = qPremultiply(qFromLittleEndian<quint32>(in));
            } else if (layout.masked32) {
                for (qint64 x = 0; x < width; ++x, in += 4)
                    out[x] = qFromLittleEndian<quint32>(in);
            } else {
                // Copies, which the pixels written cannot be taken to change.
                const Channel red = layout.red;
                const Channel green = layout.green;
                const Channel blue = layout.blue;
                const Channel alpha = layout.alpha;
                const bool transparent = layout.transparent;
                for (qint64 x = 0; x < width; ++x, in += bytesAPixel) {
                    const quint32 pixel = bits == 16 ? qFromLittleEndian<quint16>(in) : qFromLittleEndian<quint32>(in);
                    const quint32 opacity = transparent ? alpha.of(pixel) : 0xff;
                    const QRgb colour = qRgba(int(red.of(pixel)), int(green.of(pixel)), int(blue.of(pixel)), int(opacity));
                    out[x] = shrinker && transparent ? qPremultiply(colour) : colour;
                }
            }
            if (shrinker)
                shrinker->addRow(out);
        }
    }
    if (shrinker)
        return shrinker->result();
    if (bits == 1 && layout.colours == 2)
        darkFirst(&picture);
    return picture;
}
