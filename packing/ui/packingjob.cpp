#include "packing/ui/packingjob.h"

#include "document/steppedworker.h"

PackingJob::PackingJob(const QString& title, std::shared_ptr<void> written, QObject* parent)
    : LongJob(title, parent), state(std::move(written))
{
}

PackingJob::~PackingJob()
{
    cancel();
    // The worker, the steps and the state go, in that order, before the job does. An
    // unbroken step under way ends first, then the cancel it held.
    worker.reset();
    releaseCancel();
    steps.clear();
    state.reset();
}

void PackingJob::addStep(const QString& text, const Step& step)
{
    addSlicedStep(text, [step](QString& failure) {
        failure = step();
        return false;
    });
}

void PackingJob::addSlicedStep(const QString& text, const Slice& slice)
{
    steps.append(Entry{text, Step(), slice, false});
    setProgress(done, steps.size());
}

void PackingJob::addWorkerStep(const QString& text, const Step& step)
{
    steps.append(Entry{text, step, Slice(), false});
    setProgress(done, steps.size());
}

void PackingJob::addUnbrokenStep(const QString& text, const Step& step)
{
    steps.append(Entry{text, step, Slice(), true});
    setProgress(done, steps.size());
}

bool PackingJob::work()
{
    if (done >= steps.size())
        return false;
    const Entry entry = steps.at(done);
    setText(entry.text);
    // Cancelled by a listener to the text.
    if (!isRunning())
        return false;
    QString failure;
    if (entry.step) {
        if (!worker) {
            workerFailure.clear();
            const Step step = entry.step;
            worker = std::make_unique<SteppedWorker>([this, step]() { workerFailure = step(); });
            if (entry.unbroken)
                holdCancel();
        }
        if (worker->step())
            return true;
        worker.reset();
        failure = workerFailure;
        // A Cancel asked during an unbroken last step that went well is too late.
        if (entry.unbroken && (!failure.isEmpty() || done + 1 < steps.size()))
            releaseCancel();
    } else if (entry.slice(failure) && failure.isEmpty()) {
        return isRunning();
    }
    if (!failure.isEmpty()) {
        failWith(failure);
        return false;
    }
    ++done;
    setProgress(done, steps.size());
    return done < steps.size();
}

void PackingJob::abandon()
{
    // The step under way unwinds from its next checkpoint and its thread is joined;
    // then, with the steps and the state gone, what was written beside its place goes.
    worker.reset();
    steps.clear();
    state.reset();
}
