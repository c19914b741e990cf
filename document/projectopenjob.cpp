#include "document/projectopenjob.h"

#include <QDir>
#include <QUndoStack>

#include <climits>

#include "document/heapsettings.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/steppedworker.h"

ProjectOpenJob::ProjectOpenJob(KelxData* document, const QString& fileName, QObject* parent)
    : LongJob(tr("Open Project"), parent), document(document), path(fileName)
{
    setText(tr("Loading %1").arg(QDir::toNativeSeparators(fileName)));
}

ProjectOpenJob::~ProjectOpenJob()
{
    cancel();
    stopReading();
}

void ProjectOpenJob::addStep(std::function<bool()> step)
{
    steps.append(std::move(step));
}

bool ProjectOpenJob::work()
{
    if (!readDone) {
        if (!reader) {
            document->clear();
            // Nothing is told of a document half read; nothing in it is shown meanwhile either.
            signalsHeld = true;
            document->blockSignals(true);
            if (QUndoStack* undo = document->undoStack())
                undo->blockSignals(true);
            // Made here, an object of this thread, before the read asks it for pictures.
            // The decodes leave the read a core of its own.
            document->pictureLoader()->leaveCoreForRead(true);
            reader = std::make_unique<SteppedWorker>([this]() { read(); });
        }
        if (reader->step()) {
            setProgress(int(qMin(lineReached, qint64(INT_MAX))), document->readFileLines());
            return true;
        }
        readDone = true;
        stopReading();
        if (!readSucceeded) {
            failWith(tr("The project %1 could not be read.").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        // The headers judged beside the read give the sizes the project did not record.
        document->pictureLoader()->settleJudgedSizes();
        setProgress(document->readFileLines(), document->readFileLines());
        return true;
    }
    if (document->finishOpeningStep())
        return true;
    while (!steps.isEmpty()) {
        if (steps.first()())
            return true;
        steps.removeFirst();
    }
    return false;
}

void ProjectOpenJob::abandon()
{
    stopReading();
    // What the read sent for decoding is not wanted any more.
    document->pictureLoader()->cancelAll();
    // A project read whole but not yet shown goes as a half-read one does.
    if (readSucceeded)
        document->clear();
}

void ProjectOpenJob::read()
{
    ReadCheckpoint::setCurrent(this);
    turn.start();
    readSucceeded = document->readProjectFile(path);
    // The read's passing blocks (the file's text, its parts) go back before the window
    // builds its views of the project.
    HeapSettings::giveBackFreed();
    ReadCheckpoint::setCurrent(nullptr);
}

bool ProjectOpenJob::pass(qint64 line)
{
    if (line > lineReached)
        lineReached = line;
    if (turn.hasExpired(SLICE_MILLISECONDS)) {
        if (!SteppedWorker::pause())
            return false;
        turn.restart();
    }
    return !SteppedWorker::stopRequested();
}

void ProjectOpenJob::stopReading()
{
    // Its last turn: the read sees the stop at its next element and ends.
    reader.reset();
    if (signalsHeld) {
        signalsHeld = false;
        document->blockSignals(false);
        if (QUndoStack* undo = document->undoStack())
            undo->blockSignals(false);
        document->pictureLoader()->leaveCoreForRead(false);
    }
}
