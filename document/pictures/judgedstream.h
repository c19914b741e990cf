#ifndef JUDGEDSTREAM_H
#define JUDGEDSTREAM_H

#include <QByteArray>
#include <QIODevice>

#include <atomic>

class CpuDeadline;

// A judged file handed to an image reader as it streams, without holding it: the reader reads
// the open file itself (the very descriptor that was judged, never the name again), through a
// window of a fixed size, except its first bytes, which come from a copy taken when the stream
// is opened. Judged again through the stream, the header the reader sets its picture aside by
// is then the one judged, whatever is written to the file meanwhile. Reads end at the length
// the file had when the stream was opened, and every read fails once cancelled is set or the
// decode's deadline has passed, so that the reader, ours or Qt's, ends as it would at a broken
// file: a decode that reads as it goes is stopped within a read of either.
class JudgedStream : public QIODevice
{
public:
    static constexpr int HeadBytes = 4096;
    // As large as a buffered file's buffer: a small file's decode touches little fresh memory.
    static constexpr int WindowBytes = 16 * 1024;
    // A read of this much or more goes to the file straight, past the window; a reader that reads
    // a few kilobytes at a time (Qt's GIF reader reads four) is served from the window, as a
    // buffered file would serve it.
    static constexpr int DirectBytes = 16 * 1024;
    // The deadline is asked after this many reads or bytes served since it was last asked.
    static constexpr int CheckReads = 256;
    static constexpr int CheckBytes = 64 * 1024;

    // file stays open, and is read only through this, while the stream lives.
    explicit JudgedStream(QIODevice* file, const std::atomic<bool>* cancelled = nullptr,
                          const CpuDeadline* deadline = nullptr);

    // Reads only; the head is copied here. False where the file cannot be read.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return length; }
    // Whether a read failed because the deadline had passed.
    bool late() const { return lateRead; }

    // For tests: called with the position and the most bytes of each read the stream serves,
    // before it is served.
    static void setReadHook(void (*hook)(qint64 position, qint64 length));

protected:
    qint64 readData(char* data, qint64 most) override;
    // A line at a time, for readers of text, without a call for each byte.
    qint64 readLineData(char* data, qint64 most) override;
    qint64 writeData(const char* data, qint64 count) override;

private:
    // Whether a read of most bytes at at may be served: not cancelled, not past the deadline.
    bool mayRead(qint64 at, qint64 most);
    // Up to most bytes of the stream at at into data; -1 on an error.
    qint64 copied(qint64 at, char* data, qint64 most);
    // Up to count bytes of the file at offset into out; -1 on an error.
    qint64 fromFile(qint64 offset, char* out, qint64 count);

    QIODevice* file;
    const std::atomic<bool>* cancelled;
    const CpuDeadline* deadline;
    bool lateRead = false;
    int readsUnchecked = 0;
    qint64 bytesUnchecked = 0;
    int handle = -1;
    qint64 length = 0;
    QByteArray head;
    QByteArray window;
    qint64 windowStart = 0;
};

#endif
