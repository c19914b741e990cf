#include "packing/ui/packingjob.h"

PackingJob::PackingJob(const QString& title, std::shared_ptr<void> written, QObject* parent)
    : LongJob(title, parent), state(std::move(written))
{
}

PackingJob::~PackingJob()
{
    cancel();
    // Steps and state go together, before the job does.
    steps.clear();
    state.reset();
}

void PackingJob::addStep(const QString& text, const Step& step)
{
    steps.append(Entry{text, step});
    setProgress(done, steps.size());
}

bool PackingJob::work()
{
    if (done >= steps.size())
        return false;
    setText(steps.at(done).text);
    const QString failure = steps.at(done).step();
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
    // The steps hold the state too: with both gone, what was written beside its place goes.
    steps.clear();
    state.reset();
}
