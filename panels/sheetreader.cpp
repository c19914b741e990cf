/*
 * Reads sprite sheets one at a time on a single worker thread and hands each result to the done
 * callback through a queued call on the reader's own thread. The flag stops work, while the round
 * number sorts out results that were already queued when cancel was called.
 */
#include "panels/sheetreader.h"

SheetReader::SheetReader(Done done, QObject* parent)
    : QObject(parent), done(std::move(done)), cancelled(std::make_shared<std::atomic<bool>>(false))
{
    pool.setMaxThreadCount(1);
}

SheetReader::~SheetReader()
{
    // The flag is raised before the wait so that a running read can end early.
    cancelled->store(true);
    pool.clear();
    pool.waitForDone();
}

void SheetReader::read(const QString& key, const QString& path, const FileStamp& stamp)
{
    if (underWay.contains(key))
        return;
    underWay.insert(key, round);
    pool.start([this, key, path, stamp, stop = cancelled, now = round]() {
        JsonSpriteSheet sheet(path, stop.get());
        if (stop->load())
            return;
        // The reader waits for this task before it goes, so it is still here.
        QMetaObject::invokeMethod(
            this,
            [this, key, stamp, now, sheet]() {
                const auto found = underWay.constFind(key);
                if (found == underWay.constEnd() || found.value() != now)
                    return;
                // Removed before the callback runs, so the callback may ask for the same key
                // again.
                underWay.erase(found);
                done(key, stamp, sheet);
            },
            Qt::QueuedConnection);
    });
}

void SheetReader::cancel()
{
    cancelled->store(true);
    pool.clear();
    cancelled = std::make_shared<std::atomic<bool>>(false);
    // A key asked in round 0, cancelled and asked again is held with round 1, so a late result of
    // round 0 is dropped.
    ++round;
    underWay.clear();
}
