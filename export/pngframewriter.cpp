/*
 * Encodes images as PNG and writes them straight to a file or into a file group. write takes one
 * of a limited number of slots and queues the frame on the pool; the worker gives the slot back
 * whether the frame was written or dropped. The workers share the first failure under one mutex
 * and the group under another. finish waits for the pool and reports the result, but committing
 * the group is left to its owner.
 */
#include "export/pngframewriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutexLocker>
#include <QThread>

#include "document/safefilegroup.h"
#include "document/safefilewriter.h"

PngFrameWriter::PngFrameWriter(int threads, SafeFileGroup* into) : group(into)
{
    const int count = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(count);
    // Two slots per worker, one for the frame being written and one for the next: with 4 threads 8
    // frames are held, and the ninth write blocks its caller.
    freeSlots.release(2 * count);
}

PngFrameWriter::~PngFrameWriter()
{
    // The semaphore and the mutexes are declared after the pool and so destroyed before it; the
    // workers must be done with them by now.
    pool.waitForDone();
}

bool PngFrameWriter::writePng(const QImage& image, const QString& path, const QString& folder, QString* why)
{
    SafeFileWriter file;
    QString reason;
    if (!file.openInside(path, folder.isEmpty() ? QFileInfo(path).absolutePath() : folder)) {
        reason = file.errorString();
    } else {
        QImageWriter writer(file.device(), "png");
        // A failing device makes the encoder fail too, so the file's own error is preferred as the
        // nearer cause.
        if (!writer.write(image))
            reason = file.failed() ? file.errorString() : writer.errorString();
        else if (!file.commit())
            reason = file.errorString();
    }
    if (!reason.isEmpty() && why)
        *why = reason;
    return reason.isEmpty();
}

bool PngFrameWriter::writePngInto(SafeFileGroup* group, const QImage& image, const QString& path,
                                  const QString& folder, QString* why)
{
    if (!group)
        return writePng(image, path, folder, why);
    SafeFileWriter* file = group->open(path, folder.isEmpty() ? QFileInfo(path).absolutePath() : folder);
    QString reason;
    if (!file) {
        reason = group->errorString();
    } else {
        QImageWriter writer(file->device(), "png");
        if (!writer.write(image))
            reason = file->failed() ? file->errorString() : writer.errorString();
        else if (!group->close(file))
            reason = group->errorString();
    }
    if (!reason.isEmpty() && why)
        *why = reason;
    return reason.isEmpty();
}

void PngFrameWriter::write(const QImage& image, const QString& path, const QString& folder)
{
    if (failed())
        return;
    freeSlots.acquire();
    // The image is captured as an implicitly shared copy, so the caller may go on painting into
    // its own without changing the queued one.
    pool.start(QRunnable::create([this, image, path, folder]() {
        QString why;
        // Tested again on the worker, since another frame may have failed, or cancel been called,
        // while this one was queued.
        if (!dropped && !failed()) {
            bool written = false;
            if (group) {
                // Encoded here; only the group's own bookkeeping is shared.
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QImageWriter encoder(&buffer, "png");
                // Encoding is the slow part and stays outside groupMutex, so that the workers can
                // do it in parallel.
                if (!encoder.write(image)) {
                    why = encoder.errorString();
                } else {
                    QMutexLocker lock(&groupMutex);
                    SafeFileWriter* file =
                        group->open(path, folder.isEmpty() ? QFileInfo(path).absolutePath() : folder);
                    if (!file)
                        why = group->errorString();
                    else if (!file->write(bytes) || !group->close(file))
                        why = file->failed() ? file->errorString() : group->errorString();
                    else
                        written = true;
                }
            } else {
                written = writePng(image, path, folder, &why);
            }
            if (!written)
                fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
        }
        // Reached on every path, dropped frames included: a slot not returned would in the end
        // leave write waiting forever.
        freeSlots.release();
    }));
}

bool PngFrameWriter::finish()
{
    pool.waitForDone();
    return !failed();
}

bool PngFrameWriter::failed() const
{
    QMutexLocker lock(&mutex);
    return !firstFailure.isEmpty();
}

QString PngFrameWriter::failure() const
{
    QMutexLocker lock(&mutex);
    return firstFailure;
}

void PngFrameWriter::fail(const QString& text)
{
    QMutexLocker lock(&mutex);
    // An empty text means no failure. The worker's text holds at least the separator after the
    // path, so a failure is noticed even when the reason is empty.
    if (firstFailure.isEmpty())
        firstFailure = text;
}
