/*
 * Gives a random-access, read-only view of an open file, its length fixed at opening. Each read
 * first passes mayRead, which looks at the cancel and, now and then, the clock; copied then puts
 * the bytes together from the head, the window or the file, with fromFile doing the reading. The
 * window, the counters and the late flag are shared by all reads without a lock, so reads must not
 * overlap.
 */
#include "document/pictures/judgedstream.h"

#include <QFileDevice>

#include "document/pictures/cpudeadline.h"

#include <atomic>
#include <cstring>

#include <unistd.h>

namespace {

std::atomic<void (*)(qint64, qint64)> readHook{nullptr};

}

JudgedStream::JudgedStream(QIODevice* file, const std::atomic<bool>* cancelled, const CpuDeadline* deadline)
    : file(file), cancelled(cancelled), deadline(deadline)
{
    // The descriptor is taken only here, so a file should be open by now; with handle left at -1,
    // reads go through the device's own seek and read.
    if (QFileDevice* plain = qobject_cast<QFileDevice*>(file))
        handle = plain->handle();
}

bool JudgedStream::open(OpenMode mode)
{
    if ((mode & WriteOnly) || !file->isReadable())
        return false;
    length = file->size();
    head = QByteArray(int(qMin<qint64>(length, HeadBytes)), Qt::Uninitialized);
    window.clear();
    // An empty file passes, with 0 bytes wanted and 0 got; one that shrinks before its head is
    // copied does not.
    if (fromFile(0, head.data(), head.size()) != head.size())
        return false;
    // Every read is this stream's own: no buffer of the device's in front of its window.
    return QIODevice::open(mode | Unbuffered);
}

bool JudgedStream::mayRead(qint64 at, qint64 most)
{
    if (cancelled && cancelled->load())
        return false;
    // The clock is asked after a piece of the file or many small reads (a reader of text may read
    // a byte at a time), well within the deadline's interval.
    if (deadline && (++readsUnchecked >= CheckReads || bytesUnchecked >= CheckBytes)) {
        readsUnchecked = 0;
        bytesUnchecked = 0;
        // Lateness sticks: nothing resets the flag, so later reads fail without asking the clock
        // again.
        lateRead = lateRead || deadline->passed();
    }
    if (lateRead)
        return false;
    // Loaded once, so a hook removed between the test and the call is not called as null.
    if (const auto hook = readHook.load())
        hook(at, qBound<qint64>(0, most, length - at));
    return true;
}

qint64 JudgedStream::readData(char* data, qint64 most)
{
    const qint64 at = pos();
    return mayRead(at, most) ? copied(at, data, most) : -1;
}

qint64 JudgedStream::readLineData(char* data, qint64 most)
{
    // A line is copied a part at a time through the window, up to its end of line.
    const int LINE_PART_BYTES = 256;
    const qint64 at = pos();
    if (!mayRead(at, most))
        return -1;
    qint64 done = 0;
    while (done < most) {
        const qint64 part = copied(at + done, data + done, qMin<qint64>(most - done, LINE_PART_BYTES));
        if (part <= 0)
            return done > 0 ? done : -1;
        // Bytes copied past the end of line are left out of the count, so the next read gives them
        // again: "ab\ncd" returns 3.
        if (const void* end = std::memchr(data + done, '\n', size_t(part)))
            return done + (static_cast<const char*>(end) - (data + done)) + 1;
        done += part;
    }
    return done;
}

// A read of 20000 bytes at 0 takes 4096 from the head; the 15904 left are fewer than DirectBytes,
// so the window is filled from 4096 and serves them.
qint64 JudgedStream::copied(qint64 at, char* data, qint64 most)
{
    qint64 count = qBound<qint64>(0, most, length - at);
    qint64 done = 0;
    if (at < head.size()) {
        done = qMin<qint64>(count, head.size() - at);
        std::memcpy(data, head.constData() + at, size_t(done));
    }
    while (done < count) {
        const qint64 offset = at + done;
        const qint64 left = count - done;
        // A large read goes to the file straight; a small one through the window.
        if (left >= DirectBytes) {
            const qint64 got = fromFile(offset, data + done, left);
            // Since count stops at the length seen at opening, even 0 bytes here means the file
            // has shrunk: an error, unless part of the read is already copied.
            if (got <= 0)
                return done > 0 ? done : -1;
            done += got;
            continue;
        }
        if (offset < windowStart || offset >= windowStart + window.size()) {
            window.resize(int(qMin<qint64>(WindowBytes, length - offset)));
            const qint64 got = fromFile(offset, window.data(), window.size());
            if (got <= 0) {
                // An empty window matches no offset, so what a failed fill left behind is not
                // served.
                window.clear();
                return done > 0 ? done : -1;
            }
            window.resize(int(got));
            windowStart = offset;
        }
        const qint64 part = qMin<qint64>(left, windowStart + window.size() - offset);
        std::memcpy(data + done, window.constData() + (offset - windowStart), size_t(part));
        done += part;
    }
    bytesUnchecked += done;
    return done;
}

void JudgedStream::setReadHook(void (*hook)(qint64 position, qint64 length))
{
    readHook.store(hook);
}

qint64 JudgedStream::writeData(const char*, qint64)
{
    return -1;
}

qint64 JudgedStream::fromFile(qint64 offset, char* out, qint64 count)
{
    qint64 got = 0;
    // pread takes its own offset and leaves the descriptor's position alone; the other branch
    // moves the device's.
    if (handle >= 0) {
        while (got < count) {
            const ssize_t part = ::pread(handle, out + got, size_t(count - got), off_t(offset + got));
            if (part <= 0)
                return part < 0 && got == 0 ? -1 : got;
            got += part;
        }
        return got;
    }
    if (!file->seek(offset))
        return -1;
    while (got < count) {
        const qint64 part = file->read(out + got, count - got);
        if (part <= 0)
            return part < 0 && got == 0 ? -1 : got;
        got += part;
    }
    return got;
}
