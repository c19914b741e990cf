#ifndef UNDOSTEPJOB_H
#define UNDOSTEPJOB_H

#include <QPointer>
#include <QUndoStack>

#include <functional>

#include "document/longjob.h"

// An edit long enough to run as a job of the window's loop, kept as one named undo
// step: the step opens when the job is made (what its launcher pushes first goes in
// it), each slice pushes its commands into it, and it closes when the job ends. A
// cancelled or failed job takes its step back: the document is as it was and the
// step is gone from the stack. Its parent is what the commands act on.
class UndoStepJob : public LongJob
{
    Q_OBJECT
public:
    // slice answers whether there is more to do; conclude runs once every slice is
    // done, inside the step; seal pushes the step's last commands however it ends,
    // before a cancelled step is taken back; takenBack runs after that.
    UndoStepJob(QUndoStack* stack, const QString& text, std::function<bool()> slice, std::function<void()> conclude,
                std::function<void()> seal, std::function<void()> takenBack = {}, QObject* parent = nullptr);
    ~UndoStepJob() override;

    // For the slices: how far the edit has come.
    void reportProgress(int value, int maximum) { setProgress(value, maximum); }

protected:
    bool work() override;
    void abandon() override;

private:
    void closeStep();

    QPointer<QUndoStack> stack;
    std::function<bool()> slice;
    std::function<void()> conclude;
    std::function<void()> seal;
    std::function<void()> takenBack;
    // What the commands act on: once it has gone, the step is only closed.
    QPointer<QObject> owner;
    bool open = false;
};

#endif
