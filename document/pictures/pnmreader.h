#ifndef PNMREADER_H
#define PNMREADER_H

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>

class QIODevice;

// A PBM, PGM or PPM picture, plain or raw, read as it streams from the file in pieces of a fixed
// size: nothing is held but the picture and a row. Every file the formats allow is read: a
// plain PBM's digits with or without white space between them, comments among the values,
// samples of up to sixteen bits. The picture comes in the format, colour table and pixel values
// Qt's own reader gives where that reads the file (Mono from white, Grayscale8, RGB32); a
// sample past the largest value the file names counts as that value. Made for pictures the
// caller has judged already (ImageLimits): a file of another format than format ("pbm", "pgm"
// or "ppm") or another size than judged is refused before anything is set aside for its
// picture. Null as well where the file is damaged or ends before its last value, and as soon
// as cancelled is set (it is asked at every row). With a valid target, the picture shrunk to
// target as its rows come (RowShrinker), holding a row of it; null where target is larger.
class PnmReader
{
public:
    static QImage read(QIODevice* device, const QByteArray& format, const QSize& judged,
                       const std::atomic<bool>* cancelled = nullptr, const QSize& target = QSize());
};

#endif
