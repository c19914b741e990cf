/*
 * Answers file lookups from a table on the calling thread and has worker threads check what the
 * table lacks. A miss in state() is queued, startQueued() later cuts the queue into batches for
 * the pool, and deliver() brings the verdicts back through a queued call, so known, queued and
 * waiting are touched on the object's own thread only. The round number and the shared cancel flag
 * keep batches from before a cancel() out of the table.
 */
#include "panels/fileviewchecker.h"

#include <QTimer>

#include "document/pictures/imagelimits.h"

namespace {

// Read and written on the window's thread only; each batch takes a copy.
FileViewChecker::Check& plantedCheck()
{
    static FileViewChecker::Check check;
    return check;
}

}

FileViewChecker::FileViewChecker(QObject* parent)
    : QObject(parent), cancelled(std::make_shared<std::atomic<bool>>(false))
{
    // A queued connection can carry the verdicts of checked() only once their type is registered.
    qRegisterMetaType<QVector<FileViewChecker::Verdict>>();
    pool.setMaxThreadCount(Workers);
}

FileViewChecker::~FileViewChecker()
{
    // The flag is set first, so a running batch ends after its current file and the wait stays
    // short.
    cancelled->store(true);
    pool.clear();
    pool.waitForDone();
}

void FileViewChecker::setCheck(Check check)
{
    plantedCheck() = std::move(check);
}

FileViewChecker::State FileViewChecker::state(const QString& path, const FileStamp& stamp, QString* refusal)
{
    auto found = known.find(path);
    if (found != known.end() && found->stamp == stamp) {
        if (refusal)
            *refusal = found->refusal;
        return found->state;
    }
    // An entry still Unknown under an older stamp was already counted in waiting; taking it out
    // first keeps the count at one a path.
    if (found == known.end())
        found = known.insert(path, Entry());
    else if (found->state == Unknown)
        --waiting;
    found->stamp = stamp;
    found->state = Unknown;
    found->refusal.clear();
    queued.append(Verdict{path, stamp, false, QString()});
    ++waiting;
    if (!startScheduled) {
        // The rest of the listing joins the batches first.
        startScheduled = true;
        QTimer::singleShot(0, this, &FileViewChecker::startQueued);
    }
    return Unknown;
}

void FileViewChecker::cancel()
{
    cancelled->store(true);
    pool.clear();
    // Running batches keep the old flag, which stays set; later batches get a fresh one.
    cancelled = std::make_shared<std::atomic<bool>>(false);
    ++round;
    queued.clear();
    waiting = 0;
    for (auto entry = known.begin(); entry != known.end();) {
        if (entry->state == Unknown)
            entry = known.erase(entry);
        else
            ++entry;
    }
}

void FileViewChecker::startQueued()
{
    startScheduled = false;
    const Check check = plantedCheck() ? plantedCheck() : Check(&ImageLimits::acceptable);
    // With 70 files queued, the batches hold 32, 32 and 6.
    for (int first = 0; first < queued.size(); first += BatchSize) {
        QVector<Verdict> batch = queued.mid(first, BatchSize);
        pool.start([this, batch, check, stop = cancelled, now = round]() mutable {
            for (Verdict& verdict : batch) {
                // A stopped batch returns without delivering, even the verdicts it already has.
                if (stop->load())
                    return;
                verdict.accepted = check(verdict.path, &verdict.refusal);
                if (verdict.accepted)
                    verdict.refusal.clear();
            }
            // The checker waits for this task before it goes, so it is still here.
            QMetaObject::invokeMethod(
                this, [this, now, batch]() { deliver(now, batch); }, Qt::QueuedConnection);
        });
    }
    queued.clear();
}

void FileViewChecker::deliver(int from, const QVector<Verdict>& verdicts)
{
    // A batch may have finished before cancel() with its delivery still waiting in the event loop;
    // its older round drops it here.
    if (from != round)
        return;
    QVector<Verdict> told;
    told.reserve(verdicts.size());
    for (const Verdict& verdict : verdicts) {
        auto found = known.find(verdict.path);
        // A file that changed since waits for its later check.
        if (found == known.end() || found->state != Unknown || found->stamp != verdict.stamp)
            continue;
        found->state = verdict.state();
        found->refusal = verdict.refusal;
        --waiting;
        told.append(verdict);
    }
    // Emitted once the table is updated, so a slot that calls state() finds these verdicts.
    if (!told.isEmpty())
        emit checked(told);
}
