#ifndef BAKEJOB_H
#define BAKEJOB_H

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "document/baketurns.h"
#include "document/steppedjob.h"
#include "model/kelvanesettings.h"

class KelxData;
class SafeFileWriter;

// A baked project written as a job of the window's loop: the writer walks the
// document on a stepped worker, and the canvas is posed on the window's thread
// between its turns, as many frames a turn as a slice holds. The file takes its
// place only when the whole bake succeeds; cancelled or failed, nothing is written,
// and the main instance goes back to the animation and time it showed before.
class BakeJob : public SteppedJob, private BakeTurns
{
    Q_OBJECT
public:
    // Bakes document into file, already open for fileName: JSON when json, else XML.
    BakeJob(KelxData* document, std::unique_ptr<SafeFileWriter> file, const QString& fileName, bool json);
    ~BakeJob() override;

    QString fileName() const { return name; }
    // The frames a bake poses of the animation, one per interval step.
    static int frameCount(const Animation* animation);

protected:
    bool work() override;
    void abandon() override;

private:
    bool showAnimation(Animation* animation) override;
    bool poseFrame(const std::function<void()>& frame) override;
    bool poseFrames(const std::function<bool()>& frame) override;
    // Hands fn to the window's thread, where it runs before the writer's next turn;
    // false, fn dropped, once the bake is to stop.
    static bool onWindow(std::function<void()> fn);
    bool documentKept() const;
    // The main instance as it was before, and autosave let go; once.
    void putBack();

    QPointer<KelxData> document;
    std::unique_ptr<SafeFileWriter> file;
    QString name;
    bool written = false;
    bool putAlready = false;
    int generation = 0;
    Animation* shownBefore = nullptr;
    int timeBefore = 0;
    int framesDone = 0;
    int framesTotal = 0;
    std::unique_ptr<KelvaneSettings::AutoSaveSuppressor> suppression;
};

#endif
