// The process's resident peak, from /proc (not getrusage's, which also counts the
// process this one was started from).
#ifndef PEAKRESIDENT_H
#define PEAKRESIDENT_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// In bytes, or -1 where the system does not say.
inline qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

#endif
