#ifndef PROJECTSAVEJOB_H
#define PROJECTSAVEJOB_H

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "document/steppedjob.h"
#include "model/kelvanesettings.h"

class FolderFileReplacemer;
class KelxData;
class SafeFileWriter;

// The project saved by the user as a job of the window's loop: the writer walks
// the document on a stepped worker, a few milliseconds a turn, into a temporary
// file beside the project file. Only when the whole write succeeds does the file
// take its place (and, for a JSON save with its XML twin asked for, the twin
// beside it); cancelled or failed, nothing is written. The window takes no edit
// while it runs, so the write never starts again as an autosave does.
class ProjectSaveJob : public SteppedJob
{
    Q_OBJECT
public:
    // Saves document as fileName, in the form its extension names. The unused
    // files are the caller's to remove before it starts.
    ProjectSaveJob(KelxData* document, const QString& fileName, QObject* parent = nullptr);
    ~ProjectSaveJob() override;

    // Writes the folders and files by table in place of the document's own; before the start.
    void setFileTable(const FolderFileReplacemer& table);

    QString fileName() const { return name; }
    // After an XML save failed because of it: the first text the XML form
    // cannot hold, quoted, with where it stands. Empty otherwise.
    QString unheldText() const { return unheld; }
    // After a JSON save: why its XML twin was not written; empty when it was or none was asked.
    QString twinFailure() const { return twinError; }
    QString twinName() const { return twin; }

    // Runs the save's first turn at once, without waiting for the window's loop: a small
    // project is written within it, and the job ends there, its outcome told before this
    // returns. True while it runs on. For a started job whose end is already listened to.
    bool runFirstTurn();

    // Tests hold every save between its steps: while gate answers false for the
    // steps taken so far, the job takes no more (a cancel still ends it). An
    // empty gate lets them go.
    static void setStepGate(std::function<bool(int taken)> gate);

protected:
    void begin() override;
    bool work() override;
    void abandon() override;

private:
    // On the worker: the project, then its twin, into their temporary files.
    void write();
    bool writeForm(SafeFileWriter* file, bool json);
    bool documentKept() const;

    QPointer<KelxData> document;
    QString name;
    QString twin;
    std::unique_ptr<SafeFileWriter> file;
    std::unique_ptr<SafeFileWriter> twinFile;
    std::unique_ptr<FolderFileReplacemer> fileTable;
    std::unique_ptr<KelvaneSettings::AutoSaveSuppressor> suppression;
    bool json = false;
    bool begun = false;
    bool written = false;
    bool twinWritten = false;
    QString unheld;
    QString twinError;
    int generation = 0;
    int stepsTaken = 0;
    // Set on the worker between the window's turns, read on the window's thread.
    int animationsDone = 0;
    int animationsTotal = 0;
};

#endif
