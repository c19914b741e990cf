/*
 * Serves small reads from a single buffer, which fill moves to start at the offset that missed.
 * The reading methods share it, so a call to one may move what another loaded. Ranges are judged
 * by the size taken at construction; a file that has shrunk since shows up as a short fill.
 */
#include "document/pictures/filewindow.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <unistd.h>

FileWindow::FileWindow(QIODevice* device, int windowBytes)
    : device(device), windowBytes(qMax(64, windowBytes)), fileSize(device->size())
{
    // A file read with one positioned read a window; anything else with a seek and a read.
    if (QFileDevice* file = qobject_cast<QFileDevice*>(device))
        handle = file->handle();
}

bool FileWindow::fill(qint64 offset, int atLeast)
{
    if (offset < 0 || offset >= fileSize)
        return false;
    // atLeast may raise either size. With the default window on a file of 10000 bytes, a first
    // miss at 0 loads 4096 bytes and the next, at 5000, the remaining 5000.
    const int wanted = readCount == 0 ? qMin(windowBytes, FirstBytes) : windowBytes;
    const int length = int(qMin<qint64>(qMax(wanted, atLeast), fileSize - offset));
    window.resize(length);
    qint64 got = 0;
    ++readCount;
    if (handle >= 0) {
        while (got < length) {
            const ssize_t part = ::pread(handle, window.data() + got, size_t(length - got), off_t(offset + got));
            if (part < 0 && errno == EINTR)
                continue;
            if (part <= 0)
                break;
            got += part;
        }
    } else if (device->seek(offset)) {
        got = qMax<qint64>(0, device->read(window.data(), length));
    }
    // Cut to what arrived, so that holds never vouches for bytes that were not read.
    window.resize(int(got));
    start = offset;
    return got > 0;
}

bool FileWindow::read(qint64 offset, void* out, int length)
{
    if (length <= 0)
        return length == 0;
    if (offset < 0 || offset > fileSize - length)
        return false;
    // fill succeeds on a single byte, so the range is checked again before the copy.
    if (!holds(offset, length) && (!fill(offset, length) || !holds(offset, length)))
        return false;
    std::memcpy(out, window.constData() + (offset - start), size_t(length));
    return true;
}

QByteArray FileWindow::bytes(qint64 offset, int length)
{
    if (offset < 0 || offset >= fileSize || length <= 0)
        return QByteArray();
    length = int(qMin<qint64>(length, fileSize - offset));
    QByteArray out(length, Qt::Uninitialized);
    if (!read(offset, out.data(), length)) {
        // The file shrank since it was opened: what is there.
        if (!fill(offset, length))
            return QByteArray();
        return window.left(length);
    }
    return out;
}

int FileWindow::byteAt(qint64 offset)
{
    char value = 0;
    // Through quint8 a byte of 0xff comes back as 255, distinct from the -1 of a failed read.
    return read(offset, &value, 1) ? quint8(value) : -1;
}

qint64 FileWindow::find(qint64 offset, qint64 end, char value)
{
    end = qMin(end, fileSize);
    while (offset < end) {
        if (!holds(offset, 1) && !fill(offset, 1))
            return -1;
        // The byte at offset is held by now, so stop lies past it and the loop advances.
        const qint64 stop = qMin(end, start + window.size());
        const char* from = window.constData() + (offset - start);
        const void* found = std::memchr(from, value, size_t(stop - offset));
        if (found)
            return offset + (static_cast<const char*>(found) - from);
        offset = stop;
    }
    return -1;
}
