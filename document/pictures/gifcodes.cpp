#include "document/pictures/gifcodes.h"

namespace {

const int GIF_LARGEST_CODE_BITS = 12;
const int GIF_LARGEST_MINIMUM_BITS = 8;

}

bool GifCodes::validCodeSize(int minimumBits)
{
    return minimumBits >= 1 && minimumBits <= GIF_LARGEST_MINIMUM_BITS;
}

GifCodes::GifCodes(int minimumBits) : minimumBits(minimumBits), clearCode(1 << minimumBits)
{
    Q_ASSERT(validCodeSize(minimumBits));
    clearTable();
}

void GifCodes::clearTable()
{
    width = minimumBits + 1;
    next = clearCode + 2;
    lastLength = 0;
    lastPastTable = false;
}

void GifCodes::run(const char* bytes, int length)
{
    for (int i = 0; i < length && !endSeen; ++i) {
        bits |= quint32(quint8(bytes[i])) << bitCount;
        bitCount += 8;
        while (bitCount >= width && !endSeen) {
            const int value = int(bits & ((1u << width) - 1));
            bits >>= width;
            bitCount -= width;
            code(value);
        }
    }
}

void GifCodes::code(int value)
{
    if (value == clearCode) {
        clearTable();
        return;
    }
    if (value == clearCode + 1) {
        endSeen = true;
        return;
    }
    // The first code after a clear draws one pixel and makes no entry, whatever it is.
    if (lastLength == 0) {
        lastLength = 1;
        lastPastTable = value > clearCode;
        ++pixels;
        return;
    }
    // A code past the table draws the last string and its first pixel again, as the entry it
    // makes does.
    const int longer = qMin(lastLength + 1, int(UnknownLength));
    const int length = value < clearCode ? 1 : value < next ? lengths[value] : longer;
    const bool pastTable = value > next;
    pixels += length;
    // A full table is kept as it is until a clear.
    if (next < TableSize) {
        lengths[next] = quint16(lastPastTable ? UnknownLength : longer);
        ++next;
        if (next >= 1 << width && width < GIF_LARGEST_CODE_BITS)
            ++width;
    }
    lastPastTable = pastTable;
    lastLength = length;
}
