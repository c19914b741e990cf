/*
 * Spreads the reading of pictures over a small thread pool and gathers the results on the window's
 * thread. The workers draw indices from one shared counter, store each picture in its own slot
 * under the mutex and queue arrived(), which shows the progress. When the count reaches the total,
 * arrived() moves the slots into the table in the order of the sources and finishes the job. The
 * workers use the job itself, so its destructor must wait for the pool.
 */
#include "packing/packingreadjob.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "document/pictures/pictureloader.h"

namespace {

// The decodes at once, at most.
const int MAX_READERS = 4;

}

PackingReadJob::PackingReadJob(const QVector<PackingPictures::Source>& sources, QObject* parent)
    : LongJob(QCoreApplication::translate("PackingReadJob", "Reading pictures"), parent),
      shared(std::make_shared<Shared>())
{
    shared->sources = sources;
    // Sized before a worker starts, so that they assign by index and the vector does not grow
    // under them.
    shared->read.resize(sources.size());
    shared->previewBytes = PackingPictures::previewBytesFor(sources.size());
    pool.setMaxThreadCount(qBound(1, PictureLoader::usableCores(), MAX_READERS));
    setProgress(0, sources.size());
    setText(QCoreApplication::translate("PackingReadJob", "Reading pictures… %1 of %2").arg(0).arg(sources.size()));
}

PackingReadJob::~PackingReadJob()
{
    cancel();
    shared->cancelled = true;
    pool.waitForDone();
}

void PackingReadJob::begin()
{
    // Without sources no worker would report an arrival, and the job would not end.
    if (shared->sources.isEmpty()) {
        done = shared->table;
        finish(Succeeded);
        return;
    }
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([this]() { readSome(); });
}

void PackingReadJob::abandon()
{
    shared->cancelled = true;
}

void PackingReadJob::readSome()
{
    Shared& work = *shared;
    // The atomic increment hands an index to one worker only.
    for (int i = work.next++; i < work.sources.size() && !work.cancelled.load(); i = work.next++) {
        const PackingPictures::Picture picture =
            PackingPictures::read(work.sources.at(i), work.previewBytes, work.table.get(), &work.cancelled);
        {
            QMutexLocker lock(&work.mutex);
            work.read[i] = picture;
            ++work.arrived;
        }
        // One count on its way at a time; the job outlives every call, as it waits for the pool.
        if (!work.told.exchange(true))
            QMetaObject::invokeMethod(this, &PackingReadJob::arrived, Qt::QueuedConnection);
    }
}

void PackingReadJob::arrived()
{
    // Cleared before the count is read: a picture that arrives after the reading then queues
    // another call, so the last one is not missed.
    shared->told = false;
    // A call queued before a cancel can still be delivered after it.
    if (!isRunning())
        return;
    int count = 0;
    {
        QMutexLocker lock(&shared->mutex);
        count = shared->arrived;
    }
    const int total = shared->sources.size();
    setProgress(count, total);
    setText(QCoreApplication::translate("PackingReadJob", "Reading pictures… %1 of %2").arg(count).arg(total));
    if (count < total)
        return;
    // Once all have arrived no worker writes to the slots any more, so they are read without the
    // lock.
    for (int i = 0; i < total; ++i)
        shared->table->insert(shared->sources.at(i).path, shared->read.at(i));
    shared->read.clear();
    done = shared->table;
    finish(Succeeded);
}
