#include "document/pictures/judgedstream.h"

#include <QFileDevice>

#include <cstring>

#include <unistd.h>

JudgedStream::JudgedStream(QIODevice* file, const std::atomic<bool>* cancelled) : file(file), cancelled(cancelled)
{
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
    if (fromFile(0, head.data(), head.size()) != head.size())
        return false;
    // Every read is this stream's own: no buffer of the device's in front of its window.
    return QIODevice::open(mode | Unbuffered);
}

qint64 JudgedStream::readData(char* data, qint64 most)
{
    if (cancelled && cancelled->load())
        return -1;
    const qint64 at = pos();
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
            if (got <= 0)
                return done > 0 ? done : -1;
            done += got;
            continue;
        }
        if (offset < windowStart || offset >= windowStart + window.size()) {
            window.resize(int(qMin<qint64>(WindowBytes, length - offset)));
            const qint64 got = fromFile(offset, window.data(), window.size());
            if (got <= 0) {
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
    return done;
}

qint64 JudgedStream::writeData(const char*, qint64)
{
    return -1;
}

qint64 JudgedStream::fromFile(qint64 offset, char* out, qint64 count)
{
    qint64 got = 0;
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
