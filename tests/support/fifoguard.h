#ifndef FIFOGUARD_H
#define FIFOGUARD_H

#include <QAtomicInt>
#include <QFile>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that no reader waits on for ever: while the guard lives, a
// thread opens the writing end whenever a reader has opened the other and
// closes it at once, so that a reader that opened the pipe reads an empty
// file and goes on. A reader that refuses pipes never opens it;
// readerOpened() tells whether one did.
class FifoGuard
{
public:
    explicit FifoGuard(const QString& path) : name(QFile::encodeName(path))
    {
        made = mkfifo(name.constData(), 0600) == 0;
        if (!made)
            return;
        watcher = QThread::create([this] {
            while (!stopping.loadAcquire()) {
                // Without a reader the pipe refuses a writer that does not wait.
                const int end = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (end >= 0) {
                    opened.storeRelease(1);
                    ::close(end);
                }
                QThread::msleep(2);
            }
        });
        watcher->start();
    }
    ~FifoGuard()
    {
        if (!watcher)
            return;
        stopping.storeRelease(1);
        watcher->wait();
        delete watcher;
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool isMade() const { return made; }
    bool readerOpened() const { return opened.loadAcquire() != 0; }

private:
    const QByteArray name;
    bool made = false;
    QThread* watcher = nullptr;
    QAtomicInt stopping{0};
    QAtomicInt opened{0};
};

#endif
