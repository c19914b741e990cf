/*
 * Takes one project through Reading, WaitingForPictures, Finishing and Writing to Done, where a
 * failed read or a target that cannot be opened leads at once. Each step() swaps the file's own
 * program-wide state in, lets advance() do a slice of the current stage, and swaps the program's
 * state back. The read and the write run on a SteppedWorker that returns control at checkpoints,
 * leaving their results in members that advance() reads once the worker has finished. The output
 * goes to SafeFileWriter objects, opened in beginWriting() and committed or cancelled in
 * endWriting().
 */
#include "document/batchconversionfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUndoStack>

#include "document/batchconversion.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/projectwriter.h"
#include "document/safefilewriter.h"
#include "document/sharedfunctions.h"
#include "document/steppedworker.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

// The share of a file's progress its read takes, and its read with the rest of its open.
const int READ_SHARE = 60;
const int OPEN_SHARE = 70;

}

// The member initialisers capture the program's values before the constructor body applies the
// file's. On the way out the order matters too: what the step changed is saved to file->own first,
// then the program's values return. The other way round, the file would take over the program's
// state and lose its own.
class BatchConversionFile::OwnState
{
public:
    explicit OwnState(BatchConversionFile* file) : file(file), program(ProgramState::current())
    {
        file->own.apply();
    }
    ~OwnState()
    {
        file->own = ProgramState::current();
        program.apply();
    }
    OwnState(const OwnState&) = delete;
    OwnState& operator=(const OwnState&) = delete;

private:
    BatchConversionFile* file;
    const ProgramState program;
};

BatchConversionFile::ProgramState BatchConversionFile::ProgramState::current()
{
    ProgramState state;
    state.pixelArtMode = KelvaneSettings::pixelArtMode;
    state.hasMissingImages = KelvaneSettings::hasMissingImages;
    state.missingImageFullPaths = KelvaneSettings::missingImageFullPaths;
    state.shownMissingImagesOnce = KelvaneSettings::shownMissingImagesOnceForThisFile;
    state.showMissingImages = KelvaneSettings::showMessageAboutMissingImages;
    state.detachedDocument = KelvaneSettings::detachedDocument;
    return state;
}

// Must set the same fields that current() reads. A value handled by just one of the two would leak
// between the open project and the file being converted.
void BatchConversionFile::ProgramState::apply() const
{
    KelvaneSettings::pixelArtMode = pixelArtMode;
    KelvaneSettings::hasMissingImages = hasMissingImages;
    KelvaneSettings::missingImageFullPaths = missingImageFullPaths;
    KelvaneSettings::shownMissingImagesOnceForThisFile = shownMissingImagesOnce;
    KelvaneSettings::showMessageAboutMissingImages = showMissingImages;
    KelvaneSettings::detachedDocument = detachedDocument;
}

// The undo stack is declared before the document, so it exists when the document receives its
// pointer and is destroyed after it. The file's own state starts as a copy of the program's, with
// two values then replaced.
BatchConversionFile::BatchConversionFile(const QString& sourceName, const QString& targetExtension,
                                         const QString& documentName)
    : source(sourceName), extension(targetExtension), undo(std::make_unique<QUndoStack>()),
      document(std::make_unique<KelxData>(undo.get(), documentName, nullptr)), own(ProgramState::current())
{
    // Nobody is asked about the images of a file that is only passing through, and
    // tag keys look their tags up in the document being converted.
    own.showMissingImages = false;
    own.detachedDocument = document.get();
    // Made here, an object of this thread, before the read asks it for pictures.
    document->pictureLoader();
}

BatchConversionFile::~BatchConversionFile()
{
    // The worker unwinds, and the document goes, with the file's own state.
    OwnState state(this);
    // The worker goes first, because the function it runs uses the document and the file writers
    // released below.
    worker.reset();
    holdSignals(false);
    if (file)
        file->cancel();
    if (twinFile)
        twinFile->cancel();
    // The loader is reached through the document, so its loads are cancelled while the document
    // still exists.
    document->pictureLoader()->cancelAll();
    document.reset();
}

PictureLoader* BatchConversionFile::pictures() const
{
    return document->pictureLoader();
}

bool BatchConversionFile::step()
{
    if (current == Done)
        return false;
    OwnState state(this);
    const bool more = advance();
    // Counted after advance(), so the gate of a job sees 0 on the first look at a new stage.
    ++stepsInStage;
    return more;
}

bool BatchConversionFile::stepWithoutLoop()
{
    // The braces end this swap before step() makes its own. Were the two nested, the inner one
    // would apply the older file->own and lose what the wait had changed.
    if (current == WaitingForPictures) {
        OwnState state(this);
        document->waitForPictures();
    }
    return step();
}

int BatchConversionFile::progress(int scale) const
{
    const qint64 read = qint64(READ_SHARE) * lineReached / qMax(1, document->readFileLines());
    const qint64 writing = qint64(100 - OPEN_SHARE) * animations.first / qMax(1, animations.second);
    qint64 part = 0;
    switch (current) {
    case Reading:
        part = qMin<qint64>(read, READ_SHARE);
        break;
    case WaitingForPictures:
    case Finishing:
        part = READ_SHARE;
        break;
    case Writing:
        part = OPEN_SHARE + qMin<qint64>(writing, 100 - OPEN_SHARE);
        break;
    case Done:
        part = 100;
        break;
    }
    // Whole only once the target has taken its place.
    return int(qMin<qint64>(part * scale / 100, current == Done ? scale : scale - 1));
}

void BatchConversionFile::enter(Stage stage)
{
    current = stage;
    // step() adds one after advance() returns, so the step that changes the stage brings this to
    // 0.
    stepsInStage = -1;
}

// Answers false just when the conversion is in Done, whether it got there by success or by
// failure; converted() tells the two apart.
bool BatchConversionFile::advance()
{
    switch (current) {
    case Reading:
        if (!worker) {
            // Nothing hears of a document half read.
            holdSignals(true);
            worker = std::make_unique<SteppedWorker>([this]() { read(); });
        }
        // readSucceeded is looked at once the worker has no more steps, since read() sets it as it
        // ends.
        if (worker->step())
            return true;
        worker.reset();
        holdSignals(false);
        if (!readSucceeded) {
            enter(Done);
            return false;
        }
        enter(WaitingForPictures);
        return true;
    case WaitingForPictures:
        // Nothing is done here while pictures are loading, so a caller that loops without letting
        // them arrive would spin.
        if (document->pictureLoader()->busy())
            return true;
        enter(Finishing);
        return true;
    case Finishing:
        if (document->finishOpeningStep())
            return true;
        // The file keeps its own pixel-art mode, whatever the open project's.
        KelvaneSettings::pixelArtMode = document->readPixelArtMode;
        if (!beginWriting()) {
            enter(Done);
            return false;
        }
        enter(Writing);
        return true;
    case Writing:
        if (worker->step())
            return true;
        // The worker is gone before endWriting() commits or cancels the files it was writing to.
        worker.reset();
        written = endWriting();
        enter(Done);
        return false;
    case Done:
        break;
    }
    return false;
}

bool BatchConversionFile::beginWriting()
{
    target = BatchConversion::targetName(document->projectFileName, extension);
    // The form follows from the target's last four letters, in either case, so "walk.KELJ" is
    // written as JSON too.
    json = target.right(4).toLower() == QLatin1String("kelj");
    // As a save leaves out the timelines without keys.
    for (int e = 0; e < document->entityCount(); ++e) {
        Entity* entity = document->entity(e);
        for (int a = 0; entity && a < entity->animationCount(); ++a) {
            if (Animation* animation = entity->animation(a))
                animation->deleteEmptyTimelines(true);
        }
    }
    // Here, once for both forms: the writers leave the files be.
    document->removeUnusedFiles();
    // Only in the folder the name is in: never through a link at the name.
    file = std::make_unique<SafeFileWriter>();
    if (!file->openInside(target, QFileInfo(target).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)) {
        reportWriteError(target, file->errorString());
        return false;
    }
    // For the target "walk.kelj" the twin is "walk.kelx".
    if (json && KelvaneSettings::alsoSaveKelxWithKelj) {
        // The XML twin is a copy: the conversion answers for the target alone.
        twin = target.left(target.size() - 4) + QStringLiteral("kelx");
        twinFile = std::make_unique<SafeFileWriter>();
        if (!twinFile->openInside(twin, QFileInfo(twin).absolutePath(), QIODevice::WriteOnly | QIODevice::Text)) {
            reportWriteError(twin, twinFile->errorString());
            // With no twinFile, write() and endWriting() go on with the target alone, so a twin
            // that cannot be opened does not fail the conversion.
            twinFile.reset();
        }
    }
    worker = std::make_unique<SteppedWorker>([this]() { write(); });
    return true;
}

// Turns the worker's results into files on disk. The target is committed first; a twin that was
// not written or does not commit is cancelled and reported, but the answer stays true.
bool BatchConversionFile::endWriting()
{
    if (!formWritten) {
        QString reason = QCoreApplication::translate("BatchConversionFile", "the project could not be written");
        // The most telling reason wins: an error of the file itself, then, for XML, a name that
        // form cannot hold, and otherwise the general text.
        if (file->failed()) {
            reason = file->errorString();
        } else if (!json) {
            const QString unheld = ProjectWriter(document.get(), nullptr, nullptr, nullptr).firstTextXmlCannotHold();
            if (!unheld.isEmpty())
                reason = QCoreApplication::translate("BatchConversionFile",
                                                     "the name %1 cannot be stored in the XML form (.kelx)")
                             .arg(unheld);
        }
        file->cancel();
        reportWriteError(target, reason);
        return false;
    }
    if (!file->commit()) {
        reportWriteError(target, file->errorString());
        return false;
    }
    // The commit is tried only when twinWritten is set, so a half-written twin never reaches its
    // name.
    if (twinFile && !(twinWritten && twinFile->commit())) {
        twinFile->cancel();
        reportWriteError(twin, twinFile->failed() ? twinFile->errorString()
                                                  : QCoreApplication::translate("BatchConversionFile",
                                                                                "the project could not be written"));
    }
    return true;
}

void BatchConversionFile::read()
{
    // This object is the current checkpoint just for the length of the read, and is taken away
    // again before the worker's function ends.
    ReadCheckpoint::setCurrent(this);
    turn.start();
    readSucceeded = document->readProjectFile(source);
    ReadCheckpoint::setCurrent(nullptr);
}

// Answers true while the read may go on. Within a slice it just looks for a stop request; once
// STEP_MILLISECONDS have passed it pauses the worker, which gives control back to advance().
bool BatchConversionFile::pass(qint64 line)
{
    lineReached = qMax(lineReached, line);
    if (!turn.hasExpired(ProjectWriter::STEP_MILLISECONDS))
        return !SteppedWorker::stopRequested();
    turn.restart();
    return SteppedWorker::pause();
}

void BatchConversionFile::write()
{
    formWritten = writeForm(file.get(), json);
    // The twin is begun only after the target's form was written whole, and it is XML in each
    // case.
    if (formWritten && twinFile)
        twinWritten = writeForm(twinFile.get(), false);
}

// Writes the document once in the form asked for. Success needs both the writer's word and a file
// without an error. The checkpoint callback stores the counts that progress() turns into the
// write's share.
bool BatchConversionFile::writeForm(SafeFileWriter* into, bool asJson)
{
    ProjectWriter writer(document.get(), nullptr, nullptr, nullptr);
    // The files nothing uses went before the write.
    writer.keepUnusedFiles();
    writer.yieldAtCheckpoints([this](int done, int total) { animations = {done, total}; });
    if (asJson)
        return writer.writeJson(into->device()) && !into->failed();
    return writer.writeXml(into->device(), false) == ProjectWriter::Written && !into->failed();
}

void BatchConversionFile::holdSignals(bool hold)
{
    // The flag makes repeated calls harmless, so the destructor can release the signals without
    // knowing which stage it interrupts.
    if (signalsHeld == hold)
        return;
    signalsHeld = hold;
    document->blockSignals(hold);
    undo->blockSignals(hold);
}
