/*
 * Runs a job from the event loop through a timer of zero interval and keeps a list of the jobs
 * under way. start() lists the job and puts off begin() to the loop; the timer then calls
 * runSlices(), which repeats work() until its time is up or the work is done. Success, failure and
 * cancelling all go through finish(), which takes the job off the list and emits ended().
 */
#include "document/longjob.h"

#include <QElapsedTimer>
#include <QPointer>

namespace {

QList<LongJob*>& runningJobs()
{
    static QList<LongJob*> jobs;
    return jobs;
}

}

LongJob::LongJob(const QString& title, QObject* parent) : QObject(parent), jobTitle(title)
{
    // Queued connections and signal spies carry the outcome.
    static const int outcomeType = qRegisterMetaType<LongJob::Outcome>("LongJob::Outcome");
    Q_UNUSED(outcomeType)
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, this, &LongJob::runSlices);
}

LongJob::~LongJob()
{
    // What the derived part wrote is its own to take back: a job that writes
    // calls cancel() in its own destructor.
    runningJobs().removeAll(this);
}

void LongJob::start()
{
    if (started)
        return;
    started = true;
    runningJobs().append(this);
    // With this as context the call is dropped if the job is deleted first; the test inside covers
    // a job cancelled before its turn came.
    QTimer::singleShot(0, this, [this]() {
        if (isRunning())
            begin();
    });
}

void LongJob::begin()
{
    slices.start();
}

void LongJob::cancel()
{
    if (!isRunning())
        return;
    if (cancelHeld) {
        cancelAsked = true;
        return;
    }
    finish(Cancelled);
}

void LongJob::holdCancel()
{
    cancelHeld = true;
}

void LongJob::releaseCancel()
{
    // Let go before cancel(), which would otherwise only note the request again.
    cancelHeld = false;
    if (cancelAsked) {
        cancelAsked = false;
        cancel();
    }
}

QList<LongJob*> LongJob::running()
{
    return runningJobs();
}

bool LongJob::cancelAll()
{
    const QList<LongJob*> jobs = runningJobs();
    // Ending one job may delete others through slots on ended(), so the copy is kept as guarded
    // pointers.
    QList<QPointer<LongJob>> held;
    for (LongJob* job : jobs)
        held << job;
    // Newest first: a job started from another's end goes before it.
    for (int i = held.size() - 1; i >= 0; --i)
        if (held.at(i))
            held.at(i)->cancel();
    return !jobs.isEmpty();
}

void LongJob::setProgress(int value, int maximum)
{
    if (value == progressValue && maximum == progressMaximum)
        return;
    progressValue = value;
    progressMaximum = maximum;
    emit progressed(value, maximum);
}

void LongJob::setText(const QString& text)
{
    if (text == progressText)
        return;
    progressText = text;
    emit textChanged(text);
}

void LongJob::failWith(const QString& why)
{
    reason = why;
    finish(Failed);
}

void LongJob::finish(Outcome outcome)
{
    // The first outcome stands; later calls change nothing.
    if (!isRunning() || outcome == Running)
        return;
    slices.stop();
    // Set before abandon() and ended(), so that a cancel() or finish() called from either returns
    // at once.
    result = outcome;
    runningJobs().removeAll(this);
    if (outcome != Succeeded)
        abandon();
    emit ended(outcome);
}

void LongJob::runSlices()
{
    // A slice may lead to the deletion of this job, so self is tested before any member is used
    // again.
    QPointer<LongJob> self(this);
    QElapsedTimer turn;
    turn.start();
    bool more = true;
    // The time is looked at only between slices: with slices of 15 ms a second one starts at 15
    // and the turn ends at about 30.
    while (more && self && isRunning() && !turn.hasExpired(SLICE_MILLISECONDS))
        more = work();
    // A slice that failed or cancelled the job has already ended it, and its false does not count
    // as success.
    if (self && isRunning() && !more)
        finish(Succeeded);
}
