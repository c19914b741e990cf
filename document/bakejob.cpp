/*
 * Writes a baked project in turns shared between a worker thread and the window's thread. The
 * writer on the worker calls back through showAnimation and poseFrames, which hand the canvas work
 * to the window and pause until it is done. work() drives the turns and commits the file once the
 * writer has ended well. Both work() and abandon() finish through putBack, which restores the main
 * instance and autosave.
 */
#include "document/bakejob.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <climits>

#include "document/kelxdata.h"
#include "document/safefilewriter.h"
#include "document/steppedworker.h"
#include "model/animation.h"
#include "model/editorqueries.h"
#include "model/entity.h"

BakeJob::BakeJob(KelxData* baked, std::unique_ptr<SafeFileWriter> output, const QString& fileName, bool json)
    : SteppedJob(QCoreApplication::translate("BakeJob", "Baking"),
                 [this, json]() {
                     // Runs on the worker. Returning early leaves written false, which work()
                     // later reports as a failure.
                     if (!document || !file)
                         return;
                     written = json ? document->saveBakedFileAsJson(file->device(), this)
                                    : document->writeBakedXml(file->device(), this);
                 }),
      document(baked), file(std::move(output)), name(fileName),
      suppression(std::make_unique<KelvaneSettings::AutoSaveSuppressor>())
{
    // Remembered so that documentKept can notice when the same object has come to hold another
    // project.
    if (document)
        generation = document->generation();
    EditorQueries& editor = EditorQueries::current();
    // Without a main instance shownBefore stays null, so putBack has no animation to restore, and
    // the frame total stays 0.
    if (document && editor.hasMainInstance()) {
        shownBefore = editor.mainInstanceAnimation();
        timeBefore = editor.mainCurrentTime();
        qint64 total = 0;
        for (int e = 0; e < document->entityCount(); ++e) {
            const Entity* entity = document->entity(e);
            for (int a = 0; entity && a < entity->animationCount(); ++a)
                total += frameCount(entity->animation(a));
        }
        framesTotal = int(qMin<qint64>(total, INT_MAX));
    }
    setText(QCoreApplication::translate("BakeJob", "Baking"));
    setProgress(0, framesTotal);
}

BakeJob::~BakeJob()
{
    // Stops the job while the file and document members used by the worker still exist.
    cancel();
}

int BakeJob::frameCount(const Animation* animation)
{
    if (!animation || animation->snappingInterval() < 1 || animation->length() <= 0)
        return 0;
    const qint64 step = animation->snappingInterval();
    // Rounds up, so a last partial step counts. Length 1000 with interval 300 gives 1299 / 300 = 4
    // frames, at 0, 300, 600 and 900; length 900 gives 3. The sum is done in 64 bits so that it
    // cannot overflow.
    return int(qMin<qint64>((qint64(animation->length()) + step - 1) / step, INT_MAX));
}

bool BakeJob::work()
{
    // Checked before each turn, since the writer walks the document during it.
    if (!documentKept()) {
        failWith(QCoreApplication::translate("BakeJob", "the project was closed while it was baked"));
        return false;
    }
    if (SteppedJob::work())
        return true;
    // The writer has ended: only now, whole, does the file take its place.
    putBack();
    if (!written) {
        failWith(file && file->failed() ? file->errorString()
                                        : QCoreApplication::translate("BakeJob", "the baked project could not be written"));
        return false;
    }
    if (!file->commit()) {
        failWith(file->errorString());
        return false;
    }
    return false;
}

void BakeJob::abandon()
{
    // The writer returns from its next turn, touching nothing; its thread is joined.
    SteppedJob::abandon();
    // Cancelled only after the base class has stopped the writer, which may use the file's device
    // until then.
    if (file)
        file->cancel();
    putBack();
}

bool BakeJob::showAnimation(Animation* animation)
{
    return onWindow([this, animation]() {
        EditorQueries::current().setMainInstanceAnimation(animation);
        setText(QCoreApplication::translate("BakeJob", "Baking Animation %1").arg(animation->name()));
    });
}

bool BakeJob::poseFrame(const std::function<void()>& frame)
{
    // A single frame is a batch that reports at once that no more follow.
    return poseFrames([&frame]() {
        frame();
        return false;
    });
}

bool BakeJob::poseFrames(const std::function<bool()>& frame)
{
    // The writer waits while its frames are posed: they may use what it holds.
    bool more = true;
    while (more) {
        const bool posed = onWindow([this, &frame, &more]() {
            QElapsedTimer batch;
            batch.start();
            // At least one frame is posed per turn, however long it takes; more follow until the
            // slice is used up or frame() returns false. The captured references stay valid
            // because the writer is paused meanwhile.
            do {
                more = frame();
                ++framesDone;
            } while (more && !batch.hasExpired(SLICE_MILLISECONDS));
            setProgress(framesDone, framesTotal);
        });
        if (!posed)
            return false;
    }
    return true;
}

bool BakeJob::onWindow(std::function<void()> fn)
{
    // Nothing is handed over once the worker is to stop: it would run after the writer
    // has returned.
    if (SteppedWorker::stopRequested())
        return false;
    // The function is queued before the pause, which lets the window's thread run it. A false
    // result tells the writer to stop.
    SteppedWorker::onOwner(std::move(fn));
    return SteppedWorker::pause();
}

bool BakeJob::documentKept() const
{
    return document && document->generation() == generation;
}

void BakeJob::putBack()
{
    // Both the normal end and abandon() come here, so the flag keeps a second call from moving the
    // canvas again.
    if (putAlready)
        return;
    putAlready = true;
    // Released ahead of the early return, so autosave resumes even when the project is gone.
    suppression.reset();
    if (!shownBefore || !documentKept())
        return;
    EditorQueries& editor = EditorQueries::current();
    // The animation goes first, so that the time is set on the restored one. The pointer is used
    // only while documentKept holds, as it belongs to that project.
    editor.setMainInstanceAnimation(shownBefore);
    editor.setCurrentTime(timeBefore, false);
}
