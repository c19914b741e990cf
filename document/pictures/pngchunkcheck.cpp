#include "document/pictures/pngchunkcheck.h"

#include "document/filereadlimits.h"
#include "document/pictures/filewindow.h"
#include "document/pictures/imagelimits.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";
const qint64 PNG_SIGNATURE_BYTES = 8;
// Length, type and checksum.
const qint64 PNG_CHUNK_FRAME_BYTES = 12;
const quint32 PNG_MAX_CHUNK_LENGTH = 0x7fffffffu;
const int PNG_HEADER_BYTES = 13;
// Deflate's best: 258 bytes for each two bits.
const qint64 DEFLATE_MOST_INFLATION = 1032;
// A keyword of at most 79 bytes, its end, then whether the text is compressed.
const int PNG_TEXT_KEYWORD_BYTES = 81;

// Byte counts are held below this, so that sums of a few of them never overflow: sides of
// 2^32 - 1 at 64 bits a pixel would take 2^70 bytes of rows.
const qint64 PNG_SATURATED = std::numeric_limits<qint64>::max() / 4;

const char* const PNG_CLAIMS_TOO_MUCH = "a chunk claims more bytes than the file holds";
const char* const PNG_DATA_TOO_LONG = "its image data is longer than its rows can take";
const char* const PNG_DATA_TOO_SHORT = "its image data is shorter than its rows need";

qint64 pngRowsBytes(qint64 width, qint64 height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Sides are at most 2^32 - 1 and a pixel at most 64 bits: a row fits, all rows may not.
    const qint64 row = 1 + (width * bitsPerPixel + 7) / 8;
    return row > PNG_SATURATED / height ? PNG_SATURATED : height * row;
}

// What the filtered rows take before they are compressed, the seven passes of an interlaced
// picture each with their own.
qint64 pngRawBytes(const PngChunkCheck::Header& header)
{
    if (!header.interlaced)
        return pngRowsBytes(header.width, header.height, header.bitsPerPixel);
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto& pass : passes) {
        total = qMin(PNG_SATURATED, total + pngRowsBytes((qint64(header.width) - pass[0] + pass[2] - 1) / pass[2],
                                                  (qint64(header.height) - pass[1] + pass[3] - 1) / pass[3],
                                                  header.bitsPerPixel));
    }
    return total;
}

// Deflate stores what it cannot shrink in blocks of five bytes' frame each: an eighth more and
// a few kilobytes cover every encoder; what is longer is data past the last row.
qint64 pngCompressedBound(qint64 raw)
{
    return raw + raw / 8 + 4096;
}

qint64 pngInflatedAtMost(qint64 packed)
{
    return qMin(packed * DEFLATE_MOST_INFLATION, PngChunkCheck::MaxInflatedChunkBytes);
}

bool isChunkType(const char* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// What a text or profile chunk of length bytes at body may take once the decoder has read it.
qint64 chunkTextBytes(FileWindow& file, const char* type, qint64 body, qint64 length)
{
    if (isChunkType(type, "tEXt"))
        return length;
    if (isChunkType(type, "zTXt") || isChunkType(type, "iCCP"))
        return pngInflatedAtMost(length);
    if (!isChunkType(type, "iTXt"))
        return 0;
    const QByteArray keyword = file.bytes(body, int(qMin<qint64>(length, PNG_TEXT_KEYWORD_BYTES)));
    const int end = keyword.indexOf('\0');
    const bool compressed = end < 0 || end + 1 >= keyword.size() || keyword.at(end + 1) != 0;
    return compressed ? pngInflatedAtMost(length) : length;
}

}

bool PngChunkCheck::header(FileWindow& file, qint64 start, Header* header)
{
    char bytes[PNG_SIGNATURE_BYTES + 8 + PNG_HEADER_BYTES];
    if (!file.read(start, bytes, sizeof bytes) || std::memcmp(bytes, PNG_SIGNATURE, PNG_SIGNATURE_BYTES) != 0
        || !isChunkType(bytes + 12, "IHDR"))
        return false;
    const char* data = bytes + PNG_SIGNATURE_BYTES + 8;
    header->width = qFromBigEndian<quint32>(data);
    header->height = qFromBigEndian<quint32>(data + 4);
    header->depth = quint8(data[8]);
    header->colourType = quint8(data[9]);
    const int samples = header->colourType == 0 || header->colourType == 3 ? 1
        : header->colourType == 4                                          ? 2
        : header->colourType == 2                                          ? 3
        : header->colourType == 6                                          ? 4
                                                                           : 0;
    const int depth = header->depth;
    const bool depthKnown = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    header->bitsPerPixel = depthKnown ? samples * depth : 0;
    header->interlaced = data[12] != 0;
    return header->width > 0 && header->height > 0 && header->bitsPerPixel > 0;
}

bool PngChunkCheck::walk(FileWindow& file, qint64 start, qint64 length, qint64 reach, Tally* tally, QString* why)
{
    char signature[PNG_SIGNATURE_BYTES];
    if (!file.read(start, signature, PNG_SIGNATURE_BYTES)
        || std::memcmp(signature, PNG_SIGNATURE, PNG_SIGNATURE_BYTES) != 0)
        return true;
    Header head;
    const bool headerRead = header(file, start, &head);
    const qint64 end = start + qMin(length, file.size() - start);
    const qint64 last = start + qMin(reach, end - start);
    qint64 imageData = 0;
    // Whether the walk met the picture's end chunk.
    bool ended = false;
    qint64 at = start + PNG_SIGNATURE_BYTES;
    char frame[8];
    while (at + 8 <= end && at < last && file.read(at, frame, 8)) {
        const quint32 chunkLength = qFromBigEndian<quint32>(frame);
        const char* type = frame + 4;
        const bool data = isChunkType(type, "IDAT");
        if (chunkLength > PNG_MAX_CHUNK_LENGTH) {
            *why = QLatin1String(PNG_CLAIMS_TOO_MUCH);
            return false;
        }
        const bool cutShort = qint64(chunkLength) + PNG_CHUNK_FRAME_BYTES > end - at;
        if (cutShort && !data) {
            *why = QLatin1String(PNG_CLAIMS_TOO_MUCH);
            return false;
        }
        if (++tally->chunks > MaxChunks) {
            *why = QStringLiteral("it has more than %1 chunks").arg(MaxChunks);
            return false;
        }
        if (data) {
            imageData += cutShort ? end - at - 8 : chunkLength;
            tally->imageDataBytes += cutShort ? end - at - 8 : chunkLength;
        }
        if (isChunkType(type, "tRNS"))
            tally->keyed = true;
        if (cutShort || isChunkType(type, "IEND")) {
            ended = !cutShort;
            break;
        }
        if (!data && !isChunkType(type, "IHDR") && !isChunkType(type, "PLTE")) {
            tally->ancillaryBytes += chunkLength;
            tally->textBytes += chunkTextBytes(file, type, at + 8, chunkLength);
            if (tally->ancillaryBytes > MaxAncillaryBytes) {
                *why = QStringLiteral("its chunks beside the picture take more than %1 MB")
                           .arg(MaxAncillaryBytes >> 20);
                return false;
            }
        }
        at += PNG_CHUNK_FRAME_BYTES + chunkLength;
    }
    tally->ended = ended;
    if (headerRead && imageData > pngCompressedBound(pngRawBytes(head))) {
        *why = QLatin1String(PNG_DATA_TOO_LONG);
        return false;
    }
    // A whole picture (one cut short is a picture all the same) within the limits whose data
    // cannot make its rows at deflate's best claims a picture its file does not hold.
    const QSize sides(int(qMin<quint32>(head.width, INT_MAX)), int(qMin<quint32>(head.height, INT_MAX)));
    if (headerRead && ended && ImageLimits::sizeAllowed(sides)
        && imageData < pngRawBytes(head) / DEFLATE_MOST_INFLATION) {
        *why = QLatin1String(PNG_DATA_TOO_SHORT);
        return false;
    }
    return true;
}

bool PngChunkCheck::rowsWithinReach(FileWindow& file, qint64 start, qint64 length, QString* why)
{
    Header head;
    char tail[8];
    const qint64 end = start + qBound<qint64>(0, length, file.size() - start);
    if (!header(file, start, &head) || (file.read(end - 8, tail, 8) && isChunkType(tail, "IEND")))
        return true;
    Tally tally;
    if (!walk(file, start, end - start, end - start, &tally, why))
        return false;
    if (!tally.ended && tally.imageDataBytes < pngRawBytes(head) / DEFLATE_MOST_INFLATION) {
        *why = QLatin1String(PNG_DATA_TOO_SHORT);
        return false;
    }
    return true;
}

bool PngChunkCheck::lengthsFit(const QString& path, bool report)
{
    // A file the gate refuses is not this check's to refuse.
    QFile file(path);
    if (!FileReadLimits::open(&file, QString(), ImageLimits::MaxFileBytes, QIODevice::ReadOnly | QIODevice::Unbuffered)
             .isEmpty())
        return true;
    FileWindow window(&file);
    Tally tally;
    QString why;
    if (walk(window, 0, window.size(), window.size(), &tally, &why))
        return true;
    if (report)
        qWarning("Image refused, %s: %s", qUtf8Printable(why), qUtf8Printable(path));
    return false;
}
