#ifndef BMPREADER_H
#define BMPREADER_H

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>

class QIODevice;

// The commonest BMP, 24 bits a pixel stored plainly, read as it streams, a piece of rows at a
// time, from the top row down whichever way it is stored, in the format and pixel values Qt's
// own reader gives (RGB32); with a valid target, shrunk to it as the rows come (RowShrinker),
// holding a piece of rows. Any other BMP is left to Qt's reader. Made for pictures the caller has
// judged already: another size than judged is refused before anything is set aside for the
// picture. Null as well where the file ends before its last row, and as soon as cancelled is set
// (it is asked at every piece).
class BmpReader
{
public:
    // The bytes of a BMP's headers that tell whether it is read here.
    static constexpr int HeadBytes = 34;

    // Whether the BMP that starts with head is one read here.
    static bool reads(const QByteArray& head);
    static QImage read(QIODevice* device, const QSize& judged, const QSize& target,
                       const std::atomic<bool>* cancelled = nullptr);
};

#endif
