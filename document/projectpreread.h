#ifndef PROJECTPREREAD_H
#define PROJECTPREREAD_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "document/pictures/filestamp.h"

class QIODevice;
class QThread;

// The JSON project named at the program's start, read from its file on a thread of
// its own while the window is built: the open of that same file, as it stands, takes
// the text instead of reading it again. (The XML form is read in pieces that go as its
// reader takes them, so it is not read ahead.)
class ProjectPreread
{
public:
    // Starts reading path when it names a .kelj project; one at a time, installed for
    // take() until it is destroyed.
    explicit ProjectPreread(const QString& path);
    // Stops the read between pieces, joins its thread and lets go of the text.
    ~ProjectPreread();
    ProjectPreread(const ProjectPreread&) = delete;
    ProjectPreread& operator=(const ProjectPreread&) = delete;

    // On the thread of a project's read, for the file it opened: the text read ahead of
    // that very file, unchanged since (same file, size and times), waited for while the
    // read goes on. False when there is none, or it was of another file or failed:
    // the caller reads the file itself. The text is taken once, whatever the answer.
    static bool take(const FileStamp& opened, QByteArray* text);

    // The rest of file in pieces, up to one byte past maxBytes: a long read hands the
    // thread back between them. False when the read is to stop.
    static bool readText(QIODevice* file, qint64 maxBytes, QByteArray* text);

private:
    void read(const QString& path);
    bool takeText(const FileStamp& opened, QByteArray* text);

    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable finished;
    // Guarded by the mutex.
    bool done = false;
    bool taken = false;
    bool succeeded = false;
    FileStamp stamp;
    QByteArray bytes;
    std::unique_ptr<QThread> thread;
};

#endif
