#include "document/pictures/gifcodes.h"

#include <QtEndian>

#include <cstring>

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
    // A code below the clear code draws its one pixel; the clear and end codes, which draw none
    // and make no entry, hold none, which sends them off the common path.
    for (int value = 0; value < clearCode; ++value)
        lengths[value] = 1;
    lengths[clearCode] = 0;
    lengths[clearCode + 1] = 0;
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
    const uchar* from = reinterpret_cast<const uchar*>(bytes);
    while (length > 0 && !endSeen) {
        const int part = qMin(length, int(PieceBytes));
        runPiece(from, part);
        from += part;
        length -= part;
    }
}

void GifCodes::runPiece(const uchar* from, int length)
{
    // The bytes left over from the last piece, then these, then zeros: each code is read with
    // one load of four bytes, none of which lies past the buffer.
    uchar buffer[CarriedBytes + PieceBytes + 4];
    std::memcpy(buffer, carried, size_t(carriedCount));
    std::memcpy(buffer + carriedCount, from, size_t(length));
    std::memset(buffer + carriedCount + length, 0, 4);
    const int bufferBits = (carriedCount + length) * 8;
    int position = carriedBit;
    // The state is run in locals, which the stores to the table cannot touch.
    int codeWidth = width;
    quint32 mask = (1u << codeWidth) - 1;
    int entry = next;
    int last = lastLength;
    bool lastPast = lastPastTable;
    qint64 drawnPixels = pixels;
    bool ended = false;
    // The length of the entry the next code makes.
    int made = lastPast ? int(UnknownLength) : qMin(last + 1, int(UnknownLength));
    // Codes below this name an entry of the table and make the next one: neither the first
    // code after a clear nor a full table. The rest, the clear and end codes among those below,
    // go the long way.
    const auto commonBelow = [&]() { return last != 0 && entry < TableSize ? entry : 0; };
    int common = commonBelow();
    while (!ended && position + codeWidth <= bufferBits) {
        const int value = int((qFromLittleEndian<quint32>(buffer + (position >> 3)) >> (position & 7)) & mask);
        position += codeWidth;
        if (value < common) {
            const int drawn = lengths[value];
            if (drawn != 0) {
                drawnPixels += drawn;
                lengths[entry] = quint16(made);
                made = qMin(drawn + 1, int(UnknownLength));
                last = drawn;
                lastPast = false;
                common = ++entry;
                if (entry > int(mask)) {
                    if (codeWidth < GIF_LARGEST_CODE_BITS) {
                        ++codeWidth;
                        mask = (1u << codeWidth) - 1;
                    }
                    common = commonBelow();
                }
                continue;
            }
        }
        if (value == clearCode) {
            codeWidth = minimumBits + 1;
            mask = (1u << codeWidth) - 1;
            entry = clearCode + 2;
            last = 0;
            lastPast = false;
        } else if (value == clearCode + 1) {
            ended = true;
        } else if (last == 0) {
            // The first code after a clear draws one pixel and makes no entry, whatever it is.
            last = 1;
            lastPast = value > clearCode;
            ++drawnPixels;
        } else {
            // A code past the table draws the last string and its first pixel again, as the entry
            // it makes does.
            const int longer = qMin(last + 1, int(UnknownLength));
            const int drawn = value < entry ? lengths[value] : longer;
            const bool pastTable = value > entry;
            drawnPixels += drawn;
            // A full table is kept as it is until a clear.
            if (entry < TableSize) {
                lengths[entry] = quint16(lastPast ? UnknownLength : longer);
                ++entry;
                if (entry > int(mask) && codeWidth < GIF_LARGEST_CODE_BITS) {
                    ++codeWidth;
                    mask = (1u << codeWidth) - 1;
                }
            }
            lastPast = pastTable;
            last = drawn;
        }
        made = lastPast ? int(UnknownLength) : qMin(last + 1, int(UnknownLength));
        common = commonBelow();
    }
    // What is left is less than a code: two bytes at most.
    carriedCount = bufferBits / 8 - position / 8;
    std::memcpy(carried, buffer + position / 8, size_t(carriedCount));
    carriedBit = position % 8;
    width = codeWidth;
    next = entry;
    lastLength = last;
    lastPastTable = lastPast;
    pixels = drawnPixels;
    endSeen = ended;
}
