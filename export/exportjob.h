#ifndef EXPORTJOB_H
#define EXPORTJOB_H

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "document/longjob.h"
#include "export/exportrun.h"

class QWidget;

// An image export run as a job of the window's loop: a frame, or a pose measured for
// the box, per slice, drawn on the window's thread from the scene. Its files go in
// place only when it succeeds; cancelled or failed, it leaves the folder as it was
// and the canvas as it found it.
class ExportJob : public LongJob
{
    Q_OBJECT
public:
    ExportJob(const ExportSettings& settings, Animation* animation, QWidget* window, const QString& base,
              const QVector<ExportRun::Job>& jobs, bool batch, const QStringList& kelmFiles = {});
    ~ExportJob() override;

    // Once the animation's pictures have arrived, starts an export over window, shows
    // its progress and tells how it went; then calls done with the outcome. Nothing runs
    // when the wait is cancelled.
    static void launch(QWidget* window, const ExportSettings& settings, Animation* animation, const QString& base,
                       const QVector<ExportRun::Job>& jobs, bool batch, const QStringList& kelmFiles = {},
                       const std::function<void(LongJob::Outcome)>& done = {});

protected:
    void begin() override;
    bool work() override;
    void abandon() override;

private:
    std::unique_ptr<ExportRun> run;
    QString base;
    QVector<ExportRun::Job> jobs;
    QStringList kelmFiles;
    bool batch = false;
};

#endif
