#ifndef BYTESREAD_H
#define BYTESREAD_H

#include <QByteArray>
#include <QFile>

#include <unistd.h>

// What the process, or one thread of it, has read from files and pipes so
// far, from a file of /proc; -1 when unknown.
inline qint64 bytesReadFrom(const QString& statistics)
{
    QFile io(statistics);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

inline qint64 bytesReadSoFar()
{
    return bytesReadFrom(QStringLiteral("/proc/self/io"));
}

// The system's id of the calling thread, for bytesReadByThread().
inline qint64 currentThreadId()
{
    return qint64(gettid());
}

// What one thread has read: another thread may ask without counting its own reads.
inline qint64 bytesReadByThread(qint64 thread)
{
    return bytesReadFrom(QStringLiteral("/proc/self/task/%1/io").arg(thread));
}

#endif
