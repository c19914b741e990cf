#ifndef PROJECTOPENJOB_H
#define PROJECTOPENJOB_H

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "document/longjob.h"
#include "document/readcheckpoint.h"

class KelxData;
class SteppedWorker;

// Reads a project file into a document, emptied first, as a job of the window's loop.
//
// The readers descend the file's elements recursively, so the read runs on a
// SteppedWorker, with a stack of its own, a turn of a few milliseconds at a time
// between its elements; the two threads never run at once, so the read touches the
// document, the pictures' loader and the program's settings as if the window's
// thread did, and every event goes to the window between turns. Cancel stops the
// read at its next element; the document is then emptied, as a file that cannot be
// read leaves it. The document's signals wait while the read runs: the views are
// told of the whole project once it is in.
//
// Once the file is read, the document finishes its open, then the steps the
// launcher added show the project, all in the job's slices: the job ends once the
// last step is done, so that whoever waits for the open finds it shown.
class ProjectOpenJob : public LongJob, private ReadCheckpoint
{
    Q_OBJECT
public:
    // The document must outlive the job.
    ProjectOpenJob(KelxData* document, const QString& fileName, QObject* parent = nullptr);
    ~ProjectOpenJob() override;

    QString fileName() const { return path; }

    // A step run once the document is in, on the job's thread, again while it answers
    // true (one short slice a call); steps run in the order added.
    void addStep(std::function<bool()> step);

protected:
    bool work() override;
    void abandon() override;

private:
    // On the read's thread.
    void read();
    bool pass(qint64 line) override;
    // Ends the read, at its next element when it is not done yet, and joins its thread.
    void stopReading();

    KelxData* document;
    const QString path;
    std::unique_ptr<SteppedWorker> reader;
    // Written by the read on its turns.
    bool readDone = false;
    bool readSucceeded = false;
    qint64 lineReached = 0;
    QElapsedTimer turn;
    bool signalsHeld = false;
    QList<std::function<bool()>> steps;
};

#endif
