/*
 * Converts a list of files from a zero-interval timer, one BatchConversionFile at a time. Each
 * timeout runs turn(), which repeats advance() until its time slice is used up, pictures are
 * awaited, or the list ends. While pictures load, the timer is stopped, and the loader's
 * allArrived signal starts it again. A file that fails is listed as skipped and the job moves on
 * to the next.
 */
#include "document/batchconversionjob.h"

#include <QElapsedTimer>
#include <QPointer>

#include "document/pictures/pictureloader.h"

namespace {

// One gate shared by all jobs, made on first use.
std::function<bool(int, BatchConversionFile::Stage, int)>& conversionStepGate()
{
    static std::function<bool(int, BatchConversionFile::Stage, int)> gate;
    return gate;
}

}

BatchConversionJob::BatchConversionJob(const QStringList& sources, const QString& targetExtension,
                                       const QString& name, QObject* parent)
    : LongJob(tr("Converting %n files to %1", nullptr, sources.size()).arg(targetExtension), parent),
      files(sources), target(targetExtension), documentName(name)
{
    setProgress(0, files.size() * FILE_PROGRESS);
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, this, &BatchConversionJob::turn);
}

BatchConversionJob::~BatchConversionJob()
{
    // Cancelled here, while abandon() still reaches this class; in the base's destructor the
    // virtual call no longer would.
    cancel();
}

BatchConversionFile::Stage BatchConversionJob::stage() const
{
    return converting ? converting->stage() : BatchConversionFile::Done;
}

void BatchConversionJob::setStepGate(std::function<bool(int, BatchConversionFile::Stage, int)> gate)
{
    conversionStepGate() = std::move(gate);
}

void BatchConversionJob::begin()
{
    turns.start();
}

void BatchConversionJob::abandon()
{
    turns.stop();
    // The target under way is dropped; the files converted so far stay, each a whole project.
    converting.reset();
    // next is raised only after a file is finished, so the one just dropped counts as left over.
    results.stopped = next < files.size();
}

void BatchConversionJob::turn()
{
    QPointer<BatchConversionJob> self(this);
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    while (more && !slice.hasExpired(SLICE_MILLISECONDS)) {
        more = advance();
        // advance() can end with the job deleted or cancelled by whoever listens to it, so the
        // QPointer is tested before a member is used.
        if (!self || !isRunning())
            return;
        if (more && waitingForPictures())
            return;
    }
    if (!more) {
        turns.stop();
        finish(Succeeded);
    }
}

bool BatchConversionJob::advance()
{
    if (!converting) {
        if (next >= files.size())
            return false;
        setText(tr("converting %1 to %2 (%3/%4)").arg(files.at(next), target).arg(next + 1).arg(files.size()));
        // Setting the text can lead to a cancel, after which no new conversion may begin.
        if (!isRunning())
            return false;
        converting = std::make_unique<BatchConversionFile>(files.at(next), target, documentName);
        // Once its last picture has come, the turns go on.
        connect(converting->pictures(), &PictureLoader::allArrived, this, [this]() {
            if (isRunning() && !turns.isActive())
                turns.start();
        });
    }
    const auto& gate = conversionStepGate();
    // A closed gate answers true without a step, so the job stays alive and asks again.
    if (gate && !gate(next, converting->stage(), converting->stageSteps()))
        return true;
    if (converting->step()) {
        // Each file is worth 100 parts: the third file (next is 2) at 50 gives 250.
        setProgress(next * FILE_PROGRESS + converting->progress(FILE_PROGRESS), files.size() * FILE_PROGRESS);
        return true;
    }
    if (converting->converted())
        results.written.append(BatchConversion::targetName(files.at(next), target));
    else
        results.skipped.append(files.at(next));
    converting.reset();
    ++next;
    setProgress(next * FILE_PROGRESS, files.size() * FILE_PROGRESS);
    return next < files.size();
}

// Stops the timer only while the loader is busy; otherwise the next step leaves the stage by
// itself.
bool BatchConversionJob::waitingForPictures()
{
    if (!converting || converting->stage() != BatchConversionFile::WaitingForPictures
        || !converting->pictures()->busy())
        return false;
    turns.stop();
    return true;
}
