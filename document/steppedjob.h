#ifndef STEPPEDJOB_H
#define STEPPEDJOB_H

#include <functional>
#include <memory>

#include "document/longjob.h"

class SteppedWorker;

// A job whose work is one long function walking the document (a writer's or a
// reader's descent): it runs on a SteppedWorker, a turn of it a slice, so the
// window's loop goes on between its checkpoints. A cancel stops the function at
// its next checkpoint, lets it unwind (what it wrote is its own to take back:
// its writer is not committed), and joins its thread.
class SteppedJob : public LongJob
{
    Q_OBJECT
public:
    SteppedJob(const QString& title, std::function<void()> body, QObject* parent = nullptr);
    ~SteppedJob() override;

protected:
    bool work() override;
    void abandon() override;

private:
    std::unique_ptr<SteppedWorker> worker;
};

#endif
