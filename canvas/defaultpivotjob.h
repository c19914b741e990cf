#ifndef DEFAULTPIVOTJOB_H
#define DEFAULTPIVOTJOB_H

#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

#include "document/longjob.h"
#include "document/pivotwalk.h"
#include "model/address.h"
#include "model/kelvanesettings.h"

class File;
class GatheredUndoStep;
class KelxData;
class QUndoCommand;
class QUndoStack;

// Changes image files' default pivots and shifts every sprite key that follows one
// so that its image keeps its place, a few keys a slice, as one undo step named
// text: the step gathers apart while the job runs and goes on the stack whole at
// the successful end. A cancel takes back the pivots and every key shifted so far,
// and the stack stays as it was.
class DefaultPivotJob : public LongJob
{
    Q_OBJECT
public:
    DefaultPivotJob(KelxData* document, QUndoStack* stack, const QString& text);
    ~DefaultPivotJob() override;

    // Applies a command that opens the step.
    void open(QUndoCommand* command);
    // Queues a file's new default pivot: set, then the keys following it shifted, in queue order.
    void changePivot(File* file, double x, double y);
    // Called at the successful end, with the step open on the stack after what the
    // job applied, to push what closes it.
    void setClosing(const std::function<void()>& closing);
    // Starts the job and shows its progress; a failure is told in a warning.
    void launch();

    // Sets the files' pivots as the panels do: the step opens and closes with the
    // canvas's selection, and the scene is refreshed once it is done.
    static DefaultPivotJob* launchForFiles(KelxData* document, QUndoStack* stack, const QString& text,
                                           const QVector<QPair<File*, QPointF>>& pivots);

    // How many keys a call of work() looks at: one shifted key can take a millisecond.
    static constexpr int KEYS_PER_CALL = 1;

protected:
    bool work() override;
    void abandon() override;

private:
    struct Pivot
    {
        AddressWrapper file;
        QPointF pivot;
    };

    bool documentKept() const;
    File* pivotFile(int index) const;
    // The next file's pivot set; false once there is none.
    bool nextFile();
    void pushStep();
    void takeBack();

    QPointer<KelxData> document;
    QPointer<QUndoStack> stack;
    QString stepText;
    std::unique_ptr<GatheredUndoStep> step;
    std::function<void()> closing;
    std::optional<KelvaneSettings::AutoSaveSuppressor> suppression;
    QVector<Pivot> pivots;
    PivotWalk walk;
    int current = -1;
    int generation = 0;
    int keysPerWalk = 0;
    int done = 0;
};

#endif
