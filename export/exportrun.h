#ifndef EXPORTRUN_H
#define EXPORTRUN_H

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

#include "document/safefilegroup.h"
#include "export/exportsettings.h"
#include "export/exportwatermark.h"

class Animation;
class EntityInstance;
class KelvaneCanvasScene;
class QWidget;
class TwoLevelProgress;
class ViewPaintPause;

// One image export: poses the canvas's current entity instance frame by frame, renders
// the source rectangle of the scene and writes numbered PNGs, a sprite sheet or a GIF,
// for one animation or a batch. The walk is a queue of short steps (a frame, or a pose
// measured for the box), so that a job can run it from the window's loop. Every file is
// written complete beside its place and put in place together at the run's end: a run
// that fails or is cancelled leaves the folder as it was. The first failure ends the run
// and is reported with its file and reason; frames with nothing to draw are skipped and
// counted.
class ExportRun
{
public:
    // One animation of a run: the most frames its time-step walk takes and its step.
    struct Job
    {
        Animation* animation = nullptr;
        int frameCount = 0;
        int interval = 0;
    };

    // animation is the one the run is for (the first of a batch); the canvas instance
    // comes from its document. Progress dialogs and messages are parented to parent.
    ExportRun(const ExportSettings& settings, Animation* animation, QWidget* parent = nullptr);
    ~ExportRun();
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Starts a batch from outside the export dialog: asks for the base name, then starts
    // a job exporting each animation with its frame count and interval as the dialog's
    // batch does. False when the name was not given, the lists differ in length or there
    // is nothing to export; the job tells how it went.
    static bool startBatch(QWidget* parent, const ExportSettings& settings, const QVector<Animation*>& animations,
                           const QVector<int>& frameCounts, const QVector<int>& intervals);

    // Asks for the output file by the settings' file type; empty when cancelled.
    QString askFileName() const;
    // The answer without its last suffix.
    static QString baseOf(const QString& answer);

    // The whole run at once: prepare(), every step(), conclude() and tell(). False when
    // it failed or was aborted.
    bool run(const QString& base, const QVector<Job>& jobs, bool batch, const QStringList& kelmFiles = {});

    // Prepares the canvas (no background brush, selection, bones or onion skins) and
    // queues the walk. Without batch the first job is written under base; in a batch
    // each under base_entity_animation (and _stack with stack files), once per stack
    // file. False when there is nothing to export.
    bool prepare(const QString& base, const QVector<Job>& jobs, bool batch, const QStringList& kelmFiles = {});
    // Runs the next step of the walk; false once none is left.
    bool step();
    // After the last step: puts the canvas back and the written files in place. False
    // when the run failed or was aborted (nothing is then put in place).
    bool conclude();
    // Stops the walk where it is: the canvas is put back and nothing written stays.
    void abandon();
    // Tells the user how a concluded run went: the failure, or what was left out.
    void tell();
    // Told what the walk is doing: a value out of a maximum, and its text.
    std::function<void(int value, int maximum, const QString& text)> onProgress;

    // The canvas's current instance while animation is in a document, its time (-1
    // without one), and posing it silently (its time afterwards); the export dialog's
    // accessors answer through these too.
    static EntityInstance* instanceFor(Animation* animation);
    static int timeOf(EntityInstance* instance);
    static int poseAt(EntityInstance* instance, int ms);

    // The same for this run's animation.
    EntityInstance* inst() const;
    int time() const;
    int setTime(int ms);

    // The source rectangle: widened by the item boxes of the animation sampled every
    // interval ms (or at its mainline keys), its stored export box, or the current pose.
    void setBoxToAnimationBoundingBox(Animation* animation, bool reset, int interval);
    void setBoxToAnimationPreset(Animation* animation, int interval);
    void setBoxToCurrentFrameBoundingBox();
    // The box an animation's export starts from by the source mode: measured, its preset,
    // or left as it is (custom, per frame and the modes spanning several animations).
    // Cancelling a measurement aborts the run.
    void setBoxForAnimation(Animation* animation, int interval);

    // The scene's source rectangle drawn into an image of the target's size over the
    // background, watermark on top; null when the target has no pixels, or (with the reason
    // in why) when the image is too large to make or memory runs out.
    QImage exportPngToImage(QRectF target, QRectF source, QColor background, QString* why = nullptr);

    // One animation with the current instance playing it, written under baseFileName
    // (put in place at its end, unless a run it belongs to does that). False once the run
    // has failed or was aborted; an aborted animation writes nothing.
    bool exportAnim(int columns, int rows, QColor background, int interval, Animation* animation, int frameCount,
                    TwoLevelProgress* progress);

    QRectF sourceRect;
    QString baseFileName;

    // "file: reason" of the write that ended the run; empty when none failed.
    QString failure() const { return failureText; }
    bool aborted() const { return wasAborted; }
    // Frames left out because their source box was empty.
    int skippedFrames() const { return skipped; }

private:
    struct Walk;
    struct CanvasState;

    KelvaneCanvasScene* scene() const;
    // Queues a step: at the queue's end, or, from inside a step, right after that step
    // (in the order queued).
    void add(const std::function<void()>& work);
    // Runs every step left.
    void drain();
    // The step an animation's frames are taken at for the interval asked, which the box is
    // measured at too: a GIF's frames are never shorter than every viewer plays.
    int sampledInterval(int interval) const;
    void addMeasure(Animation* measured, bool reset, int interval);
    void addBoxForAnimation(Animation* animation, int interval);
    void addPreset(Animation* measured, int interval);
    void addAnimation(int columns, int rows, const QColor& background, int interval, Animation* animation,
                      int frameCount, TwoLevelProgress* progress);
    void beginWalk(const std::shared_ptr<Walk>& walk);
    void walkFrame(const std::shared_ptr<Walk>& walk, int frame, int at, int end);
    void endWalk(const std::shared_ptr<Walk>& walk);
    void addBatch(const QString& base, const QVector<Job>& jobs, const QStringList& kelmFiles);
    // Puts the files written in place, or drops them when the run stopped.
    bool placeFiles();
    void restoreCanvas();
    void report(int value, int maximum, const QString& text);
    // Null with why left empty when there is nothing to draw; null with the reason in why
    // when the frame cannot be made.
    QImage renderFrame(QRectF target, QRectF source, const QColor& background, QString* why);
    // The output base of every job in every variation (empty where nothing is written),
    // made distinct; a notice for each output that had to be numbered.
    QVector<QStringList> plannedBatchNames(const QString& base, const QVector<Job>& jobs,
                                           const QStringList& variations, const QVector<QVector<bool>>& applies);
    void fail(const QString& text);
    bool stopped() const { return wasAborted || !failureText.isEmpty(); }

    ExportSettings settings;
    Animation* animation;
    QPointer<QWidget> parent;
    ExportWatermark watermark;
    QString failureText;
    // Told on the status bar when the run ends.
    QStringList notices;
    bool wasAborted = false;
    int skipped = 0;

    std::deque<std::function<void()>> steps;
    std::vector<std::function<void()>> queuedInStep;
    bool inStep = false;
    // A run's files, put in place at its end.
    SafeFileGroup files;
    // Between prepare() and the canvas put back.
    std::unique_ptr<CanvasState> canvasState;
    // What a batch's frames are told with; empty outside a batch.
    QString batchText;
    // The walk under way, to stop its writers.
    std::weak_ptr<Walk> currentWalk;
};

#endif
