#ifndef BMPRUNS_H
#define BMPRUNS_H

#include <QByteArray>
#include <QSize>

#include <atomic>
#include <functional>

class QIODevice;
class QImage;

// The pixels of a BMP's run-length coded rows (8 bits a pixel, or 4), an index a byte, decoded as
// their codes stream from a device and as Qt's reader decodes them: runs, literal runs and their
// padding, moves, ends of rows and the end. As Qt's reader, it writes on into the row's padding
// and the rows stored before where a run passes its row's end, never past the end of the first
// row stored; a move past the last column or row stops at it. Pixels no code sets are 0, and so
// are those Qt's reader gives no value where the codes are cut short (the value of a run of 8
// bits, the last pixel of an odd literal run of 4 bits).
class BmpRuns
{
public:
    // How a decode ended.
    enum Outcome {
        // At the end code, the last row's end, or where the codes stop (Qt's reader ends there too).
        Decoded,
        // Cut short in a literal run of 8 bits, where Qt's reader gives nothing.
        CutShort,
        // A run went on into a row already handed on.
        PastHeldRows,
        Cancelled,
    };

    // Bytes read from the device at a time.
    static constexpr int PieceBytes = 64 * 1024;
    // Where rows are handed on, the rows held for runs that go on past their row's end: at
    // least two, more while they take no more than this.
    static constexpr int HeldBytes = 64 * 1024;

    // Decoded into picture, a byte a pixel, its pixels 0 (as cleared() gives it), the rows stored
    // from the bottom up or from the top down.
    BmpRuns(QImage* picture, bool topDown, int bits);
    // Decoded into a few rows, each row of the picture handed to done in the order stored (0 the
    // first) once no code can reach it, a row no code reached as well.
    BmpRuns(const QSize& size, int bits, std::function<void(int y, const uchar* pixels)> done);

    // A picture of width x height pixels of a byte each, all 0, null where there is no memory for
    // it. A large one, from MappedBytes on, is mapped from the system's zero pages, which cost
    // nothing until written, so pixels no code sets are never touched. The memory is not Qt's
    // own: Qt converts such a picture to another depth by a copy.
    static QImage cleared(int width, int height);
    static constexpr size_t MappedBytes = size_t(1) << 20;

    // The most bytes a decode of a picture of width x height holds beside it.
    static qint64 workBytes(int width, int height, bool handedOn);

    // Decodes the codes the device holds from where it stands, read a piece at a time, asking
    // cancelled at each piece; the rows not handed on yet are handed on as it ends.
    Outcome decode(QIODevice* device, const std::atomic<bool>* cancelled);

private:
    // Row y as stored; null where it has been handed on.
    uchar* row(int y);
    // Codes now go to row y or later: rows that no run can reach then are handed on.
    void reach(int y);
    Outcome ended(Outcome outcome);

    int width;
    int height;
    int bits;
    int stride;
    QImage* picture = nullptr;
    // The picture's pixels, its rows from the top down.
    uchar* topRow = nullptr;
    bool topDown = false;
    std::function<void(int, const uchar*)> done;
    QByteArray held;
    int heldRows = 0;
    // The last row reached.
    int top = 0;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelledOnTheWay = false;
};

#endif
