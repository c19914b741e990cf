#include "document/pngchunkcheck.h"

#include "document/filereadlimits.h"
#include "document/imagelimits.h"

#include <QFile>
#include <QtEndian>

#include <limits>

namespace {

const QByteArray SIGNATURE("\x89PNG\r\n\x1a\n", 8);
const qint64 SIGNATURE_BYTES = 8;
// Length, type and checksum.
const qint64 CHUNK_FRAME_BYTES = 12;
const quint32 MAX_CHUNK_LENGTH = 0x7fffffffu;
const qint64 HEADER_BYTES = 13;

// Byte counts are held below this, so that sums of a few of them never overflow: sides of
// 2^32 - 1 at 64 bits a pixel would take 2^70 bytes of rows.
const qint64 SATURATED = std::numeric_limits<qint64>::max() / 4;

const char* const CLAIMS_TOO_MUCH = "a chunk claims more bytes than the file holds";
const char* const DATA_TOO_LONG = "its image data is longer than its rows can take";

struct Header
{
    quint32 width = 0;
    quint32 height = 0;
    int bitsPerPixel = 0;
    bool interlaced = false;
};

bool readHeader(QIODevice* device, qint64 start, Header* header)
{
    if (!device->seek(start))
        return false;
    const QByteArray bytes = device->read(SIGNATURE_BYTES + 8 + HEADER_BYTES);
    if (bytes.size() != SIGNATURE_BYTES + 8 + HEADER_BYTES || !bytes.startsWith(SIGNATURE)
        || bytes.mid(12, 4) != "IHDR")
        return false;
    const char* data = bytes.constData() + SIGNATURE_BYTES + 8;
    header->width = qFromBigEndian<quint32>(data);
    header->height = qFromBigEndian<quint32>(data + 4);
    const int depth = quint8(data[8]);
    const int colourType = quint8(data[9]);
    const int samples = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : colourType == 6 ? 4 : 0;
    const bool depthKnown = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    header->bitsPerPixel = depthKnown ? samples * depth : 0;
    header->interlaced = data[12] != 0;
    return header->width > 0 && header->height > 0 && header->bitsPerPixel > 0;
}

qint64 rowsBytes(qint64 width, qint64 height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Sides are at most 2^32 - 1 and a pixel at most 64 bits: a row fits, all rows may not.
    const qint64 row = 1 + (width * bitsPerPixel + 7) / 8;
    return row > SATURATED / height ? SATURATED : height * row;
}

// What the filtered rows take before they are compressed, the seven passes of an interlaced picture each with their own.
qint64 rawBytes(const Header& header)
{
    if (!header.interlaced)
        return rowsBytes(header.width, header.height, header.bitsPerPixel);
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& pass : passes) {
        total = qMin(SATURATED, total + rowsBytes((qint64(header.width) - pass[0] + pass[2] - 1) / pass[2],
                                                  (qint64(header.height) - pass[1] + pass[3] - 1) / pass[3],
                                                  header.bitsPerPixel));
    }
    return total;
}

// Deflate stores what it cannot shrink in blocks of five bytes' frame each: an eighth more and
// a few kilobytes cover every encoder; what is longer is data past the last row.
qint64 compressedBound(qint64 raw)
{
    return raw + raw / 8 + 4096;
}

}

bool PngChunkCheck::header(QIODevice* device, qint64 start, QSize* size, int* bitsPerPixel, bool* interlaced)
{
    Header read;
    if (!readHeader(device, start, &read))
        return false;
    *size = QSize(int(qMin<quint32>(read.width, INT_MAX)), int(qMin<quint32>(read.height, INT_MAX)));
    if (bitsPerPixel)
        *bitsPerPixel = read.bitsPerPixel;
    if (interlaced)
        *interlaced = read.interlaced;
    return true;
}

bool PngChunkCheck::lengthsFit(QIODevice* device, qint64 start, qint64 length, QString* why)
{
    if (!device->seek(start) || device->read(SIGNATURE_BYTES) != SIGNATURE)
        return true;
    Header header;
    const bool headerRead = readHeader(device, start, &header);
    const qint64 end = start + qMin(length, device->size() - start);
    qint64 imageData = 0;
    qint64 at = start + SIGNATURE_BYTES;
    while (at + 8 <= end) {
        if (!device->seek(at))
            break;
        const QByteArray frame = device->read(8);
        if (frame.size() != 8)
            break;
        const quint32 chunkLength = qFromBigEndian<quint32>(frame.constData());
        const QByteArray type = frame.mid(4);
        if (chunkLength > MAX_CHUNK_LENGTH) {
            *why = QLatin1String(CLAIMS_TOO_MUCH);
            return false;
        }
        const bool cutShort = qint64(chunkLength) + CHUNK_FRAME_BYTES > end - at;
        if (cutShort && type != "IDAT") {
            *why = QLatin1String(CLAIMS_TOO_MUCH);
            return false;
        }
        if (type == "IDAT")
            imageData += cutShort ? end - at - 8 : chunkLength;
        if (cutShort || type == "IEND")
            break;
        at += CHUNK_FRAME_BYTES + chunkLength;
    }
    if (headerRead && imageData > compressedBound(rawBytes(header))) {
        *why = QLatin1String(DATA_TOO_LONG);
        return false;
    }
    return true;
}

bool PngChunkCheck::lengthsFit(const QString& path, bool report)
{
    if (FileReadLimits::check(path, ImageLimits::MaxFileBytes) != FileReadLimits::Allowed)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QString why;
    if (lengthsFit(&file, 0, file.size(), &why))
        return true;
    if (report)
        qWarning("Image refused, %s: %s", qUtf8Printable(why), qUtf8Printable(path));
    return false;
}
