#ifndef BATCHCONVERSIONFILE_H
#define BATCHCONVERSIONFILE_H

#include <QElapsedTimer>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

#include "document/readcheckpoint.h"

class KelxData;
class PictureLoader;
class QUndoStack;
class SafeFileWriter;
class SteppedWorker;

// One project file converted to the other form beside itself, in a document of its
// own, in short steps that the window's loop drives: the read and the write run on a
// stepped worker a few milliseconds a step, the rest of the open between them. The
// program-wide state that an open and a save read or change (pixel-art mode, missing
// images, the document tags are looked up in) is the file's own during its steps and
// the program's between them. The target takes its place only once written whole;
// deleted before, the conversion leaves it as it was.
class BatchConversionFile : private ReadCheckpoint
{
public:
    enum Stage { Reading, WaitingForPictures, Finishing, Writing, Done };

    BatchConversionFile(const QString& source, const QString& targetExtension, const QString& documentName);
    ~BatchConversionFile() override;
    BatchConversionFile(const BatchConversionFile&) = delete;
    BatchConversionFile& operator=(const BatchConversionFile&) = delete;

    // One step of the conversion; true while there is more. While the stage is
    // WaitingForPictures a step does nothing: the pictures arrive through the loop.
    bool step();
    // The same, the pictures taken at once rather than through the loop.
    bool stepWithoutLoop();

    Stage stage() const { return current; }
    // The steps taken since the stage began.
    int stageSteps() const { return stepsInStage; }
    // The file's document's pictures, which tell when the last one has arrived.
    PictureLoader* pictures() const;
    // Once done: whether the target was written.
    bool converted() const { return written && current == Done; }
    QString targetName() const { return target; }
    // How far the conversion is, out of scale.
    int progress(int scale) const;

private:
    // The program-wide values an open or a save reads or changes.
    struct ProgramState
    {
        static ProgramState current();
        void apply() const;

        bool pixelArtMode = false;
        bool hasMissingImages = false;
        QVector<QString> missingImageFullPaths;
        bool shownMissingImagesOnce = false;
        bool showMissingImages = false;
        KelxData* detachedDocument = nullptr;
    };
    // Swaps the file's own state in for its lifetime.
    class OwnState;

    bool advance();
    void enter(Stage stage);
    bool beginWriting();
    bool endWriting();
    // On the worker.
    void read();
    void write();
    bool writeForm(SafeFileWriter* into, bool json);
    bool pass(qint64 line) override;
    void holdSignals(bool hold);

    QString source;
    QString extension;
    QString target;
    QString twin;
    std::unique_ptr<QUndoStack> undo;
    std::unique_ptr<KelxData> document;
    ProgramState own;
    Stage current = Reading;
    int stepsInStage = 0;
    std::unique_ptr<SteppedWorker> worker;
    std::unique_ptr<SafeFileWriter> file;
    std::unique_ptr<SafeFileWriter> twinFile;
    bool signalsHeld = false;
    bool json = false;
    bool written = false;
    // Set by the worker on its turns: how the read and the writes went, the line the
    // read has reached, the animations written of how many.
    bool readSucceeded = false;
    bool formWritten = false;
    bool twinWritten = false;
    qint64 lineReached = 0;
    QPair<int, int> animations;
    QElapsedTimer turn;
};

#endif
