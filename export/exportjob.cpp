/*
 * Runs an ExportRun as a job on the window's loop. launch() waits for the document's pictures,
 * then creates and shows the job; begin() prepares the run, work() takes one step at a time until
 * the queue is empty and then concludes, and abandon() undoes it.
 */
#include "export/exportjob.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "document/kelxdata.h"
#include "export/picturewait.h"
#include "model/animation.h"
#include "model/editorfeedback.h"

ExportJob::ExportJob(const ExportSettings& settings, Animation* animation, QWidget* window, const QString& baseName,
                     const QVector<ExportRun::Job>& exported, bool isBatch, const QStringList& kelms)
    : LongJob(QCoreApplication::translate("ExportJob", "Exporting Images"), window),
      run(new ExportRun(settings, animation, window)), base(baseName), jobs(exported), kelmFiles(kelms),
      batch(isBatch)
{
    // The run belongs to the job, so the captured pointer outlives the callback.
    run->onProgress = [this](int value, int maximum, const QString& text) {
        setText(text);
        setProgress(value, maximum);
    };
}

ExportJob::~ExportJob()
{
    // Cancelled here and not left to the base destructor: virtual calls made from there no longer
    // reach this class's overrides, and run is gone by then.
    cancel();
}

void ExportJob::launch(QWidget* window, const ExportSettings& settings, Animation* animation, const QString& base,
                       const QVector<ExportRun::Job>& jobs, bool batch, const QStringList& kelmFiles,
                       const std::function<void(LongJob::Outcome)>& done)
{
    KelxData* document = animation ? animation->model() : nullptr;
    // Captures by value, since the pictures may arrive after launch() has returned.
    const auto startJob = [=]() {
        auto* job = new ExportJob(settings, animation, window, base, jobs, batch, kelmFiles);
        job->start();
        EditorFeedback::current().showJob(job);
        // After the progress has gone: the outcome is told over the window.
        connect(job, &LongJob::ended, job, [job, done](LongJob::Outcome outcome) {
            job->deleteLater();
            if (outcome != LongJob::Cancelled)
                job->run->tell();
            if (done)
                done(outcome);
        });
    };
    if (!document) {
        if (done)
            done(LongJob::Failed);
        return;
    }
    PictureWait::thenWhenArrived(document, window, startJob, [done]() {
        if (done)
            done(LongJob::Cancelled);
    });
}

void ExportJob::begin()
{
    if (!run->prepare(base, jobs, batch, kelmFiles)) {
        failWith(QCoreApplication::translate("ExportJob", "There is nothing to export."));
        return;
    }
    LongJob::begin();
}

bool ExportJob::work()
{
    // False comes back as soon as the last step has run, so the same slice goes on to conclude the
    // run.
    if (run->step())
        return true;
    if (run->conclude())
        return false;
    if (run->aborted() && run->failure().isEmpty())
        cancel();
    else
        failWith(run->failure());
    return false;
}

void ExportJob::abandon()
{
    run->abandon();
}
