#include "canvas/undostepjob.h"

#include <QUndoCommand>

UndoStepJob::UndoStepJob(QUndoStack* undoStack, const QString& text, std::function<bool()> oneSlice,
                         std::function<void()> last, std::function<void()> lastCommands, std::function<void()> back,
                         QObject* parent)
    : LongJob(text, parent), stack(undoStack), slice(std::move(oneSlice)), conclude(std::move(last)),
      seal(std::move(lastCommands)), takenBack(std::move(back)), owner(parent)
{
    if (stack) {
        stack->beginMacro(text);
        open = true;
    }
}

UndoStepJob::~UndoStepJob()
{
    cancel();
    // Never started: the step is taken back all the same.
    if (open)
        abandon();
}

void UndoStepJob::closeStep()
{
    if (open && stack) {
        if (seal && owner)
            seal();
        stack->endMacro();
    }
    open = false;
}

bool UndoStepJob::work()
{
    if (slice && slice())
        return true;
    if (conclude)
        conclude();
    closeStep();
    return false;
}

void UndoStepJob::abandon()
{
    const bool wasOpen = open && stack;
    closeStep();
    if (!wasOpen || !owner)
        return;
    // The step closed last is on top: undone, then redone as obsolete, which takes it off the stack.
    if (auto* top = const_cast<QUndoCommand*>(stack->command(stack->index() - 1))) {
        stack->undo();
        top->setObsolete(true);
        stack->redo();
    }
    if (takenBack)
        takenBack();
}
