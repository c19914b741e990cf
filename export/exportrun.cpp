/*
 * Turns animations into a GIF, a sprite sheet or numbered PNGs by posing the main canvas and
 * rendering its scene frame by frame. The work is a queue of small closures: prepare() saves and
 * strips the canvas and fills the queue, step() or drain() runs it, and conclude() or abandon()
 * empties it, restores the canvas and places or discards the files. Steps share sourceRect,
 * baseFileName and the failure state, so their order matters. Each animation is a Walk shared by
 * its steps: the box, beginWalk(), a walkFrame() per frame and endWalk().
 */
#include "export/exportrun.h"

#include <Magick++.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <limits>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/pictures/imagebudget.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "document/twolevelprogress.h"
#include "export/exportjob.h"
#include "export/exporttiming.h"
#include "export/gifframewriter.h"
#include "export/pngframewriter.h"
#include "export/viewpaintpause.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("QDialog", text);
}

// Qt 5.15 folds high-quality antialiasing into plain antialiasing.
void setSmoothing(QPainter* painter, bool smooth)
{
    painter->setRenderHint(QPainter::Antialiasing, smooth);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

}

// What prepare() changed on the canvas, given back at the run's end.
struct ExportRun::CanvasState
{
    // The views stay paused for as long as this object lives; restoreCanvas() lets it go only
    // after the canvas has its state and time back.
    std::unique_ptr<ViewPaintPause> pause;
    QBrush brush;
    // Stays transparent unless fillBackground is set and a canvas view is found to take the colour
    // from.
    QColor fill = Qt::transparent;
    int time = 0;
    int onionBefore = 0;
    int onionAfter = 0;
    bool bones = false;
};

// One animation's walk: what its steps share.
struct ExportRun::Walk
{
    Animation* animation = nullptr;
    TwoLevelProgress* progress = nullptr;
    QColor background;
    QString text;
    // sourceRect from before this animation's own box was set. endWalk() puts it back, so a box
    // measured for an entity or the whole batch survives to the next animation.
    QRectF remembered;
    QSize cell;
    QImage sheet;
    // Declared after the sheet, so it is destroyed before it: a QPainter must not outlive the
    // image it paints on.
    QPainter sheetPainter;
    QString folder;
    QString gifPath;
    std::unique_ptr<PngFrameWriter> pngs;
    GifFrameWriter gif;
    qint64 gifBudget = 0;
    int columns = 1;
    int rows = 1;
    int frames = 0;
    // End in ms of the last frame walked, whether drawn or skipped. Only the GIF uses it: its
    // frames are added with a start time alone, and this closes the last one.
    int walkedEnd = 0;
    int column = 0;
    int row = 0;
    // Set by the walk's first step unless the run has stopped by then, and cleared by endWalk().
    // While it is false, beginWalk(), walkFrame() and endWalk() do nothing.
    bool begun = false;
    // The cell came out without pixels: there is no sheet, and the walked frames are counted as
    // skipped instead of failing the run.
    bool sheetEmpty = false;
};

ExportRun::ExportRun(const ExportSettings& exportSettings, Animation* forAnimation, QWidget* parentWidget)
    : sourceRect(exportSettings.customRect), settings(exportSettings), animation(forAnimation), parent(parentWidget),
      watermark(exportSettings.watermark ? exportSettings.watermarkImage : QImage(), exportSettings.watermarkSize,
                exportSettings.watermarkKeepAspect, exportSettings.watermarkPosition, exportSettings.watermarkOpacity)
{
}

// A run dropped halfway is undone here. After conclude() or abandon() no saved canvas and no step
// is left, so nothing happens.
ExportRun::~ExportRun()
{
    if (canvasState || !steps.empty())
        abandon();
}

bool ExportRun::startBatch(QWidget* parentWidget, const ExportSettings& exportSettings,
                           const QVector<Animation*>& animations, const QVector<int>& frameCounts,
                           const QVector<int>& intervals)
{
    // The lists are parallel, entry i of each describing one animation, so unequal lengths are
    // refused.
    if (animations.size() != frameCounts.size() || animations.size() != intervals.size())
        return false;
    QVector<Job> jobs;
    for (int i = 0; i < animations.size(); ++i)
        jobs << Job{animations.at(i), frameCounts.at(i), intervals.at(i)};
    Animation* first = animations.isEmpty() ? nullptr : animations.first();
    // An empty list gives a null first animation, for which there is no instance, so it ends here
    // before a file name is asked for.
    if (!instanceFor(first))
        return false;
    // This temporary run only asks for the name. Nothing was prepared on it, so its destructor has
    // nothing to undo.
    const QString answer = ExportRun(exportSettings, first, parentWidget).askFileName();
    if (answer.isEmpty())
        return false;
    // The job belongs to the window the asking dialog stands over: the dialog goes before it ends.
    QWidget* asking = parentWidget ? parentWidget->window() : nullptr;
    QWidget* window = asking && asking->parentWidget() ? asking->parentWidget()->window() : nullptr;
    ExportJob::launch(window, exportSettings, first, baseOf(answer), jobs, true);
    // True means that the export was handed over, not that it went well; the job tells that when
    // it ends.
    return true;
}

QString ExportRun::askFileName() const
{
    QString suffix = QStringLiteral("png");
    QString caption;
    switch (settings.fileType) {
    case ExportSettings::Gif:
        suffix = QStringLiteral("gif");
        caption = translated("Choose a file name for the exported gif");
        break;
    case ExportSettings::SpriteSheet:
        caption = translated("Choose a file name for the exported spritesheet");
        break;
    case ExportSettings::NumberedPngs:
        caption = translated("Pick a base file name for the image sequence (filename_000.png, filename_001.png, etc)");
        break;
    }
    return Prompts::instance()->saveFileName(caption, KelvaneSettings::filePath(),
                                             translated("(*.") + suffix + QLatin1Char(')'), nullptr);
}

QString ExportRun::baseOf(const QString& answer)
{
    // The suffix is cut together with its dot: "walk.gif" has 8 characters, less 3 and 1 leaves
    // the 4 of "walk". An answer without a suffix is kept whole.
    const QString suffix = QFileInfo(answer).suffix();
    return suffix.isEmpty() ? answer : answer.left(answer.size() - suffix.size() - 1);
}

// The animation only decides whether there is an instance at all: any animation with a document
// gets the instance of the main scene, even if another animation is shown there. Null when the
// animation, its document or the scene is missing.
EntityInstance* ExportRun::instanceFor(Animation* animation)
{
    KelxData* document = animation ? animation->model() : nullptr;
    KelvaneCanvasScene* canvas = document ? EditorContext::mainScene : nullptr;
    return canvas ? canvas->entityInstance(-1) : nullptr;
}

int ExportRun::timeOf(EntityInstance* instance)
{
    return instance ? instance->currentTime(false) : -1;
}

// Poses the canvas and returns the time read back from the instance, which need not be the ms
// asked for; -1 without an instance. The muter lives until the function returns, so it covers the
// change of time.
int ExportRun::poseAt(EntityInstance* instance, int ms)
{
    if (!instance)
        return -1;
    KelvaneSettings::SoundMuter mute;
    instance->setCurrentTime(ms, false, false, false, false, KelvaneSettings::updateStamp());
    return timeOf(instance);
}

EntityInstance* ExportRun::inst() const
{
    return instanceFor(animation);
}

KelvaneCanvasScene* ExportRun::scene() const
{
    EntityInstance* instance = inst();
    return instance ? instance->scene() : EditorContext::mainScene;
}

int ExportRun::time() const
{
    return timeOf(inst());
}

int ExportRun::setTime(int ms)
{
    return poseAt(inst(), ms);
}

// The queue of steps

void ExportRun::add(const std::function<void()>& work)
{
    // Work added from inside a running step is held apart, so that step() can put it directly
    // after that step and ahead of what was already waiting.
    if (inStep)
        queuedInStep.push_back(work);
    else
        steps.push_back(work);
}

// Runs one step and tells whether more are left, so it returns false after the last step too, not
// only for an empty queue. If the queue is measure, draw and measure adds two samples, it becomes
// sample, sample, draw; simply appending would draw before the samples were taken.
bool ExportRun::step()
{
    if (steps.empty())
        return false;
    // Moved to a local first: pop_front() destroys the queue's entry, and the closure has to live
    // while it runs.
    const std::function<void()> work = std::move(steps.front());
    steps.pop_front();
    inStep = true;
    work();
    inStep = false;
    steps.insert(steps.begin(), queuedInStep.begin(), queuedInStep.end());
    queuedInStep.clear();
    return !steps.empty();
}

void ExportRun::drain()
{
    while (step()) {
    }
}

void ExportRun::report(int value, int maximum, const QString& text)
{
    if (onProgress)
        onProgress(value, maximum, text);
}

// Source box

int ExportRun::sampledInterval(int interval) const
{
    return settings.fileType == ExportSettings::Gif ? ExportTiming::gifInterval(interval) : interval;
}

// Queues the steps that grow sourceRect over an animation's poses: one to remember the time and
// pause the views, one per sample, one to put both back. The sample times are fixed now, the time
// to return to is read when the first step runs. With reset the box starts empty; without it the
// samples add to what sourceRect holds, which is how several animations come to share a box.
void ExportRun::addMeasure(Animation* measured, bool reset, int interval)
{
    EntityInstance* instance = inst();
    if (!instance || !measured || !instance->scene())
        return;
    // At the mainline keys, or every interval ms short of the length.
    const bool keys = settings.keyframesOnly;
    QVector<int> times;
    if (keys) {
        for (int i = 0; i < measured->mainlineKeyCount(); ++i) {
            MainlineKey* key = measured->mainlineKey(i);
            times << (key ? key->currentTime() : 0);
        }
    } else if (interval > 0) {
        // Length 250 and interval 100 give the samples 0, 100 and 200. The counter has 64 bits, so
        // adding the interval near the top of the int range cannot wrap.
        for (qint64 at = 0; at < measured->length(); at += interval)
            times << int(at);
    }
    const QString text = keys ? translated("Adjusting Bounding Box To Animation ") + measured->name()
                              : translated("Updating Box To Animation");
    // The first and last step are separate closures, so a value one of them reads reaches the
    // other only through shared storage.
    auto remembered = std::make_shared<int>(0);
    // The views show none of the sampled poses, only the one put back.
    auto pause = std::make_shared<std::unique_ptr<ViewPaintPause>>();
    add([this, remembered, pause, reset, times]() {
        *remembered = time();
        // Without samples, as for an animation without keys, the box stays as it was, even with
        // reset.
        if (times.isEmpty())
            return;
        if (KelvaneCanvasScene* canvas = scene())
            pause->reset(new ViewPaintPause(canvas));
        if (reset)
            sourceRect = QRectF();
    });
    for (int i = 0; i < times.size(); ++i) {
        add([this, i, times, text]() {
            if (stopped())
                return;
            report(i, times.size(), text);
            setTime(times.at(i));
            // Uniting a null rectangle with another gives the other, so the first sample after a
            // reset sets the box and later ones widen it: 0 to 10 united with 5 to 15 gives 0 to
            // 15.
            if (KelvaneCanvasScene* canvas = scene())
                sourceRect = sourceRect.united(canvas->kelvaneItemsBoundingRect(true));
        });
    }
    // No test for stopped() here: the time and the views have to come back after a failure or an
    // abort as well.
    add([this, remembered, pause]() {
        setTime(*remembered);
        pause->reset();
    });
}

// Measures at once instead of queueing for later. drain() runs everything that is waiting, not
// only the steps added here.
void ExportRun::setBoxToAnimationBoundingBox(Animation* measured, bool reset, int interval)
{
    addMeasure(measured, reset, interval);
    drain();
}

// Only these two modes have a box per animation. A custom box stands from the constructor, boxes
// for an entity or all entities are measured by addBatch(), and trimming to each frame happens in
// walkFrame().
void ExportRun::addBoxForAnimation(Animation* exported, int interval)
{
    switch (settings.sourceMode) {
    case ExportSettings::TrimToAnimation:
        addMeasure(exported, true, interval);
        break;
    case ExportSettings::AnimationPreset:
        addPreset(exported, interval);
        break;
    default:
        break;
    }
}

void ExportRun::setBoxForAnimation(Animation* exported, int interval)
{
    addBoxForAnimation(exported, interval);
    drain();
}

void ExportRun::addPreset(Animation* measured, int interval)
{
    if (!measured)
        return;
    add([this, measured, interval]() {
        if (stopped())
            return;
        const QRect box = measured->getExportBox();
        // QRect's right() and bottom() are the last pixel inside, hence the + 1: left 10 and right
        // 19 give a width of 10.
        sourceRect = QRectF(box.left(), box.top(), box.right() - box.left() + 1, box.bottom() - box.top() + 1);
        // An empty box, such as a default QRect with left 0 and right -1, gives width 0 and is
        // replaced by a measured one. Being added from inside a step, the measuring runs right
        // after it and so before beginWalk() reads the box.
        if (sourceRect.width() <= 0 || sourceRect.height() <= 0)
            addMeasure(measured, true, interval);
    });
}

void ExportRun::setBoxToAnimationPreset(Animation* measured, int interval)
{
    addPreset(measured, interval);
    drain();
}

void ExportRun::setBoxToCurrentFrameBoundingBox()
{
    EntityInstance* instance = inst();
    if (instance && instance->scene())
        sourceRect = instance->scene()->kelvaneItemsBoundingRect(true);
}

// Rendering a frame

QImage ExportRun::renderFrame(QRectF target, QRectF source, const QColor& background, QString* why)
{
    // A null image has two meanings, told apart by why: untouched when there is nothing to draw,
    // filled when something went wrong. walkFrame() skips the frame in the first case and stops
    // the run in the second.
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    const auto outOfMemory = [&](const QSize& size) {
        return failed(QStringLiteral("Not enough memory for an image of %1 x %2 pixels.")
                          .arg(size.width())
                          .arg(size.height()));
    };
    const bool pixelArt = KelvaneSettings::pixelArtMode;
    if (pixelArt) {
        target = ExportTiming::pixelSnapped(target);
        source = ExportTiming::pixelSnapped(source);
    }
    const QSize size = ExportTiming::renderedSize(target, false);
    KelvaneCanvasScene* canvas = scene();
    // Nothing to draw: no pixels, or no scene.
    if (size.isEmpty() || !canvas)
        return QImage();
    QString reason;
    if (!ExportTiming::imageSizeFits(size.width(), size.height(), &reason))
        return failed(reason);
    QImage image;
    const bool smooth = KelvaneSettings::canvasSmoothSampling;
    if (pixelArt) {
        const QSize pixels = ExportTiming::renderedSize(source, false);
        if (pixels.isEmpty())
            return QImage();
        if (!ExportTiming::imageSizeFits(pixels.width(), pixels.height(), &reason))
            return failed(reason);
        // Pixel art is drawn at the size of the source and then enlarged without smoothing. A
        // source of 10 by 8 at 300 percent is drawn as 10 by 8 and comes out as 30 by 24, each
        // pixel a block of 3 by 3. Drawn straight at the large size, a rotated sprite would show
        // steps finer than its own pixels.
        QImage raw(pixels, QImage::Format_ARGB32_Premultiplied);
        if (raw.isNull())
            return outOfMemory(pixels);
        raw.fill(background);
        QPainter painter(&raw);
        canvas->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)), source, Qt::IgnoreAspectRatio);
        painter.end();
        image = raw.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        // Drawn by the raster engine whether the canvas is viewed through OpenGL or not, so
        // that an export is the same file either way.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return outOfMemory(size);
        // A new QImage holds undefined pixels, so it is filled even when the background is
        // transparent.
        image.fill(background);
        QPainter painter(&image);
        setSmoothing(&painter, smooth);
        canvas->render(&painter, target, source, Qt::IgnoreAspectRatio);
    }
    if (image.isNull())
        return outOfMemory(size);
    // Painted after the scaling, so that the mark goes on the finished pixels and is not enlarged
    // along with pixel art.
    watermark.paint(&image);
    return image;
}

QImage ExportRun::exportPngToImage(QRectF target, QRectF source, QColor background, QString* why)
{
    QString reason;
    const QImage image = renderFrame(target, source, background, &reason);
    // From premultiplied alpha to plain ARGB32. The conversion needs memory for a second image, so
    // it can fail after the drawing went well and then gives a reason of its own.
    QImage converted = image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (!image.isNull() && converted.isNull())
        reason = QStringLiteral("Not enough memory for an image of %1 x %2 pixels.")
                     .arg(image.width())
                     .arg(image.height());
    if (why)
        *why = reason;
    return converted;
}

// One animation

void ExportRun::addAnimation(int columns, int rows, const QColor& background, int interval, Animation* exported,
                             int frameCount, TwoLevelProgress* progress)
{
    if (!exported)
        return;
    // The closures of the walk's steps hold this pointer, so the walk lives until the last of them
    // has left the queue.
    auto walk = std::make_shared<Walk>();
    walk->animation = exported;
    walk->progress = progress;
    walk->background = background;
    walk->columns = columns;
    walk->rows = rows;
    walk->text = batchText.isEmpty() ? translated("Exporting Images...") : batchText;
    // Has to come before the steps that set the box, as it remembers the one they replace. If the
    // run has stopped by now, begun stays false and the walk is passed over.
    add([this, walk]() {
        if (stopped())
            return;
        walk->begun = true;
        walk->remembered = sourceRect;
        currentWalk = walk;
    });
    // Ahead of beginWalk(), which works out the cell size from the finished box.
    addBoxForAnimation(exported, sampledInterval(interval));
    add([this, walk]() { beginWalk(walk); });

    // The frames: at the mainline keys, or every interval ms while the length and count last.
    // A GIF's frames each last as long as every viewer plays them: at least the shortest
    // frame, each shown from its own time, all of them the walk's whole time.
    const bool gifMode = settings.fileType == ExportSettings::Gif;
    if (gifMode) {
        QVector<int> starts;
        int end = exported->length();
        if (settings.keyframesOnly) {
            for (int i = 0; i < exported->mainlineKeyCount(); ++i) {
                MainlineKey* key = exported->mainlineKey(i);
                starts << (key ? key->currentTime() : 0);
            }
            starts = ExportTiming::gifFrameTimes(starts, end);
        } else {
            starts = ExportTiming::gifStepTimes(exported->length(), interval, frameCount);
            end = ExportTiming::walkedEnd(exported->length(), interval, frameCount);
        }
        walk->frames = starts.size();
        for (int n = 0; n < starts.size(); ++n) {
            // A frame lasts until the next one starts, the last until the end: starts 0, 100 and
            // 200 with end 250 give 0 to 100, 100 to 200 and 200 to 250.
            const int at = starts.at(n), until = n + 1 < starts.size() ? starts.at(n + 1) : end;
            add([this, walk, n, at, until]() { walkFrame(walk, n, at, until); });
        }
    } else if (settings.keyframesOnly) {
        walk->frames = exported->mainlineKeyCount();
        for (int i = 0; i < exported->mainlineKeyCount(); ++i) {
            MainlineKey* key = exported->mainlineKey(i);
            // Keys at 0 and 300 in an animation of length 1000 give frames from 0 to 300 and from
            // 300 to 1000. A missing key counts as time 0.
            MainlineKey* next = i + 1 < exported->mainlineKeyCount() ? exported->mainlineKey(i + 1) : nullptr;
            const int at = key ? key->currentTime() : 0;
            const int end = next ? next->currentTime() : exported->length();
            add([this, walk, i, at, end]() { walkFrame(walk, i, at, end); });
        }
    } else if (interval > 0 && exported->length() > 0 && frameCount > 0) {
        walk->frames = ExportTiming::walkedFrames(exported->length(), interval, frameCount);
        // Length or count ends the walk, whichever comes first: length 250 and interval 100 give
        // frames at 0, 100 and 200, but with a frameCount of 2 only those at 0 and 100.
        for (int n = 0, t = 0; t < exported->length() && n < frameCount; ++n, t += interval) {
            add([this, walk, n, t, interval]() { walkFrame(walk, n, t, t + interval); });
            if (qint64(t) + interval > std::numeric_limits<int>::max())
                break;
        }
    }
    add([this, walk]() { endWalk(walk); });
}

// Settles what depends on the finished box: the cell size, the sheet and its painter, the paths
// and the PNG writer. Problems that can be foreseen fail here, before any frame is drawn, and the
// walkFrame() steps that follow then return at once.
void ExportRun::beginWalk(const std::shared_ptr<Walk>& walk)
{
    if (stopped() || !walk->begun)
        return;
    const bool pixelArt = KelvaneSettings::pixelArtMode;
    // A sheet's cells lie as far apart as a frame comes out large.
    const bool sheetMode = settings.fileType == ExportSettings::SpriteSheet;
    const bool gifMode = settings.fileType == ExportSettings::Gif;
    walk->cell = ExportTiming::cellSize(sourceRect, settings.widthPercent, settings.heightPercent, pixelArt);
    const QSize cell = walk->cell;
    const int columns = walk->columns, rows = walk->rows;
    if (sheetMode) {
        QString why;
        if (cell.isEmpty()) {
            // Multiplied in 64 bits, so that the size of a huge sheet reaches the check unwrapped;
            // the int products below are worked out only once it has passed.
            walk->sheetEmpty = true;
        } else if (!ExportTiming::sheetSizeFits(qint64(cell.width()) * std::max(1, columns),
                                                qint64(cell.height()) * std::max(1, rows), &why)) {
            fail(QDir::toNativeSeparators(baseFileName + QStringLiteral(".png")) + QStringLiteral(": ") + why);
            return;
        } else {
            walk->sheet = QImage(cell.width() * std::max(1, columns), cell.height() * std::max(1, rows),
                                 QImage::Format_ARGB32_Premultiplied);
            if (walk->sheet.isNull()) {
                fail(QDir::toNativeSeparators(baseFileName + QStringLiteral(".png"))
                     + QStringLiteral(": not enough memory for the sprite sheet"));
                return;
            }
            walk->sheet.fill(walk->background);
            walk->sheetPainter.begin(&walk->sheet);
            // Cells are copied with their alpha, not blended: a frame already carries the
            // background, and blending it over the sheet's own fill would apply a half-transparent
            // colour twice.
            walk->sheetPainter.setCompositionMode(QPainter::CompositionMode_Source);
        }
    }

    // Every output stays in the folder the user chose and is never written through a link.
    walk->folder = QFileInfo(baseFileName).absolutePath();
    walk->gifPath = baseFileName + QStringLiteral(".gif");
    // The compressed GIF frames are held until the end: they get what the image budget has left.
    walk->gifBudget = std::max<qint64>(0, ImageBudget::limit() - ImageBudget::used());
    if (gifMode) {
        QString why = SafeFileWriter::destinationProblem(walk->gifPath, walk->folder);
        // Frames measured one by one are checked as they come.
        const int frames = walk->frames;
        // The whole GIF can be judged ahead only when its frames share a box that is known now.
        // The estimate for all frames is made only if a single frame fits.
        if (why.isEmpty() && settings.sourceMode != ExportSettings::TrimToEachFrame && frames > 0 && !cell.isEmpty()
            && GifFrameWriter::frameFits(cell, &why))
            ExportTiming::gifFits(frames, cell, walk->gifBudget, &why);
        if (!why.isEmpty()) {
            fail(QDir::toNativeSeparators(walk->gifPath) + QStringLiteral(": ") + why);
            return;
        }
    }
    if (!sheetMode && !gifMode)
        walk->pngs.reset(new PngFrameWriter(0, &files));
}

// Draws one frame: poses the canvas at start, renders the box and hands the image to the sheet,
// the GIF or the PNG writer. The end plays no part in the drawing and is only kept for the GIF.
void ExportRun::walkFrame(const std::shared_ptr<Walk>& walk, int frame, int start, int end)
{
    TwoLevelProgress* progress = walk->progress;
    // Asked before the test for stopped() below, so a cancel takes effect on this frame and not on
    // the next.
    if (progress && !stopped()) {
        progress->setSubProgress(frame);
        if (progress->wasCanceled())
            wasAborted = true;
    }
    if (stopped() || !walk->begun)
        return;
    report(frame, walk->frames, walk->text);
    setTime(start);
    // Has to follow setTime(), as the box is that of the pose now shown. It overwrites sourceRect
    // for each frame; endWalk() brings the earlier box back.
    if (settings.sourceMode == ExportSettings::TrimToEachFrame)
        setBoxToCurrentFrameBoundingBox();

    const bool sheetMode = settings.fileType == ExportSettings::SpriteSheet;
    const bool gifMode = settings.fileType == ExportSettings::Gif;
    // Recorded before the frame can be skipped, so a last frame with nothing to draw still counts
    // in the GIF's time.
    walk->walkedEnd = end;
    const double widthScale = settings.widthPercent / 100.0, heightScale = settings.heightPercent / 100.0;
    // A box of 64 by 32 at 150 percent gives a target of 96 by 48.
    const QRectF target(0, 0, sourceRect.width() * widthScale, sourceRect.height() * heightScale);
    if (sheetMode && walk->sheetEmpty) {
        ++skipped;
        return;
    }
    // Only the PNG sequence has a path per frame; for a sheet or a GIF the path just names the
    // file in a failure.
    const QString path = sheetMode ? baseFileName + QStringLiteral(".png")
        : gifMode                  ? walk->gifPath
                                   : ExportTiming::frameFileName(baseFileName, frame);
    QString why;
    QImage image = renderFrame(target, sourceRect, walk->background, &why);
    if (image.isNull()) {
        if (why.isEmpty())
            ++skipped;
        else
            fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
        return;
    }
    if (sheetMode) {
        // With cells of 96 by 48 in 3 columns, the fifth image goes to column 1 of row 1, at 96,
        // 48. A skipped frame has returned above without moving on, so it leaves no gap and the
        // next image takes its cell.
        walk->sheetPainter.drawImage(QPoint(walk->column * walk->cell.width(), walk->row * walk->cell.height()), image);
        if (++walk->column >= walk->columns) {
            walk->column = 0;
            ++walk->row;
        }
    } else if (gifMode) {
        // How much a compressed frame takes is known only once it is added, so the budget is
        // checked after each one, whatever beginWalk() estimated.
        if (!walk->gif.addFrame(image, start, &why))
            fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
        else if (walk->gif.heldBytes() > walk->gifBudget)
            fail(QDir::toNativeSeparators(path)
                 + QStringLiteral(": The GIF's %1 frames take more than the %2 an export may hold.")
                       .arg(walk->gif.frameCount())
                       .arg(QLocale::c().formattedDataSize(walk->gifBudget, 1, QLocale::DataSizeTraditionalFormat)));
    } else if (walk->pngs) {
        walk->pngs->write(image, path, walk->folder);
        if (walk->pngs->failed())
            fail(walk->pngs->failure());
    }
}

// Runs for a walk that was stopped halfway too: the writer and the painter have to be closed and
// sourceRect given back, and only the writing of sheet and GIF is left out.
void ExportRun::endWalk(const std::shared_ptr<Walk>& walk)
{
    if (!walk->begun)
        return;
    if (walk->pngs) {
        if (stopped())
            walk->pngs->cancel();
        if (!walk->pngs->finish())
            fail(walk->pngs->failure());
        walk->pngs.reset();
    }
    if (walk->sheetPainter.isActive()) {
        // The painter is ended before the sheet is written and dropped, as an image must not go
        // away under an active painter.
        walk->sheetPainter.end();
        QString why;
        const QString path = baseFileName + QStringLiteral(".png");
        if (!stopped() && !PngFrameWriter::writePngInto(&files, walk->sheet, path, walk->folder, &why))
            fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
        walk->sheet = QImage();
    }
    if (settings.fileType == ExportSettings::Gif && !stopped()) {
        // A GIF whose frames were all skipped is not a failure: a batch goes on with its next
        // animation, and the notice is shown at the end.
        if (walk->gif.frameCount() == 0) {
            notices << QStringLiteral("No frame to write: ") + QDir::toNativeSeparators(walk->gifPath)
                    + QStringLiteral(" was not made.");
        } else {
            SafeFileWriter* file = files.open(walk->gifPath, walk->folder);
            // The chain stops at the first part that fails. file can be null then, in which case
            // the reason comes from files.
            if (!file || !walk->gif.write(file, walk->walkedEnd) || !files.close(file))
                fail(QDir::toNativeSeparators(walk->gifPath) + QStringLiteral(": ")
                     + (file && file->failed() ? file->errorString() : files.errorString()));
        }
    }
    walk->gif = GifFrameWriter();
    sourceRect = walk->remembered;
    walk->begun = false;
}

// Exports one animation and returns when its queue is drained. Without a prepared run the canvas
// is drawn as it stands: the onion skins, bones, selection and scene brush that prepare() takes
// away are left alone here.
bool ExportRun::exportAnim(int columns, int rows, QColor background, int interval, Animation* exported,
                           int frameCount, TwoLevelProgress* progress)
{
    if (stopped() || !exported)
        return false;
    addAnimation(columns, rows, background, interval, exported, frameCount, progress);
    drain();
    // On its own, its files go in place now; in a run, at the run's end.
    if (!canvasState)
        placeFiles();
    return !stopped();
}

// Only the first failure is kept, as later ones may just follow from it.
void ExportRun::fail(const QString& text)
{
    if (failureText.isEmpty())
        failureText = text;
}

// A stopped run drops its pending files, any other commits them. A commit that goes wrong becomes
// the run's failure, which the returned value then shows.
bool ExportRun::placeFiles()
{
    if (stopped()) {
        files.cancel();
        return false;
    }
    if (!files.commit())
        fail(QDir::toNativeSeparators(files.failedFile()) + QStringLiteral(": ") + files.errorString());
    return !stopped();
}

// The run

bool ExportRun::run(const QString& base, const QVector<Job>& jobs, bool batch, const QStringList& kelmFiles)
{
    // The same stages that ExportJob spreads over the window's loop, here in one go.
    if (!prepare(base, jobs, batch, kelmFiles))
        return false;
    drain();
    const bool done = conclude();
    tell();
    return done;
}

// Saves the canvas, strips it to what an export may show and queues the steps, without drawing
// anything yet. Whatever can refuse the run comes before canvasState is set, so a false return
// leaves nothing to restore. A single export needs a job; a batch may be empty and then queues no
// frames.
bool ExportRun::prepare(const QString& base, const QVector<Job>& jobs, bool batch, const QStringList& kelmFiles)
{
    EntityInstance* instance = inst();
    KelvaneCanvasScene* canvas = instance ? instance->scene() : nullptr;
    // An existing canvasState means that a run is already prepared. Preparing again would save the
    // stripped canvas over the real one.
    if (!canvas || canvasState || (jobs.isEmpty() && !batch))
        return false;
    failureText.clear();
    notices.clear();
    wasAborted = false;
    skipped = 0;
    baseFileName = base;
    // Frames are drawn from the pictures: a job waits for those on their way before it
    // starts; a run on its own has them delivered now.
    if (KelxData* document = canvas->model())
        document->pictureLoader()->waitForAll();
    // Looked up again, because the canvas may have changed while the pictures were delivered; the
    // pointers from before the wait are not relied on.
    instance = inst();
    canvas = instance ? instance->scene() : nullptr;
    if (!canvas)
        return false;

    canvasState.reset(new CanvasState);
    CanvasState& state = *canvasState;
    state.time = time();
    // The views show none of the export's state or poses; they paint the canvas as it is
    // put back, once, however the run ends.
    state.pause.reset(new ViewPaintPause(canvas));
    // No onion-skin ghost may show in a frame.
    state.onionBefore = instance->onionBefore;
    state.onionAfter = instance->onionAfter;
    instance->onionBefore = instance->onionAfter = 0;
    while (instance->onionSkinCount() > 0)
        instance->deleteOnion(-1);
    canvas->clearUnusedProxys();

    // The fill is the background of a view, which rendering the scene does not paint. So the
    // colour is read here, and renderFrame() fills each image with it.
    if (settings.fillBackground) {
        for (QGraphicsView* view : canvas->views()) {
            if (qobject_cast<KelvaneGraphicsView*>(view)) {
                state.fill = view->backgroundBrush().color();
                break;
            }
        }
    }
    state.brush = canvas->backgroundBrush();
    // With its brush left on, the scene would paint it over the fill, and an export meant to be
    // transparent would not be.
    canvas->setBackgroundBrush(QBrush(Qt::NoBrush));
    canvas->clearSelection();
    state.bones = canvas->showBones;
    canvas->showBones = false;
    canvas->renderingImage = true;
    const QStringList arguments = QCoreApplication::arguments();
    // Magick++ has to be initialised before it is used. It is given the path of the running
    // program, or null when there are no arguments.
    Magick::InitializeMagick(arguments.isEmpty() ? nullptr : arguments.first().toUtf8().constData());

    if (!batch) {
        const Job& job = jobs.first();
        addAnimation(settings.columns, settings.rows, state.fill, job.interval, job.animation, job.frameCount,
                     nullptr);
    } else {
        addBatch(base, jobs, kelmFiles);
    }
    return true;
}

void ExportRun::restoreCanvas()
{
    if (!canvasState)
        return;
    // Moving the state out clears canvasState at once, so a second call does nothing. The local
    // keeps the views paused until the function returns, which is after the time has been set back
    // below.
    const std::unique_ptr<CanvasState> state = std::move(canvasState);
    // The canvas as it was; the selection stays cleared.
    if (EntityInstance* shown = inst()) {
        shown->onionBefore = state->onionBefore;
        shown->onionAfter = state->onionAfter;
        shown->setOnionSkinToAnimation(QTime::currentTime(), false);
    }
    if (KelvaneCanvasScene* canvas = scene()) {
        canvas->clearUnusedProxys();
        canvas->renderingImage = false;
        canvas->showBones = state->bones;
        canvas->setBackgroundBrush(state->brush);
    }
    setTime(state->time);
}

bool ExportRun::conclude()
{
    // What is left runs now: only the steps that put things back do anything once stopped.
    drain();
    // Before the files are placed, so that the canvas is back even when the commit fails.
    restoreCanvas();
    return placeFiles();
}

// Ends a run before its time: the remaining steps are run off for what they put back, the canvas
// is restored and the pending files are dropped.
void ExportRun::abandon()
{
    // A failure already recorded stays the reason; only a run without one counts as aborted, which
    // tell() passes over in silence.
    if (failureText.isEmpty())
        wasAborted = true;
    // The walk may be gone by now, hence the lock(). Its writer is cancelled before the queue is
    // run off, not only when endWalk() gets there.
    if (std::shared_ptr<Walk> walk = currentWalk.lock())
        if (walk->pngs)
            walk->pngs->cancel();
    drain();
    restoreCanvas();
    files.cancel();
}

void ExportRun::tell()
{
    if (!failureText.isEmpty()) {
        Prompts::instance()->warning(translated("Export failed"),
                                     translated("The export stopped: could not write ") + failureText);
        return;
    }
    if (wasAborted)
        return;
    // Put in front of the notices collected during the run, such as those about renamed outputs.
    if (skipped > 0)
        notices.prepend(QString::number(skipped)
                        + translated(skipped == 1 ? " frame had nothing to draw and was left out."
                                                  : " frames had nothing to draw and were left out."));
    if (!notices.isEmpty())
        EditorFeedback::current().showStatusMessage(notices.join(QLatin1Char(' ')), 8000);
    // Zero keeps the alert up until the window becomes active.
    if (parent)
        QApplication::alert(parent->window(), 0);
}

// Queues a pass per stack file, each with an opening step, a box step and an export step per
// animation, and a closing step; one last step ends the batch. These steps add the measuring and
// the walks while they run, and what they add comes before the next step queued here. That is why
// the animation, box, maps and name set for a job still hold while its walk runs.
void ExportRun::addBatch(const QString& base, const QVector<Job>& jobs, const QStringList& kelmFiles)
{
    EntityInstance* mainInstance = inst();
    if (!mainInstance)
        return;
    Animation* rememberedAnimation = mainInstance->animation();
    Entity* shownEntity = mainInstance->entity();
    // Without stack files there is one pass with an empty name, in which no entity's maps or
    // palettes are touched.
    const QStringList variations = kelmFiles.isEmpty() ? QStringList{QString()} : kelmFiles;
    const auto show = [this](Animation* shown) {
        if (EntityInstance* instance = inst())
            instance->setCurrentAnimation(shown, QTime::currentTime());
    };
    const auto entityOf = [](Animation* a) { return a ? a->parentEntity() : nullptr; };
    const QColor fill = canvasState ? canvasState->fill : QColor(Qt::transparent);

    // Which animations each stack file applies to, asked once per run of one entity.
    QVector<QVector<bool>> applies;
    for (const QString& kelm : variations) {
        QVector<bool> applying(jobs.size(), true);
        if (!kelm.isEmpty()) {
            for (int i = 0; i < jobs.size(); ++i) {
                Entity* entity = entityOf(jobs.at(i).animation);
                // Two animations of one entity followed by one of another ask checkKelm() twice,
                // not three times: the second takes over the answer of the first.
                if (i > 0 && entity == entityOf(jobs.at(i - 1).animation))
                    applying[i] = applying.at(i - 1);
                else
                    applying[i] = entity && entity->checkKelm(kelm);
            }
        }
        applies << applying;
    }
    const QVector<QStringList> names = plannedBatchNames(base, jobs, variations, applies);

    // What one stack file's pass keeps from one animation to the next.
    struct Pass
    {
        // The entity exported last; with a stack file, the one that savedActive and savedPalettes
        // belong to.
        Entity* last = nullptr;
        // The entity sourceRect was last measured for, so that its following animations reuse the
        // box.
        Entity* measured = nullptr;
        QVector<int> savedActive;
        QStringList savedPalettes;
        bool skipped = false;
    };
    for (int v = 0; v < variations.size(); ++v) {
        const QString kelm = variations.at(v);
        const QVector<bool> applying = applies.at(v);
        auto pass = std::make_shared<Pass>();
        add([this, pass, kelm, applying, jobs, show]() {
            // The pass's later steps read this flag, so a stack file that applies to none of the
            // animations costs no measuring and no export.
            if (stopped() || (!kelm.isEmpty() && !applying.contains(true))) {
                pass->skipped = true;
                return;
            }
            if (settings.sourceMode != ExportSettings::TrimToAllEntities)
                return;
            // Emptied once and then only widened, as the measuring below does not reset it, so the
            // box ends up around all the animations. Each one is shown before its poses are
            // sampled.
            sourceRect = QRectF();
            for (int i = 0; i < jobs.size(); ++i) {
                if (!jobs.at(i).animation || !applying.at(i))
                    continue;
                Animation* measured = jobs.at(i).animation;
                add([show, measured]() { show(measured); });
                addMeasure(measured, false, sampledInterval(jobs.at(i).interval));
            }
        });
        for (int i = 0; i < jobs.size(); ++i) {
            const Job job = jobs.at(i);
            if (!job.animation || !applying.at(i))
                continue;
            // The entity's box first, measured over its animations from this one on.
            add([this, pass, i, jobs, show]() {
                Animation* exported = jobs.at(i).animation;
                Entity* entity = exported->parentEntity();
                if (pass->skipped || stopped() || settings.sourceMode != ExportSettings::TrimToEntity
                    || entity == pass->measured)
                    return;
                sourceRect = QRectF();
                // For a walk and a run of one entity followed by another's idle, the box covers
                // walk and run, and the loop ends at idle. This counts on the jobs being grouped
                // by entity: one that comes back later in the list is measured again, over its
                // later animations only.
                for (int j = i; j < jobs.size(); ++j) {
                    Animation* next = jobs.at(j).animation;
                    if (!next)
                        continue;
                    if (next->parentEntity() != entity)
                        break;
                    add([show, next]() { show(next); });
                    addMeasure(next, false, sampledInterval(jobs.at(j).interval));
                }
                pass->measured = entity;
            });
            add([this, pass, i, v, job, kelm, names, fill, show, count = jobs.size()]() {
                if (pass->skipped || stopped())
                    return;
                Animation* exported = job.animation;
                Entity* entity = exported->parentEntity();
                // The stack file is loaded once per stretch of one entity. On a change the
                // previous entity first gets its own maps and palettes back, then those of the new
                // one are saved. The saving has to come before the loading, or the stack file's
                // maps would be kept as the entity's own.
                if (!kelm.isEmpty() && entity != pass->last) {
                    if (pass->last) {
                        pass->last->activeCharMaps() = pass->savedActive;
                        pass->last->paletteSwaps = pass->savedPalettes;
                    }
                    if (entity) {
                        pass->savedActive = entity->activeCharMaps();
                        pass->savedPalettes = entity->paletteSwaps;
                        entity->loadAndApplyKelm(kelm);
                    }
                }
                if (!entity)
                    return;
                show(exported);
                // The walk queued below reads this name while it runs, and the next job's step,
                // which overwrites it, comes only after that walk.
                baseFileName = names.at(v).at(i);
                int columns = settings.columns, rows = settings.rows;
                // The fixed side is taken from the settings, at least 1, and the other follows
                // from this animation's frame count, since the animations of a batch differ in
                // length. Otherwise both sides are as set.
                if (settings.batchFixed == ExportSettings::FixedRows) {
                    rows = std::max(1, settings.rows);
                    columns = ExportTiming::otherTiles(rows, job.frameCount);
                } else if (settings.batchFixed == ExportSettings::FixedColumns) {
                    columns = std::max(1, settings.columns);
                    rows = ExportTiming::otherTiles(columns, job.frameCount);
                }
                // Its frames are told with the entity and animation they belong to.
                batchText = translated("Exporting entity %1, animation %2 (%3 of %4)")
                                .arg(entity->name(), exported->name())
                                .arg(i + 1)
                                .arg(count);
                addAnimation(columns, rows, fill, job.interval, exported, job.frameCount, nullptr);
                pass->last = entity;
            });
        }
        // Always, also once stopped: the stack file's maps and palettes come off.
        add([pass, kelm]() {
            // last is null when the pass exported nothing, and then there is nothing to give back.
            if (!kelm.isEmpty() && pass->last) {
                pass->last->activeCharMaps() = pass->savedActive;
                pass->last->paletteSwaps = pass->savedPalettes;
                pass->last->applyMaps();
            }
        });
    }
    // This step does not ask for stopped() either, so an aborted batch also ends on the animation
    // that was shown when it began.
    add([this, base, show, rememberedAnimation, shownEntity, kelmFiles]() {
        baseFileName = base;
        batchText.clear();
        show(rememberedAnimation);
        // The canvas's entity's own maps and palettes in force again, not the last stack's.
        if (!kelmFiles.isEmpty() && shownEntity) {
            shownEntity->applyMaps();
            if (KelxData* document = shownEntity->model())
                document->applyPaletteSwaps(&shownEntity->paletteSwaps, false);
        }
    });
}

QVector<QStringList> ExportRun::plannedBatchNames(const QString& base, const QVector<Job>& jobs,
                                                  const QStringList& variations, const QVector<QVector<bool>>& applies)
{
    // Every output of the run, planned together so that names equal after cleaning get
    // numbered instead of overwriting each other.
    QStringList wanted;
    // Entry k is the pass and job that entry k of wanted belongs to. The two lists grow together,
    // which lets the distinct names find their way back into the table.
    QVector<QPair<int, int>> where;
    for (int v = 0; v < variations.size(); ++v) {
        for (int i = 0; i < jobs.size(); ++i) {
            Animation* exported = jobs.at(i).animation;
            Entity* entity = exported ? exported->parentEntity() : nullptr;
            if (!entity || !applies.at(v).at(i))
                continue;
            wanted << ExportTiming::batchBaseName(base, entity->name(), exported->name(), variations.at(v));
            where << qMakePair(v, i);
        }
    }
    QList<int> renamed;
    const QStringList distinct = ExportTiming::distinctNames(wanted, &renamed);
    // Indexed by pass and then by job; an output that is not made keeps an empty name.
    QVector<QStringList> names(variations.size());
    for (QStringList& list : names)
        for (int i = 0; i < jobs.size(); ++i)
            list << QString();
    // With two jobs and a second pass that applies only to the second job, where holds (0,0),
    // (0,1) and (1,1), so the third name goes to pass 1, job 1.
    for (int k = 0; k < where.size(); ++k)
        names[where.at(k).first][where.at(k).second] = distinct.at(k);
    // prepare() clears the notices before it plans the names, so these last until tell() shows
    // them.
    for (int k : renamed) {
        Animation* exported = jobs.at(where.at(k).second).animation;
        notices << translated("Two outputs had the same name after cleaning: %1/%2 was written as %3 instead of %4.")
                       .arg(exported->parentEntity()->name(), exported->name(), QFileInfo(distinct.at(k)).fileName(),
                            QFileInfo(wanted.at(k)).fileName());
    }
    return names;
}
