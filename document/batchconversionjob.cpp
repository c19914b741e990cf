#include "document/batchconversionjob.h"

BatchConversionJob::BatchConversionJob(const QStringList& sources, const QString& targetExtension,
                                       const QString& name, QObject* parent)
    : LongJob(tr("Converting %n files to %1", nullptr, sources.size()).arg(targetExtension), parent),
      files(sources), target(targetExtension), documentName(name)
{
    setProgress(0, files.size());
}

bool BatchConversionJob::work()
{
    if (next >= files.size())
        return false;
    const QString source = files.at(next);
    setText(tr("converting %1 to %2 (%3/%4)").arg(source, target).arg(next + 1).arg(files.size()));
    if (BatchConversion::convertFile(source, target, documentName))
        outcome.written.append(BatchConversion::targetName(source, target));
    else
        outcome.skipped.append(source);
    setProgress(++next, files.size());
    return next < files.size();
}

void BatchConversionJob::abandon()
{
    // The files converted so far stay: each is a whole project of its own.
    outcome.stopped = next < files.size();
}
