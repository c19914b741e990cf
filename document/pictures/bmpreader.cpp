#include "document/pictures/bmpreader.h"

#include <QIODevice>
#include <QtEndian>

#include <memory>

#include "document/pictures/rowshrinker.h"

namespace {

const int BMP_FILE_HEADER_BYTES = 14;
// The picture headers whose first fields are those of the 40-byte one.
const quint32 BMP_INFO_BYTES = 40;
const quint32 BMP_MOST_INFO_BYTES = 124;
// Rows are read this much at a time at most.
const qint64 BMP_PIECE_BYTES = 64 * 1024;

struct BmpLayout
{
    qint64 dataStart = 0;
    qint64 width = 0;
    qint64 storedHeight = 0;
};

// The layout of a BMP read here; false for any other.
bool layoutOf(const QByteArray& head, BmpLayout* layout)
{
    if (head.size() < BmpReader::HeadBytes || !head.startsWith("BM"))
        return false;
    const char* bytes = head.constData();
    const quint32 infoBytes = qFromLittleEndian<quint32>(bytes + 14);
    const int bits = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    layout->dataStart = qFromLittleEndian<quint32>(bytes + 10);
    layout->width = qFromLittleEndian<qint32>(bytes + 18);
    layout->storedHeight = qFromLittleEndian<qint32>(bytes + 22);
    // Stored plainly, its rows where its header says, past the header: Qt's reader starts them
    // there too.
    return infoBytes >= BMP_INFO_BYTES && infoBytes <= BMP_MOST_INFO_BYTES && bits == 24 && compression == 0
        && layout->dataStart >= BMP_FILE_HEADER_BYTES + qint64(infoBytes);
}

}

bool BmpReader::reads(const QByteArray& head)
{
    BmpLayout layout;
    return layoutOf(head, &layout);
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
    std::unique_ptr<RowShrinker> shrinker;
    if (target.isValid())
        shrinker.reset(new RowShrinker(judged, target));
    QImage picture(judged.width(), shrinker ? 1 : judged.height(), QImage::Format_RGB32);
    if (picture.isNull())
        return QImage();
    const qint64 rowBytes = (width * 3 + 3) / 4 * 4;
    const qint64 rowsAPiece = qMax<qint64>(1, BMP_PIECE_BYTES / rowBytes);
    QByteArray piece(int(rowBytes * rowsAPiece), Qt::Uninitialized);
    const bool bottomUp = layout.storedHeight > 0;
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
            QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(shrinker ? 0 : int(top + i)));
            for (qint64 x = 0; x < width; ++x, in += 3)
                out[x] = 0xff000000u | uint(in[2]) << 16 | uint(in[1]) << 8 | in[0];
            if (shrinker)
                shrinker->addRow(picture, 0);
        }
    }
    return shrinker ? shrinker->result() : picture;
}
