#ifndef PACKINGJOB_H
#define PACKINGJOB_H

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

#include "document/longjob.h"

// The packing dialog's output written as a job of the window's loop: a step a
// slice (a sheet, the project copy, the Quarvel file, a file copied). The steps
// write their files beside their places; the last step puts them all in place.
// What the steps write into is held in state: dropped when the job is cancelled
// or fails, so the folder is left as it was.
class PackingJob : public LongJob
{
    Q_OBJECT
public:
    // Why a step failed, for the user; empty when it went well.
    using Step = std::function<QString()>;

    PackingJob(const QString& title, std::shared_ptr<void> state, QObject* parent = nullptr);
    ~PackingJob() override;

    // Adds a step, shown with text while it runs.
    void addStep(const QString& text, const Step& step);

protected:
    bool work() override;
    void abandon() override;

private:
    struct Entry
    {
        QString text;
        Step step;
    };
    QVector<Entry> steps;
    std::shared_ptr<void> state;
    int done = 0;
};

#endif
