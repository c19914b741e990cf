#include "document/pictures/bmpruns.h"

#include <QIODevice>
#include <QImage>

#include <cstring>

namespace {

// Qt keeps a picture of a byte a pixel in rows of whole words.
int strideOf(int width)
{
    return (width + 3) & ~3;
}

int heldRowsOf(int width, int height)
{
    return qMin(height, qMax(2, BmpRuns::HeldBytes / strideOf(width)));
}

}

BmpRuns::BmpRuns(QImage* picture, bool topDown, int bits)
    : width(picture->width()), height(picture->height()), bits(bits), stride(picture->bytesPerLine()),
      picture(picture), topDown(topDown), heldRows(height)
{
    picture->fill(0);
}

BmpRuns::BmpRuns(const QSize& size, int bits, std::function<void(int y, const uchar* pixels)> done)
    : width(size.width()), height(size.height()), bits(bits), stride(strideOf(size.width())), done(std::move(done)),
      heldRows(heldRowsOf(size.width(), size.height()))
{
    held.fill('\0', heldRows * stride);
}

qint64 BmpRuns::workBytes(int width, int height, bool handedOn)
{
    return PieceBytes + (handedOn ? qint64(heldRowsOf(width, height)) * strideOf(width) : 0);
}

uchar* BmpRuns::row(int y)
{
    if (picture)
        return picture->scanLine(topDown ? y : height - 1 - y);
    if (y <= top - heldRows)
        return nullptr;
    return reinterpret_cast<uchar*>(held.data()) + qint64(y % heldRows) * stride;
}

void BmpRuns::reach(int y)
{
    if (picture)
        return;
    // Each row taken in hands on the one that held its place, then starts clear.
    for (int next = top + 1; next <= y; ++next) {
        // Rows no code reached may be a whole picture's: a cancel is seen on the way.
        if (next % 256 == 0 && cancel && cancel->load()) {
            cancelledOnTheWay = true;
            return;
        }
        uchar* place = reinterpret_cast<uchar*>(held.data()) + qint64(next % heldRows) * stride;
        if (next >= heldRows)
            done(next - heldRows, place);
        std::memset(place, 0, size_t(stride));
        top = next;
    }
}

BmpRuns::Outcome BmpRuns::ended(Outcome outcome)
{
    if (outcome != Decoded || picture)
        return outcome;
    reach(height - 1);
    if (cancelledOnTheWay)
        return Cancelled;
    for (int y = qMax(0, height - heldRows); y < height; ++y)
        done(y, row(y));
    return outcome;
}

BmpRuns::Outcome BmpRuns::decode(QIODevice* device, const std::atomic<bool>* cancelled)
{
    cancel = cancelled;
    QByteArray piece(PieceBytes, Qt::Uninitialized);
    const uchar* at = nullptr;
    const uchar* end = nullptr;
    bool over = false;
    bool stopped = false;
    // The next byte of the codes; -1 past their end, and from then on.
    const auto next = [&]() -> int {
        if (at == end && !over) {
            stopped = cancelled && cancelled->load();
            const qint64 got = stopped ? -1 : device->read(piece.data(), PieceBytes);
            over = got <= 0;
            at = reinterpret_cast<const uchar*>(piece.constData());
            end = over ? at : at + got;
        }
        return at == end ? -1 : *at++;
    };
    // Qt's reader tracks where the next pixel goes by its row and column, and apart from them
    // by a pointer into the picture, which runs on past a row's end into the rows stored before:
    // the pointer's row and byte in it.
    int y = 0;
    qint64 x = 0;
    int pointerRow = 0;
    qint64 pointerByte = 0;
    // The pixels left before the end of the first row stored, where the pointer stops.
    const auto room = [&]() { return qint64(pointerRow) * stride + width - pointerByte; };
    // count pixels of value(i), i from 0 on, from the pointer on: false where a row was handed on.
    const auto put = [&](int count, auto value) {
        for (int i = 0; i < count;) {
            uchar* pixels = row(pointerRow);
            if (!pixels)
                return false;
            const int span = int(qMin<qint64>(count - i, stride - pointerByte));
            for (int k = 0; k < span; ++k, ++i)
                pixels[pointerByte + k] = uchar(value(i));
            pointerByte += span;
            if (pointerByte == stride && pointerRow > 0) {
                --pointerRow;
                pointerByte = 0;
            }
        }
        return true;
    };
    const auto outcome = [&](Outcome reached) { return ended(stopped ? Cancelled : reached); };
    while (y < height) {
        const int first = next();
        if (first < 0)
            break;
        if (first == 0) {
            const int code = next();
            // The end, or codes that end.
            if (code < 0 || code == 1)
                break;
            if (code == 0 || code == 2) {
                if (code == 0) {
                    x = 0;
                    ++y;
                } else {
                    const int right = next();
                    const int up = next();
                    if (right < 0 || up < 0)
                        break;
                    x = qMin<qint64>(x + right, width - 1);
                    y = qMin(y + up, height - 1);
                }
                if (y >= height)
                    break;
                pointerRow = y;
                pointerByte = x;
                reach(y);
                continue;
            }
            // A literal run, as far as the pointer may go; its bytes read as far as that too.
            const int count = int(qMin<qint64>(code, room()));
            bool cut = false;
            bool held = true;
            if (bits == 8) {
                held = put(count, [&](int) {
                    const int value = next();
                    cut = cut || value < 0;
                    return value;
                });
                if (count & 1)
                    next();
            } else {
                // A byte that cannot be read leaves the last one read (at first the count), but
                // for the lone pixel of an odd run: one of no value, taken as 0.
                int pair = count;
                held = put(count, [&](int i) {
                    if (i & 1)
                        return pair & 0x0f;
                    const int value = next();
                    if (value >= 0)
                        pair = value;
                    else if (i == count - 1)
                        pair = 0;
                    return pair >> 4;
                });
                if ((((count & 3) + 1) & 2) == 2)
                    next();
            }
            if (cut)
                return outcome(CutShort);
            if (!held)
                return outcome(PastHeldRows);
            x += count;
            continue;
        }
        const int count = int(qMin<qint64>(first, room()));
        const int value = next();
        bool held = true;
        if (bits == 8) {
            // A value that cannot be read has none: taken as 0.
            held = put(count, [value](int) { return qMax(value, 0); });
        } else {
            // A pair that cannot be read is the count's.
            const int pair = value < 0 ? count : value;
            held = put(count, [pair](int i) { return i & 1 ? pair & 0x0f : pair >> 4; });
        }
        if (!held)
            return outcome(PastHeldRows);
        x += count;
    }
    return outcome(Decoded);
}
