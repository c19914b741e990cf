/*
 * Saves a project in short turns: begin() opens the temporary files, each work() lets the worker
 * that runs write() go a step further, and the last work() commits. The worker leaves its results
 * in written, twinWritten and unheld, which work() reads once the writer has ended. The generation
 * noted in the constructor is compared at every turn, so a document that was closed or replaced
 * ends the job with an error.
 */
#include "document/projectsavejob.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "document/kelxdata.h"
#include "document/projectwriter.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "document/steppedworker.h"
#include "packing/folderfilereplacemer.h"

namespace {

std::function<bool(int)>& saveStepGate()
{
    static std::function<bool(int)> gate;
    return gate;
}

}

ProjectSaveJob::ProjectSaveJob(KelxData* saved, const QString& fileName, QObject* parent)
    : SteppedJob(tr("Saving"), [this]() { write(); }, parent), document(saved), name(fileName),
      suppression(std::make_unique<KelvaneSettings::AutoSaveSuppressor>())
{
    json = fileName.right(4).toLower() == QLatin1String("kelj");
    // Swaps the last four characters, so "a.kelj" gets the twin "a.kelx"; the rest of the name
    // keeps its case.
    if (json && KelvaneSettings::alsoSaveKelxWithKelj)
        twin = fileName.left(fileName.size() - 4) + QStringLiteral("kelx");
    if (document)
        generation = document->generation();
    setText(tr("Saving %1").arg(QFileInfo(fileName).fileName()));
}

ProjectSaveJob::~ProjectSaveJob()
{
    // Cancelled here because a virtual call made from the base destructor would no longer reach
    // this class's abandon().
    cancel();
}

void ProjectSaveJob::setFileTable(const FolderFileReplacemer& table)
{
    fileTable = std::make_unique<FolderFileReplacemer>(table);
}

void ProjectSaveJob::setStepGate(std::function<bool(int)> gate)
{
    saveStepGate() = std::move(gate);
}

bool ProjectSaveJob::runFirstTurn()
{
    if (!isRunning())
        return false;
    begin();
    QElapsedTimer turn;
    turn.start();
    bool more = isRunning();
    while (more && isRunning() && !turn.hasExpired(SLICE_MILLISECONDS))
        more = work();
    // work() also returns false after failWith(), so the end counts as a success only while the
    // job is still running.
    if (isRunning() && !more)
        finish(Succeeded);
    return isRunning();
}

void ProjectSaveJob::begin()
{
    // Begun by its first turn already, or by the loop.
    if (begun)
        return;
    begun = true;
    if (!documentKept()) {
        failWith(tr("the project was closed before it was saved"));
        return;
    }
    // Only in the folder the name is in: never through a link at the name.
    file = std::make_unique<SafeFileWriter>();
    if (!file->openInside(name, QFileInfo(name).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)) {
        reportWriteError(name, file->errorString());
        failWith(file->errorString());
        return;
    }
    if (!twin.isEmpty()) {
        // The twin is a copy: the save answers for the project file alone.
        twinFile = std::make_unique<SafeFileWriter>();
        if (!twinFile->openInside(twin, QFileInfo(twin).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)) {
            // A twin that cannot be opened does not stop the save: the error is kept for the end,
            // and the null twinFile makes write() skip it.
            twinError = twinFile->errorString();
            twinFile.reset();
        }
    }
    SteppedJob::begin();
}

bool ProjectSaveJob::work()
{
    if (!documentKept()) {
        failWith(tr("the project was closed while it was saved"));
        return false;
    }
    const std::function<bool(int)>& gate = saveStepGate();
    // A held step answers true, meaning more to do, so the job stays alive without moving the
    // writer.
    if (gate && !gate(stepsTaken))
        return true;
    ++stepsTaken;
    const bool more = SteppedJob::work();
    setProgress(animationsDone, animationsTotal);
    if (more)
        return true;
    // The writer has ended: only now, whole, do the files take their places.
    if (!written) {
        QString reason = tr("the project could not be written");
        if (file->failed())
            reason = file->errorString();
        else if (!unheld.isEmpty())
            reason = tr("the name %1 cannot be stored in the XML form (.kelx); save the project as .kelj").arg(unheld);
        reportWriteError(name, reason);
        failWith(reason);
        return false;
    }
    // The project is committed before its twin, and a failure returns at once, so no new twin
    // takes its place beside a project that was not written.
    if (!file->commit()) {
        reportWriteError(name, file->errorString());
        failWith(file->errorString());
        return false;
    }
    if (twinFile) {
        if (!twinWritten)
            twinError = twinFile->failed() ? twinFile->errorString() : tr("the project could not be written");
        else if (!twinFile->commit())
            twinError = twinFile->errorString();
    }
    if (!twinError.isEmpty())
        reportWriteError(twin, twinError);
    document->projectFileName = name;
    setProgress(animationsTotal, animationsTotal);
    suppression.reset();
    return false;
}

void ProjectSaveJob::abandon()
{
    // The writer returns from its next checkpoint, writing nothing more; its thread is joined.
    SteppedJob::abandon();
    // The files are cancelled after the base has joined the worker, which writes to their devices
    // until then.
    if (file)
        file->cancel();
    if (twinFile)
        twinFile->cancel();
    suppression.reset();
}

void ProjectSaveJob::write()
{
    if (!document || !file)
        return;
    written = writeForm(file.get(), json);
    // Looks for a text the XML form cannot hold only when neither the file nor a stop explains the
    // failure, as this walks the whole document again.
    if (!written && !json && !file->failed() && !SteppedWorker::stopRequested()) {
        ProjectWriter check(document, fileTable.get(), nullptr, nullptr);
        check.yieldAtCheckpoints();
        unheld = check.firstTextXmlCannotHold();
    }
    if (written && twinFile)
        twinWritten = writeForm(twinFile.get(), false);
}

bool ProjectSaveJob::writeForm(SafeFileWriter* into, bool asJson)
{
    ProjectWriter writer(document, fileTable.get(), nullptr, nullptr);
    writer.keepUnusedFiles();
    writer.yieldAtCheckpoints([this](int done, int total) {
        animationsDone = done;
        animationsTotal = total;
    });
    const bool complete = asJson ? writer.writeJson(into->device())
                                 : writer.writeXml(into->device(), false) == ProjectWriter::Written;
    // The writer may end normally although the file has failed, so both have to agree.
    return complete && !into->failed();
}

bool ProjectSaveJob::documentKept() const
{
    return document && document->generation() == generation;
}
