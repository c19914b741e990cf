#include "export/pngframewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutexLocker>
#include <QThread>

#include "document/safefilewriter.h"

PngFrameWriter::PngFrameWriter(int threads)
{
    const int count = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(count);
    freeSlots.release(2 * count);
}

PngFrameWriter::~PngFrameWriter()
{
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
        if (!writer.write(image))
            reason = file.failed() ? file.errorString() : writer.errorString();
        else if (!file.commit())
            reason = file.errorString();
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
    pool.start(QRunnable::create([this, image, path, folder]() {
        QString why;
        if (!failed() && !writePng(image, path, folder, &why))
            fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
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
    if (firstFailure.isEmpty())
        firstFailure = text;
}
