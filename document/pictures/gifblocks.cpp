#include "document/pictures/gifblocks.h"

#include <QtEndian>

#include "document/pictures/filewindow.h"
#include "document/pictures/gifcodes.h"

namespace {

// Signature, screen width and height, flags, background and aspect.
const qint64 GIF_SCREEN_BYTES = 13;
// Separator, left, top, width, height and flags.
const int GIF_DESCRIPTOR_BYTES = 10;
const int GIF_EXTENSION = 0x21;
const int GIF_IMAGE = 0x2c;
const int GIF_CONTROL = 0xf9;
// The disposal that restores what lay under the frame.
const int GIF_RESTORE_PREVIOUS = 3;
// The reader tells a screen's side as it is unless it is over ten times the first frame's
// side and this.
const int GIF_TOLD_SIDE = 200;

// The side of the screen the reader tells, for the first frame at offset of length frame.
int toldSide(int screen, int offset, int frame)
{
    return screen / 10 > qMax(frame, GIF_TOLD_SIDE) ? offset + frame : screen;
}

qint64 gifColourTableBytes(int flags)
{
    return flags & 0x80 ? 3 * (qint64(2) << (flags & 7)) : 0;
}

}

bool GifBlocks::walk(FileWindow& file, bool whole, Screen* screen, QString* why, qint64 mostCodeBytes)
{
    char head[GIF_SCREEN_BYTES];
    if (!file.read(0, head, GIF_SCREEN_BYTES))
        return false;
    int width = qFromLittleEndian<quint16>(head + 6);
    int height = qFromLittleEndian<quint16>(head + 8);
    QSize told;
    qint64 at = GIF_SCREEN_BYTES + gifColourTableBytes(quint8(head[10]));
    const int steps = whole ? MaxSteps : HeaderSteps;
    int step = 0;
    int frames = 0;
    int disposal = 0;
    qint64 kept = 0;
    qint64 codeBytes = 0;
    // Past the screen's sub-blocks: false at the end of the file or of the steps.
    const auto skipSubBlocks = [&]() {
        for (;;) {
            const int length = file.byteAt(at);
            if (length < 0 || ++step > steps)
                return false;
            at += 1 + length;
            if (length == 0)
                return true;
        }
    };
    while (++step <= steps) {
        const int kind = file.byteAt(at);
        if (kind == GIF_EXTENSION) {
            const int label = file.byteAt(at + 1);
            at += 2;
            if (label == GIF_CONTROL && file.byteAt(at) == 4) {
                const int flags = file.byteAt(at + 1);
                disposal = flags < 0 ? 0 : (flags >> 2) & 7;
            }
            if (!skipSubBlocks())
                break;
            continue;
        }
        if (kind != GIF_IMAGE)
            break;
        char descriptor[GIF_DESCRIPTOR_BYTES];
        if (!file.read(at, descriptor, GIF_DESCRIPTOR_BYTES))
            break;
        const int left = qFromLittleEndian<quint16>(descriptor + 1);
        const int top = qFromLittleEndian<quint16>(descriptor + 3);
        const int frameWidth = qFromLittleEndian<quint16>(descriptor + 5);
        const int frameHeight = qFromLittleEndian<quint16>(descriptor + 7);
        if (++frames > MaxFrames) {
            *why = QStringLiteral("it has more than %1 frames").arg(MaxFrames);
            return false;
        }
        // A side the screen leaves at zero reaches to the first frame's far edge.
        if (frames == 1) {
            if (width == 0)
                width = left + frameWidth;
            if (height == 0)
                height = top + frameHeight;
            told = QSize(toldSide(width, left, frameWidth), toldSide(height, top, frameHeight));
        }
        // The decoder clips the frame to the screen.
        const int drawnWidth = qMin(frameWidth, width);
        const int drawnHeight = qMin(frameHeight, height);
        const qint64 framePixels = qint64(drawnWidth) * drawnHeight;
        if (disposal == GIF_RESTORE_PREVIOUS)
            kept = qMax(kept, framePixels);
        disposal = 0;
        if (!whole)
            break;
        // The colour table, the code size, then the image data.
        at += GIF_DESCRIPTOR_BYTES + gifColourTableBytes(quint8(descriptor[9]));
        const int codeSize = file.byteAt(at++);
        if (codeSize < 0)
            break;
        if (!GifCodes::validCodeSize(codeSize)) {
            *why = QStringLiteral("a frame's codes start at a size of %1 bits").arg(codeSize);
            return false;
        }
        // The decoder leaves what a last code draws past the frame's end: a frame may draw
        // as many more pixels as one code can, not more.
        const qint64 drawable = framePixels + GifCodes::TableSize;
        GifCodes codes(codeSize);
        int length = 0;
        while ((length = file.byteAt(at)) > 0 && ++step <= steps) {
            if (!codes.ended()) {
                codeBytes += length;
                if (codeBytes > mostCodeBytes) {
                    *why = mostCodeBytes >= 1 << 20
                        ? QStringLiteral("its frames hold more than %1 MB of codes").arg(mostCodeBytes >> 20)
                        : QStringLiteral("its frames hold more than %1 bytes of codes").arg(mostCodeBytes);
                    return false;
                }
                char block[255];
                if (file.read(at + 1, block, length)) {
                    codes.run(block, length);
                } else {
                    // Cut short: what there is of it.
                    const QByteArray part = file.bytes(at + 1, length);
                    codes.run(part.constData(), part.size());
                }
                if (codes.drawn() > drawable) {
                    *why = QStringLiteral("a frame's codes draw more pixels than its %1 x %2")
                               .arg(drawnWidth)
                               .arg(drawnHeight);
                    return false;
                }
            }
            at += 1 + length;
        }
        if (length != 0)
            break;
        ++at;
    }
    if (step > steps) {
        if (whole) {
            *why = QStringLiteral("it has more than %1 blocks").arg(MaxSteps);
            return false;
        }
        // The first frame lies far in: a screen that gives its size is taken as kept whole.
        if (frames == 0 && width > 0 && height > 0) {
            frames = 1;
            kept = qint64(width) * height;
            told = QSize(width, height);
        }
    }
    if (frames == 0 || width == 0 || height == 0)
        return false;
    screen->size = QSize(width, height);
    screen->told = told;
    screen->keptPixels = kept;
    return true;
}
