#include "document/pictures/jpegmarkers.h"

#include <QtEndian>

#include "document/pictures/filewindow.h"

namespace {

const int JPEG_MARKER = 0xff;
const int JPEG_START_OF_SCAN = 0xda;
const int JPEG_END_OF_IMAGE = 0xd9;
const int JPEG_COMMENT = 0xfe;
// Frame headers the decoder here reads: sequential, extended, progressive, and the same with
// arithmetic coding.
const int JPEG_BASELINE = 0xc0;
const int JPEG_EXTENDED = 0xc1;
const int JPEG_PROGRESSIVE = 0xc2;
const int JPEG_ARITHMETIC = 0xc9;
const int JPEG_ARITHMETIC_PROGRESSIVE = 0xca;
// What a comment and an application marker cost kept: the decoder's copy and the text made
// of it (measured: a comment takes five times its bytes, an application marker twice).
const int JPEG_COMMENT_COST = 5;
const int JPEG_APPLICATION_COST = 2;
// More fill bytes before a marker than any encoder writes.
const int JPEG_MAX_FILL_BYTES = 4096;
// A block of 64 coefficients of two bytes.
const int JPEG_BLOCK_BYTES = 128;
const int JPEG_MAX_COMPONENTS = 4;

// What the decoder takes, in nanoseconds of one core (measured on libjpeg-turbo, Release): for
// each block a scan walks, coded data or none; for each byte of coded data, which a progressive or
// arithmetic-coded scan decodes bit by bit; for each block turned to pixels, and each block kept
// whole between scans; for each pixel made, grey or converted from colour.
const qint64 JPEG_HUFFMAN_SCAN_BLOCK_NS = 8;
const qint64 JPEG_ARITHMETIC_SCAN_BLOCK_NS = 14;
const qint64 JPEG_SEQUENTIAL_BYTE_NS = 12;
const qint64 JPEG_PROGRESSIVE_BYTE_NS = 150;
const qint64 JPEG_ARITHMETIC_BYTE_NS = 250;
const qint64 JPEG_BLOCK_NS = 150;
const qint64 JPEG_KEPT_BLOCK_NS = 1000;
const qint64 JPEG_GREY_PIXEL_NS = 7;
const qint64 JPEG_COLOUR_PIXEL_NS = 30;

const char* const JPEG_CODING = "it is coded in a way the JPEG decoder does not read";

bool isJpegFrameHeader(int code)
{
    return code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
}

bool jpegStandsAlone(int code)
{
    return code == 0x01 || (code >= 0xd0 && code <= 0xd7);
}

qint64 roundedUpTo(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

struct JpegComponent
{
    int id;
    int horizontal;
    int vertical;
    // Its blocks alone, and as its share of whole units of all components.
    qint64 blocks;
    qint64 unitBlocks;
};

// The milliseconds the decode of frame takes, its scans walking scanBlocks and decoding dataBytes.
qint64 decodeCost(const JpegMarkers::Frame& frame, bool kept, qint64 scanBlocks, qint64 dataBytes)
{
    const qint64 scanBlock = frame.arithmetic ? JPEG_ARITHMETIC_SCAN_BLOCK_NS : JPEG_HUFFMAN_SCAN_BLOCK_NS;
    const qint64 byte = frame.arithmetic ? JPEG_ARITHMETIC_BYTE_NS
        : frame.progressive              ? JPEG_PROGRESSIVE_BYTE_NS
                                         : JPEG_SEQUENTIAL_BYTE_NS;
    const qint64 block = JPEG_BLOCK_NS + (kept ? JPEG_KEPT_BLOCK_NS : 0);
    const qint64 pixel = frame.components == 1 ? JPEG_GREY_PIXEL_NS : JPEG_COLOUR_PIXEL_NS;
    const qint64 pixels = qint64(frame.size.width()) * frame.size.height();
    const qint64 nanoseconds = scanBlocks * scanBlock + dataBytes * byte + frame.blocks * block + pixels * pixel;
    return nanoseconds / 1000000;
}

// The milliseconds the decode of what frame counts so far takes, kept in frame.
void priced(JpegMarkers::Frame* frame, bool kept)
{
    frame->cost = decodeCost(*frame, kept, frame->scanBlocks, frame->dataBytes);
}

}

bool JpegMarkers::walk(FileWindow& file, bool whole, Frame* frame, QString* why)
{
    qint64 at = 2;
    int markers = 0;
    qint64 markerBytes = 0;
    bool framed = false;
    bool coefficientsKept = false;
    JpegComponent components[JPEG_MAX_COMPONENTS] = {};
    for (;;) {
        if (file.byteAt(at) != JPEG_MARKER)
            break;
        int fill = 0;
        while (file.byteAt(at + 1) == JPEG_MARKER && ++fill <= JPEG_MAX_FILL_BYTES)
            ++at;
        const int code = file.byteAt(at + 1);
        if (fill > JPEG_MAX_FILL_BYTES || code < 0 || code == 0 || code == 0xd8 || code == JPEG_END_OF_IMAGE)
            break;
        ++markers;
        if (frame->scans == 0 && markers > MaxHeaderMarkers) {
            *why = QStringLiteral("it has more than %1 markers before its first scan").arg(MaxHeaderMarkers);
            return false;
        }
        if (markers > MaxMarkers) {
            *why = QStringLiteral("it has more than %1 markers").arg(MaxMarkers);
            return false;
        }
        if (jpegStandsAlone(code)) {
            at += 2;
            continue;
        }
        char lengthBytes[2];
        if (!file.read(at + 2, lengthBytes, 2))
            break;
        const int length = qFromBigEndian<quint16>(lengthBytes);
        if (length < 2)
            break;
        const qint64 segment = at + 4;
        const qint64 next = at + 2 + length;
        if (isJpegFrameHeader(code)) {
            // A second frame header is an error to the decoder.
            if (framed)
                break;
            if (code != JPEG_BASELINE && code != JPEG_EXTENDED && code != JPEG_PROGRESSIVE && code != JPEG_ARITHMETIC
                && code != JPEG_ARITHMETIC_PROGRESSIVE) {
                *why = QLatin1String(JPEG_CODING);
                return false;
            }
            char header[6];
            if (length < 8 || !file.read(segment, header, 6))
                break;
            const int precision = quint8(header[0]);
            const int height = qFromBigEndian<quint16>(header + 1);
            const int width = qFromBigEndian<quint16>(header + 3);
            const int count = quint8(header[5]);
            if (width == 0 || count == 0)
                break;
            // Twelve-bit samples, a height given after the first scan, or more components than a picture has.
            if (precision != 8 || height == 0 || count > JPEG_MAX_COMPONENTS) {
                *why = QLatin1String(JPEG_CODING);
                return false;
            }
            const QByteArray list = file.bytes(segment + 6, 3 * count);
            if (list.size() != 3 * count || length < 8 + 3 * count)
                break;
            int mostHorizontal = 1;
            int mostVertical = 1;
            for (int i = 0; i < count; ++i) {
                const int sampling = quint8(list.at(3 * i + 1));
                components[i] = JpegComponent{quint8(list.at(3 * i)), sampling >> 4, sampling & 15, 0, 0};
                if (components[i].horizontal < 1 || components[i].horizontal > 4 || components[i].vertical < 1
                    || components[i].vertical > 4) {
                    *why = QLatin1String(JPEG_CODING);
                    return false;
                }
                mostHorizontal = qMax(mostHorizontal, components[i].horizontal);
                mostVertical = qMax(mostVertical, components[i].vertical);
            }
            framed = true;
            frame->size = QSize(width, height);
            frame->components = count;
            frame->progressive = code == JPEG_PROGRESSIVE || code == JPEG_ARITHMETIC_PROGRESSIVE;
            frame->arithmetic = code == JPEG_ARITHMETIC || code == JPEG_ARITHMETIC_PROGRESSIVE;
            frame->coefficientBytes = 0;
            for (int i = 0; i < count; ++i) {
                const qint64 blocksWide = (qint64(width) * components[i].horizontal + 8 * mostHorizontal - 1)
                    / (8 * mostHorizontal);
                const qint64 blocksHigh = (qint64(height) * components[i].vertical + 8 * mostVertical - 1)
                    / (8 * mostVertical);
                components[i].blocks = blocksWide * blocksHigh;
                components[i].unitBlocks = roundedUpTo(blocksWide, components[i].horizontal)
                    * roundedUpTo(blocksHigh, components[i].vertical);
                frame->coefficientBytes += components[i].unitBlocks * JPEG_BLOCK_BYTES;
                frame->blocks += components[i].unitBlocks;
            }
            // The decoder's sample rows, with context, and the row the reader converts.
            frame->rowBytes = qint64(width) * 8 * mostVertical * count * 3 + qint64(width) * 4;
        } else if (code == JPEG_START_OF_SCAN) {
            if (!framed)
                return false;
            if (++frame->scans > MaxScans) {
                *why = QStringLiteral("it has more than %1 scans").arg(MaxScans);
                return false;
            }
            // Components in scans of their own are kept whole, as a progressive picture's are.
            if (frame->scans == 1)
                coefficientsKept = frame->progressive || file.byteAt(segment) < frame->components;
            // A scan of one component walks its blocks alone; one of more, whole units of them.
            const int inScan = qMax(0, file.byteAt(segment));
            const QByteArray named = file.bytes(segment + 1, 2 * inScan);
            for (int i = 0; i + 1 < named.size(); i += 2) {
                for (int c = 0; c < frame->components; ++c) {
                    if (components[c].id == quint8(named.at(i)))
                        frame->scanBlocks += inScan == 1 ? components[c].blocks : components[c].unitBlocks;
                }
            }
            priced(frame, coefficientsKept);
            if (!whole)
                break;
            // Past the scan's data: a marker is a byte of 0xff followed by anything but a stuffed
            // zero or a restart.
            at = next;
            for (;;) {
                const qint64 found = file.find(at, file.size(), char(JPEG_MARKER));
                const int after = found < 0 ? -1 : file.byteAt(found + 1);
                if (after < 0) {
                    at = file.size();
                    break;
                }
                if (after == 0 || (after >= 0xd0 && after <= 0xd7)) {
                    at = found + 2;
                    continue;
                }
                at = found;
                break;
            }
            frame->dataBytes += qMax<qint64>(0, at - next);
            priced(frame, coefficientsKept);
            continue;
        } else if (code == JPEG_COMMENT || (code >= 0xe0 && code <= 0xef)) {
            markerBytes += length - 2;
            if (markerBytes > MaxMarkerBytes) {
                *why = QStringLiteral("its comments and application markers take more than %1 MB")
                           .arg(MaxMarkerBytes >> 20);
                return false;
            }
            const int cost = code == JPEG_COMMENT ? JPEG_COMMENT_COST : JPEG_APPLICATION_COST;
            frame->markerBytes += qint64(length - 2) * cost;
        }
        at = next;
    }
    if (!framed || frame->scans == 0)
        return false;
    if (!coefficientsKept)
        frame->coefficientBytes = 0;
    return true;
}
