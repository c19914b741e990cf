#ifndef BATCHCONVERSIONJOB_H
#define BATCHCONVERSIONJOB_H

#include <QStringList>

#include "document/batchconversion.h"
#include "document/longjob.h"

// Converts project files between the two forms as a job of the window's loop, a
// file a slice; each file is written whole or not at all, and a cancel stops the
// run before the next file.
class BatchConversionJob : public LongJob
{
    Q_OBJECT
public:
    BatchConversionJob(const QStringList& files, const QString& targetExtension, const QString& documentName,
                       QObject* parent = nullptr);

    const BatchConversion::Outcome& result() const { return outcome; }

protected:
    bool work() override;
    void abandon() override;

private:
    QStringList files;
    QString target;
    QString documentName;
    int next = 0;
    BatchConversion::Outcome outcome;
};

#endif
