#ifndef BATCHCONVERSIONJOB_H
#define BATCHCONVERSIONJOB_H

#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "document/batchconversion.h"
#include "document/batchconversionfile.h"
#include "document/longjob.h"

// Converts project files between the two forms as a job of the window's loop, each
// file in short steps (see BatchConversionFile), as many a turn as a slice holds; the
// turns stop while a file's pictures are on their way and go on when they have come.
// Each target is written whole or not at all: a cancel leaves the files converted so
// far, drops the one under way, and touches no other.
class BatchConversionJob : public LongJob
{
    Q_OBJECT
public:
    BatchConversionJob(const QStringList& files, const QString& targetExtension, const QString& documentName,
                       QObject* parent = nullptr);
    ~BatchConversionJob() override;

    const BatchConversion::Outcome& result() const { return results; }
    // The file under way, and the stage its conversion is in (Done between files).
    int fileIndex() const { return next; }
    BatchConversionFile::Stage stage() const;

    // The progress of a file is this many parts of the job's.
    static constexpr int FILE_PROGRESS = 100;

    // Tests hold every conversion between its steps: while gate answers false for the
    // file, its stage and the steps taken in it, the job takes no more (a cancel still
    // ends it). An empty gate lets them go.
    static void setStepGate(std::function<bool(int file, BatchConversionFile::Stage stage, int steps)> gate);

protected:
    void begin() override;
    void abandon() override;

private:
    void turn();
    // One step of the file under way; true while there is more to do.
    bool advance();
    // Whether the file under way waits for its pictures; the turns then stop until they come.
    bool waitingForPictures();

    QStringList files;
    QString target;
    QString documentName;
    int next = 0;
    std::unique_ptr<BatchConversionFile> converting;
    QTimer turns;
    BatchConversion::Outcome results;
};

#endif
