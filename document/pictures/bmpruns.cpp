#include "document/pictures/bmpruns.h"

#include <QIODevice>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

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
      picture(picture), topRow(picture->bits()), topDown(topDown), heldRows(height)
{
}

QImage BmpRuns::cleared(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    const int stride = strideOf(width);
    const size_t bytes = size_t(stride) * size_t(height);
#ifdef Q_OS_UNIX
    // Mapped apart: the allocator may hand back memory freed before, which it clears by writing.
    if (bytes >= MappedBytes) {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return QImage();
        auto* mapping = new std::pair<void*, size_t>(memory, bytes);
        return QImage(static_cast<uchar*>(memory), width, height, stride, QImage::Format_Indexed8,
                      [](void* info) {
                          auto* mapped = static_cast<std::pair<void*, size_t>*>(info);
                          munmap(mapped->first, mapped->second);
                          delete mapped;
                      },
                      mapping);
    }
#endif
    void* memory = std::calloc(bytes, 1);
    if (!memory)
        return QImage();
    return QImage(static_cast<uchar*>(memory), width, height, stride, QImage::Format_Indexed8,
                  [](void* data) { std::free(data); }, memory);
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
        return topRow + qint64(topDown ? y : height - 1 - y) * stride;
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
    // Whether bytes of the codes are at hand, the next piece read where the last is spent; false
    // past their end, and from then on.
    const auto ready = [&]() {
        if (at == end && !over) {
            stopped = cancelled && cancelled->load();
            const qint64 got = stopped ? -1 : device->read(piece.data(), PieceBytes);
            over = got <= 0;
            at = reinterpret_cast<const uchar*>(piece.constData());
            end = over ? at : at + got;
        }
        return at != end;
    };
    // The next byte of the codes; -1 past their end.
    const auto next = [&]() -> int { return ready() ? *at++ : -1; };
    // Qt's reader tracks where the next pixel goes by its row and column, and apart from them
    // by a pointer into the picture, which runs on past a row's end into the rows stored before:
    // the pointer's row and byte in it.
    int y = 0;
    qint64 x = 0;
    int pointerRow = 0;
    qint64 pointerByte = 0;
    // The pixels left before the end of the first row stored, where the pointer stops.
    const auto room = [&]() { return qint64(pointerRow) * stride + width - pointerByte; };
    // count pixels from the pointer on, fill(pixels, i, span) setting those from the i-th of
    // them on, as many as span, within a row: false where a row was handed on.
    const auto put = [&](int count, auto fill) {
        for (int i = 0; i < count;) {
            uchar* pixels = row(pointerRow);
            if (!pixels)
                return false;
            const int span = int(qMin<qint64>(count - i, stride - pointerByte));
            fill(pixels + pointerByte, i, span);
            i += span;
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
                held = put(count, [&](uchar* pixels, int, int span) {
                    while (span > 0) {
                        if (!ready()) {
                            cut = true;
                            return;
                        }
                        const int copied = int(qMin<qint64>(span, end - at));
                        std::memcpy(pixels, at, size_t(copied));
                        at += copied;
                        pixels += copied;
                        span -= copied;
                    }
                });
                if (count & 1)
                    next();
            } else {
                // A byte that cannot be read leaves the last one read (at first the count), but
                // for the lone pixel of an odd run: one of no value, taken as 0.
                int pair = count;
                held = put(count, [&](uchar* pixels, int i, int span) {
                    const int stop = i + span;
                    if (i & 1) {
                        *pixels++ = uchar(pair & 0x0f);
                        ++i;
                    }
                    // Whole pairs, as many as are at hand.
                    while (stop - i >= 2 && ready()) {
                        const int pairs = int(qMin<qint64>((stop - i) / 2, end - at));
                        for (int k = 0; k < pairs; ++k) {
                            pixels[2 * k] = uchar(at[k] >> 4);
                            pixels[2 * k + 1] = uchar(at[k] & 0x0f);
                        }
                        pair = at[pairs - 1];
                        at += pairs;
                        pixels += 2 * pairs;
                        i += 2 * pairs;
                    }
                    for (; i < stop; ++i) {
                        if (i & 1) {
                            *pixels++ = uchar(pair & 0x0f);
                            continue;
                        }
                        const int value = next();
                        if (value >= 0)
                            pair = value;
                        else if (i == count - 1)
                            pair = 0;
                        *pixels++ = uchar(pair >> 4);
                    }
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
            const int pixel = qMax(value, 0);
            held = put(count, [pixel](uchar* pixels, int, int span) { std::memset(pixels, pixel, size_t(span)); });
        } else {
            // A pair that cannot be read is the count's.
            const int pair = value < 0 ? count : value;
            const uchar pixels[2] = {uchar(pair >> 4), uchar(pair & 0x0f)};
            held = put(count, [&pixels](uchar* out, int i, int span) {
                for (int k = 0; k < span; ++k)
                    out[k] = pixels[(i + k) & 1];
            });
        }
        if (!held)
            return outcome(PastHeldRows);
        x += count;
    }
    return outcome(Decoded);
}
