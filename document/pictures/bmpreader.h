#ifndef BMPREADER_H
#define BMPREADER_H

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>

class QIODevice;

// A BMP stored plainly (1, 4 or 8 bits of a palette; 16 or 32 bits, plain or by bit masks; 24
// bits) read as it streams, a piece of rows at a time, from the top row down whichever way it is
// stored, in the format, colour table and pixel values Qt's own reader gives; with a valid target,
// shrunk to it as the rows come (RowShrinker), holding a piece of rows and one row of pixels. One
// run-length coded (8 bits in runs of 8, 4 in runs of 4) read as its codes stream, a piece at a
// time, as Qt's reader decodes them (BmpRuns), pixels no code sets 0; shrunk in whatever order its
// rows come (PassShrinker), holding a piece of codes and a few rows. A header of another length
// than 40, 108 or 124 bytes and masks wider than a byte are left to Qt's reader. Made for pictures
// the caller has judged already: another size than judged is refused before anything is set aside
// for the picture. Null as well where the file ends before its last row stored plainly, where run
// data is cut short where Qt's reader gives nothing, where a thumbnail's run goes on past its
// row's end further than the rows held, and as soon as cancelled is set (it is asked at every piece).
class BmpReader
{
public:
    // The most bytes of a BMP's headers that tell whether it is read here.
    static constexpr int HeadBytes = 14 + 124;

    // Whether the BMP that starts with head (HeadBytes, or the whole file where it is shorter)
    // is one read here.
    static bool reads(const QByteArray& head);
    // The most a read at target of the BMP that starts with head holds, its result among it.
    static qint64 thumbnailBytes(const QByteArray& head, const QSize& target);
    static QImage read(QIODevice* device, const QSize& judged, const QSize& target,
                       const std::atomic<bool>* cancelled = nullptr);
};

#endif
