#ifndef GIFCODES_H
#define GIFCODES_H

#include <QtGlobal>

// A GIF frame's LZW code stream run without making pixels: only the length
// of each table entry's string is kept, so the pixels the codes draw are
// counted as a decoder draws them, clear and end codes, code widths growing
// to twelve bits, a full table kept until the next clear and a code that
// names the entry it makes included. Lengths are counted high where a
// malformed stream leaves them open.
class GifCodes
{
public:
    // The most entries a table holds, and so the longest string of a well-made stream.
    static constexpr int TableSize = 4096;
    // What a string is taken to draw when its length is not known: a code past the table
    // leaves the decoder linking the next entry to the entry that code names, whatever that
    // entry comes to hold later. A walk of the links visits no entry twice without failing.
    static constexpr int UnknownLength = 2 * TableSize;

    // Whether a frame may start its codes at minimumBits: one to eight.
    static bool validCodeSize(int minimumBits);

    explicit GifCodes(int minimumBits);

    // Runs the codes in length bytes, which follow the bytes run before.
    void run(const char* bytes, int length);
    // Whether the end code has come: the codes after it draw nothing.
    bool ended() const { return endSeen; }
    // The pixels drawn so far.
    qint64 drawn() const { return pixels; }

private:
    static constexpr int PieceBytes = 256;
    static constexpr int CarriedBytes = 2;

    void runPiece(const uchar* from, int length);
    void clearTable();

    const int minimumBits;
    const int clearCode;
    int width = 0;
    int next = 0;
    // The length of the string the last code drew; 0 when there was none since a clear.
    int lastLength = 0;
    // Whether the last code named no entry: the next entry's length is then unknown.
    bool lastPastTable = false;
    // The bytes of a code not yet whole, from the bit at carriedBit of the first.
    uchar carried[CarriedBytes] = {};
    int carriedCount = 0;
    int carriedBit = 0;
    bool endSeen = false;
    qint64 pixels = 0;
    quint16 lengths[TableSize];
};

#endif
