#ifndef BYTESREAD_H
#define BYTESREAD_H

#include <QByteArray>
#include <QFile>

// What this process has read from files and pipes so far; -1 when unknown.
inline qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

#endif
