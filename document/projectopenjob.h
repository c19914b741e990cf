#ifndef PROJECTOPENJOB_H
#define PROJECTOPENJOB_H

#include <QElapsedTimer>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <thread>

#include "document/longjob.h"
#include "document/readcheckpoint.h"

class KelxData;

// Reads a project file into a document, emptied first, as a job of the window's loop.
//
// The readers descend the file's elements recursively, so the read keeps its own
// stack on a thread of its own; but the two threads never run at once: the window's
// thread hands the read a turn of a few milliseconds and waits for it to reach the
// next element past the turn, so the read touches the document, the pictures' loader
// and the program's settings as if the window's thread did, and every event goes to
// the window between turns. Cancel stops the read at its next element; the document
// is then emptied, as a file that cannot be read leaves it. The document's signals
// wait while the read runs: the views are told of the whole project once it is in.
//
// On success the document holds what the file holds; finishOpening() is the caller's,
// on the document's thread, once the job has ended.
class ProjectOpenJob : public LongJob, private ReadCheckpoint
{
    Q_OBJECT
public:
    // The document must outlive the job.
    ProjectOpenJob(KelxData* document, const QString& fileName, QObject* parent = nullptr);
    ~ProjectOpenJob() override;

    QString fileName() const { return path; }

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
    std::thread reader;
    // A turn goes to the read with readerTurn, and comes back with windowTurn.
    QSemaphore readerTurn;
    QSemaphore windowTurn;
    std::atomic<bool> stopping{false};
    // Written by the read before it hands its turn back.
    bool readDone = false;
    bool readSucceeded = false;
    qint64 lineReached = 0;
    QElapsedTimer turn;
    bool signalsHeld = false;
};

#endif
