#ifndef PACKINGJOB_H
#define PACKINGJOB_H

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "document/longjob.h"

class SteppedWorker;

// The packing dialog's output written as a job of the window's loop, a step
// after another (a sheet, the project copy, the Quarvel file, a file copied).
// A short step runs in a slice on the window's thread, a long one that needs that
// thread a slice after another from its loop, and one that does not on a stepped
// worker, a turn of it a slice, giving the window its loop at the step's own
// checkpoints (SteppedWorker::pause()). The steps write their files beside their
// places; the last step puts them all in place, which a Cancel waits for once
// begun. What the steps write into is held in state: dropped when the job is
// cancelled or fails, so the folder is left as it was.
class PackingJob : public LongJob
{
    Q_OBJECT
public:
    // Why a step failed, for the user; empty when it went well.
    using Step = std::function<QString()>;
    // One slice of a step: true while the step has more; a failure, for the user, ends it.
    using Slice = std::function<bool(QString& failure)>;

    PackingJob(const QString& title, std::shared_ptr<void> state, QObject* parent = nullptr);
    ~PackingJob() override;

    // Adds a step run on the window's thread, shown with text while it runs.
    void addStep(const QString& text, const Step& step);
    // Adds a step run on the window's thread a short slice at a time, the loop
    // turning between slices, shown with text while it runs.
    void addSlicedStep(const QString& text, const Slice& slice);
    // Adds a step run on a stepped worker: it must touch nothing that needs the
    // window's thread, and unwind when a checkpoint answers false.
    void addWorkerStep(const QString& text, const Step& step);
    // Adds a worker step that, once begun, goes to its end: a Cancel meanwhile waits for it,
    // and is carried out after it only if steps remain. For the last step, which puts the
    // files in place: a job that has done so succeeded.
    void addUnbrokenStep(const QString& text, const Step& step);

protected:
    bool work() override;
    void abandon() override;

private:
    struct Entry
    {
        QString text;
        // The step of a worker; on the window's thread, its slices.
        Step step;
        Slice slice;
        bool unbroken = false;
    };
    QVector<Entry> steps;
    std::shared_ptr<void> state;
    // The worker of the step under way, and what that step answered.
    std::unique_ptr<SteppedWorker> worker;
    QString workerFailure;
    int done = 0;
};

#endif
