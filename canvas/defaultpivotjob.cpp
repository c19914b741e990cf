/*
 * Changes default pivots in slices, gathering all commands in one undo step kept off the
 * document's stack until the end. Each work() call either shifts keys that follow the current
 * file's pivot or, when that walk has no more, pushes the pivot change of the next file. Success
 * moves the gathered step onto the stack and runs the closing commands; a cancel, or destruction
 * before that, takes the step back. Opening commands and pivots must be given before launch(),
 * which works out the progress total from the queue.
 */
#include "canvas/defaultpivotjob.h"

#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/gatheredundostep.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/editorfeedback.h"

DefaultPivotJob::DefaultPivotJob(KelxData* document, QUndoStack* stack, const QString& text)
    : LongJob(tr("Changing Default Pivot"), document), document(document), stack(stack), stepText(text),
      step(std::make_unique<GatheredUndoStep>(text)), generation(document ? document->generation() : 0)
{
    // No autosave catches the project halfway.
    suppression.emplace();
}

DefaultPivotJob::~DefaultPivotJob()
{
    // cancel() may already have gone through abandon() to takeBack(); the second call then finds
    // step null and does nothing.
    cancel();
    takeBack();
}

// Takes ownership of the command: the gathered step's stack gets it, or it is deleted here once
// the step is gone.
void DefaultPivotJob::open(QUndoCommand* command)
{
    if (step && command)
        step->stack()->push(command);
    else
        delete command;
}

void DefaultPivotJob::changePivot(File* file, double x, double y)
{
    if (file)
        pivots.append({file->address(), QPointF(x, y)});
}

void DefaultPivotJob::setClosing(const std::function<void()>& closingCommands)
{
    closing = closingCommands;
}

void DefaultPivotJob::launch()
{
    // One file's walk is measured by the document's whole sprite key count, so 200 keys and 3
    // queued files give a total of 600.
    keysPerWalk = document ? document->spriteKeyCount() : 0;
    setProgress(0, keysPerWalk * pivots.size());
    connect(this, &LongJob::ended, this, &QObject::deleteLater);
    start();
    EditorFeedback::current().showJob(this);
    // After the progress's own link: it is gone before the failure is told.
    connect(this, &LongJob::ended, this, [this](LongJob::Outcome outcome) {
        if (outcome == Failed)
            Prompts::instance()->warning(title(), failure());
    });
}

DefaultPivotJob* DefaultPivotJob::launchForFiles(KelxData* document, QUndoStack* stack, const QString& text,
                                                 const QVector<QPair<File*, QPointF>>& pivots)
{
    if (!document || !stack)
        return nullptr;
    QPointer<KelvaneCanvasScene> scene = EditorContext::mainScene;
    auto* job = new DefaultPivotJob(document, stack, text);
    job->open(new ObjectSelectionCommand(scene, false, false, false));
    for (const auto& [file, pivot] : pivots)
        job->changePivot(file, pivot.x(), pivot.y());
    QPointer<QUndoStack> target = stack;
    job->setClosing([target, scene]() { target->push(new ObjectSelectionCommand(scene, true, false, false)); });
    connect(job, &LongJob::ended, document, [document](LongJob::Outcome outcome) {
        if (outcome == Succeeded)
            document->refreshScene(true, false);
    });
    job->launch();
    return job;
}

bool DefaultPivotJob::documentKept() const
{
    return document && stack && document->generation() == generation;
}

File* DefaultPivotJob::pivotFile(int index) const
{
    const AddressWrapper& file = pivots.at(index).file;
    return file.isEmpty() ? nullptr : file.address()->file(false);
}

bool DefaultPivotJob::nextFile()
{
    // The finished walk's count is banked before the walk is reset, so progress goes on from there
    // instead of falling back to zero.
    done += walk.visited;
    walk = PivotWalk();
    if (++current >= pivots.size())
        return false;
    if (File* file = pivotFile(current)) {
        const QPointF pivot = pivots.at(current).pivot;
        step->stack()->push(new ChangeDefaultPivotPointCommand(file, pivot.x(), pivot.y()));
        setText(tr("Keeping the sprites that follow the pivot of %1 in place").arg(file->fileName(false)));
    }
    return true;
}

bool DefaultPivotJob::work()
{
    if (!documentKept()) {
        failWith(tr("The project was closed while its sprites were kept in place for a new default pivot."));
        return false;
    }
    // current starts at -1, so the first call shifts nothing and goes straight to nextFile(),
    // which sets the first pivot before its keys are walked.
    const bool more = current >= 0
        && document->shiftKeysForDefaultPivot(pivotFile(current), walk, KEYS_PER_CALL, step->stack());
    if (!more && !nextFile()) {
        pushStep();
        return false;
    }
    setProgress(done + walk.visited, keysPerWalk * pivots.size());
    return true;
}

void DefaultPivotJob::pushStep()
{
    suppression.reset();
    step->close();
    UndoMacroGuard whole(stack, stepText);
    // release() leaves step null, so the takeBack() run by the destructor no longer undoes what
    // the stack now owns.
    stack->push(step.release());
    if (closing)
        closing();
}

void DefaultPivotJob::abandon()
{
    takeBack();
}

void DefaultPivotJob::takeBack()
{
    suppression.reset();
    // A project emptied under the job has nothing left to take back.
    if (step && documentKept())
        step->takeBack();
    step.reset();
}
