#ifndef PNGFRAMEWRITER_H
#define PNGFRAMEWRITER_H

#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <atomic>

class SafeFileGroup;

// Encodes and writes PNG frames on worker threads, each file through the save wrapper,
// or, with a group, into the group: complete beside its place, put in place when the
// group is committed. A bounded number of frames wait at once, so a long export holds
// little memory. The first failure is kept; later frames are dropped once one has
// failed, or once the writer is cancelled.
class PngFrameWriter
{
public:
    // threads 0 takes the machine's core count.
    explicit PngFrameWriter(int threads = 0, SafeFileGroup* group = nullptr);
    // Waits for the frames still being written.
    ~PngFrameWriter();
    PngFrameWriter(const PngFrameWriter&) = delete;
    PngFrameWriter& operator=(const PngFrameWriter&) = delete;

    // Queues the image for the path, a file of folder (the path's own folder when empty);
    // waits while the queue is full.
    void write(const QImage& image, const QString& path, const QString& folder = QString());
    // Waits until every queued frame is written; false when any failed.
    bool finish();
    // Drops the frames not yet written; finish() waits only for those being written.
    void cancel() { dropped = true; }
    bool failed() const;
    // "path: reason" of the first failure; empty when none.
    QString failure() const;

    // Writes one PNG through the save wrapper on the calling thread, refused when its name
    // is a link or it leads out of folder (the path's own folder when empty); the reason on
    // failure.
    static bool writePng(const QImage& image, const QString& path, const QString& folder, QString* why);
    // The same into a group: the file takes its place when the group is committed.
    static bool writePngInto(SafeFileGroup* group, const QImage& image, const QString& path, const QString& folder,
                             QString* why);

private:
    void fail(const QString& text);

    SafeFileGroup* group;
    QThreadPool pool;
    QSemaphore freeSlots;
    mutable QMutex mutex;
    // The group is written from the workers one file at a time.
    QMutex groupMutex;
    QString firstFailure;
    std::atomic<bool> dropped{false};
};

#endif
