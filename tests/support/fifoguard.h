#ifndef FIFOGUARD_H
#define FIFOGUARD_H

#include <QAtomicInt>
#include <QFile>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that no reader waits on for ever. While the guard lives, a thread
// opens the writing end whenever a reader has opened the other, puts one byte in
// the pipe and closes it once that byte is read or the reader has gone, so that a
// reader that reads gets one byte and the end of the file and goes on.
// readerRead() tells whether a reader read from the pipe. A reader that opens the
// name without waiting and refuses the descriptor it got reads nothing.
class FifoGuard
{
public:
    explicit FifoGuard(const QString& path) : name(QFile::encodeName(path))
    {
        made = mkfifo(name.constData(), 0600) == 0;
        if (!made)
            return;
        watcher = QThread::create([this] { watch(); });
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
    bool readerRead() const { return read.loadAcquire() != 0; }

private:
    void watch()
    {
        // A reader gone before the byte is written would end the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        while (!stopping.loadAcquire()) {
            // Without a reader the pipe refuses a writer that does not wait.
            const int end = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (end >= 0) {
                if (::write(end, "x", 1) == 1)
                    awaitReadOrGone(end);
                ::close(end);
            }
            QThread::msleep(2);
        }
    }
    // Until the byte is taken or no reader is left; the writing end reports an
    // error once the pipe has no reader.
    void awaitReadOrGone(int end)
    {
        while (!stopping.loadAcquire()) {
            int left = 0;
            if (::ioctl(end, FIONREAD, &left) == 0 && left == 0) {
                read.storeRelease(1);
                return;
            }
            pollfd state{end, 0, 0};
            if (::poll(&state, 1, 1) > 0 && (state.revents & (POLLERR | POLLHUP)))
                return;
        }
    }

    const QByteArray name;
    bool made = false;
    QThread* watcher = nullptr;
    QAtomicInt stopping{0};
    QAtomicInt read{0};
};

#endif
