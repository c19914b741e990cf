#ifndef JPEGREADER_H
#define JPEGREADER_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

class CpuDeadline;
class QIODevice;

// A JPEG decoded as it streams from an open file, read a piece of a fixed
// size at a time, that stops as soon as it is cancelled or past its deadline
// (CpuDeadline): both are asked at every row of every scan the decoder
// reads, between the rows it gives, and at every piece. The file is walked
// first (JpegMarkers), keeping none of it: a picture of another size than
// the judged one is refused before anything is set aside for it, and the
// decode stops where it would read more scans, over more blocks, than the
// walk counted.
class JpegReader
{
public:
    // With an invalid target: the whole picture, in the format and pixel
    // values Qt's own JPEG reader gives it (grey as Grayscale8, colour and
    // CMYK as RGB32). With a valid target no larger than the picture: the
    // picture shrunk to target, decoded at the smallest eighth, quarter or
    // half of its size that covers target; from a decode four times the target
    // or more each way shrunk row by row (premultiplied ARGB32), from a
    // smaller one scaled smoothly as Qt's reader scales. Data cut short or damaged decodes as
    // far as it goes, the rest grey, as Qt's reader does. Null, with why
    // given, when the bytes are no JPEG the decoder reads or not of the
    // judged size or past its deadline, or when a read of device fails; null
    // with why empty once cancelled is set. Each time the decoder asks the
    // cancel, steps (when given) is counted up. The JPEG starts device, which
    // is read from its start, and is sought in: walked to its end, then
    // decoded from its start again. The deadline runs from the call on, or
    // is deadline where given (the one a JudgedStream's reads ask).
    static QImage read(QIODevice* device, const QSize& judged, const QSize& target,
                       const std::atomic<bool>* cancelled = nullptr, QString* why = nullptr,
                       std::atomic<int>* steps = nullptr, const CpuDeadline* deadline = nullptr);
    // The same from bytes held in memory.
    static QImage read(const QByteArray& bytes, const QSize& judged, const QSize& target,
                       const std::atomic<bool>* cancelled = nullptr, QString* why = nullptr,
                       std::atomic<int>* steps = nullptr);

    // The piece of the file the decoder is handed at a time.
    static constexpr int PieceBytes = 64 * 1024;
};

#endif
