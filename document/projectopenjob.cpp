#include "document/projectopenjob.h"

#include <QDir>
#include <QUndoStack>

#include <climits>

#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"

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

bool ProjectOpenJob::work()
{
    if (!reader.joinable() && !readDone) {
        document->clear();
        // Nothing is told of a document half read; nothing in it is shown meanwhile either.
        signalsHeld = true;
        document->blockSignals(true);
        if (QUndoStack* undo = document->undoStack())
            undo->blockSignals(true);
        // Made here, an object of this thread, before the read asks it for pictures.
        document->pictureLoader();
        reader = std::thread([this]() { read(); });
    }
    readerTurn.release();
    windowTurn.acquire();
    if (!readDone) {
        setProgress(int(qMin(lineReached, qint64(INT_MAX))), document->readFileLines());
        return true;
    }
    stopReading();
    if (!readSucceeded) {
        failWith(tr("The project %1 could not be read.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    setProgress(document->readFileLines(), document->readFileLines());
    return false;
}

void ProjectOpenJob::abandon()
{
    stopReading();
    // What the read sent for decoding is not wanted any more.
    document->pictureLoader()->cancelAll();
}

void ProjectOpenJob::read()
{
    readerTurn.acquire();
    ReadCheckpoint::setCurrent(this);
    turn.start();
    readSucceeded = !stopping.load() && document->readProjectFile(path);
    ReadCheckpoint::setCurrent(nullptr);
    readDone = true;
    windowTurn.release();
}

bool ProjectOpenJob::pass(qint64 line)
{
    if (stopping.load())
        return false;
    if (line > lineReached)
        lineReached = line;
    if (turn.hasExpired(SLICE_MILLISECONDS)) {
        windowTurn.release();
        readerTurn.acquire();
        turn.restart();
    }
    return !stopping.load();
}

void ProjectOpenJob::stopReading()
{
    stopping = true;
    if (reader.joinable()) {
        // Its last turn: the read sees the stop at its next element and ends.
        if (!readDone) {
            readerTurn.release();
            windowTurn.acquire();
        }
        reader.join();
    }
    if (signalsHeld) {
        signalsHeld = false;
        document->blockSignals(false);
        if (QUndoStack* undo = document->undoStack())
            undo->blockSignals(false);
    }
}
