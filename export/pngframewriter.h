#ifndef PNGFRAMEWRITER_H
#define PNGFRAMEWRITER_H

#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

// Encodes and writes PNG frames on worker threads, each file through the save wrapper.
// A bounded number of frames wait at once, so a long export holds little memory. The
// first failure is kept; later frames are dropped once one has failed.
class PngFrameWriter
{
public:
    // threads 0 takes the machine's core count.
    explicit PngFrameWriter(int threads = 0);
    // Waits for the frames still being written.
    ~PngFrameWriter();
    PngFrameWriter(const PngFrameWriter&) = delete;
    PngFrameWriter& operator=(const PngFrameWriter&) = delete;

    // Queues the image for the path, a file of folder (the path's own folder when empty);
    // waits while the queue is full.
    void write(const QImage& image, const QString& path, const QString& folder = QString());
    // Waits until every queued frame is written; false when any failed.
    bool finish();
    bool failed() const;
    // "path: reason" of the first failure; empty when none.
    QString failure() const;

    // Writes one PNG through the save wrapper on the calling thread, refused when its name
    // is a link or it leads out of folder (the path's own folder when empty); the reason on
    // failure.
    static bool writePng(const QImage& image, const QString& path, const QString& folder, QString* why);

private:
    void fail(const QString& text);

    QThreadPool pool;
    QSemaphore freeSlots;
    mutable QMutex mutex;
    QString firstFailure;
};

#endif
