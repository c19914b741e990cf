#ifndef PEAKMEMORY_H
#define PEAKMEMORY_H

#include <QByteArray>
#include <QFile>
#include <QList>

// The process's peak resident size, from the point it is made: the peak is
// set back to the present size first. growthKb() is -1 where the system
// keeps no peak or cannot set it back.
class PeakMemory
{
public:
    PeakMemory()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly) && refs.write("5") == 1) {
            refs.close();
            start = peakKb();
        }
    }
    qint64 growthKb() const
    {
        const qint64 now = peakKb();
        return start < 0 || now < 0 ? -1 : now - start;
    }

    static qint64 peakKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

private:
    qint64 start = -1;
};

#endif
