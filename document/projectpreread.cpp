/*
 * Reads a .kelj file into memory on a second thread and hands the bytes over at most once, to a
 * caller whose own file stamp matches. The constructor puts the object in a global slot and starts
 * read(); take() finds it there and waits in takeText() until done is set. prereadLock guards the
 * slot, while the object's own mutex guards the result; take() locks them in that order.
 */
#include "document/projectpreread.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <chrono>

#include "document/filereadlimits.h"
#include "document/readcheckpoint.h"

namespace {

// take() holds this through its whole wait, so the destructor cannot pass its first step while a
// taker still uses the object.
std::mutex prereadLock;
ProjectPreread* installedPreread = nullptr;

// Ends the read ahead between its pieces once it is stopped.
class PrereadStop : public ReadCheckpoint
{
public:
    explicit PrereadStop(const std::atomic<bool>* stopping) : stopping(stopping) {}
    bool pass(qint64) override { return !stopping->load(); }

private:
    const std::atomic<bool>* stopping;
};

}

ProjectPreread::ProjectPreread(const QString& path)
{
    if (path.right(5).toLower() != QLatin1String(".kelj")) {
        done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(prereadLock);
        if (installedPreread) {
            done = true;
            return;
        }
        installedPreread = this;
    }
    // A thread of Qt's own: the read's file is an object of that thread.
    thread.reset(QThread::create([this, path]() { read(path); }));
    thread->start();
}

ProjectPreread::~ProjectPreread()
{
    {
        std::lock_guard<std::mutex> lock(prereadLock);
        if (installedPreread == this)
            installedPreread = nullptr;
    }
    // The flag must be set before the wait, as read() looks at it between pieces; the join keeps
    // the members alive until read() is finished with them.
    stopping.store(true);
    if (thread)
        thread->wait();
}

bool ProjectPreread::take(const FileStamp& opened, QByteArray* text)
{
    std::lock_guard<std::mutex> lock(prereadLock);
    return installedPreread && installedPreread->takeText(opened, text);
}

bool ProjectPreread::readText(QIODevice* file, qint64 maxBytes, QByteArray* text)
{
    const qint64 piece = qint64(4) << 20;
    const qint64 expected = qBound(qint64(0), file->size() - file->pos(), maxBytes);
    text->reserve(int(expected + 1));
    while (text->size() <= maxBytes) {
        // Asks for up to one byte too many: with maxBytes 10 the text may reach 11 bytes, which is
        // how read() tells a file that is too long from one that just fits.
        const QByteArray read = file->read(qMin(piece, maxBytes + 1 - text->size()));
        // An error also ends the loop here with true, so the caller has to check file->error().
        if (read.isEmpty())
            break;
        text->append(read);
        if (!ReadCheckpoint::goOn())
            return false;
    }
    return true;
}

void ProjectPreread::read(const QString& path)
{
    PrereadStop checkpoint(&stopping);
    ReadCheckpoint::setCurrent(&checkpoint);
    // Opened and read as the project's read opens and reads it, so the text is the same.
    QFile file(path);
    QByteArray text;
    bool read = FileReadLimits::open(&file, QString(), FileReadLimits::MaxTextBytes,
                                     QIODevice::ReadOnly | QIODevice::Text)
                    .isEmpty();
    const FileStamp before = read ? FileStamp::of(file.handle()) : FileStamp();
    read = read && readText(&file, FileReadLimits::MaxTextBytes, &text) && file.error() == QFileDevice::NoError
        && text.size() <= FileReadLimits::MaxTextBytes;
    // A file written meanwhile is read again by its open.
    read = read && FileStamp::of(file.handle()) == before;
    file.close();
    ReadCheckpoint::setCurrent(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    succeeded = read;
    stamp = before;
    if (read && !taken)
        bytes = std::move(text);
    finished.notify_all();
}

bool ProjectPreread::takeText(const FileStamp& opened, QByteArray* text)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (taken)
        return false;
    while (!done) {
        // A wake-up only leads back to the test of done, so a spurious one does no harm.
        if (finished.wait_for(lock, std::chrono::milliseconds(5)) == std::cv_status::no_timeout)
            continue;
        // The project's read goes on taking its turns, and a stop ends the wait.
        lock.unlock();
        const bool goOn = ReadCheckpoint::goOn();
        lock.lock();
        if (!goOn)
            break;
    }
    taken = true;
    const bool same = done && succeeded && opened.exists && stamp == opened;
    if (same)
        *text = std::move(bytes);
    // Drops the text on a mismatch too; once taken is set, read() stores nothing either.
    bytes = QByteArray();
    return same;
}
