#include "document/steppedjob.h"

#include "document/steppedworker.h"

SteppedJob::SteppedJob(const QString& title, std::function<void()> body, QObject* parent)
    : LongJob(title, parent), worker(std::make_unique<SteppedWorker>(std::move(body)))
{
}

SteppedJob::~SteppedJob()
{
    cancel();
}

bool SteppedJob::work()
{
    return worker->step();
}

void SteppedJob::abandon()
{
    // The function unwinds from its next checkpoint; the thread is joined.
    worker.reset();
}
