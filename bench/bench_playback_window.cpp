// Playback as the user sees it: the editor's main window, its docks open
// (z-order, hierarchy, properties, timeline), showing the posing benchmarks'
// animation; one playing tick through the timeline dock's own tick (the play
// timer's path), one paint of the canvas view, then the event loop's pending
// work (the docks' deferred refreshes and repaints). Against bench_frame's
// frame in the same run: the same animation in a view of its own, posed at the
// tick's time and painted (then its event loop's work likewise).
// Counters: milliseconds per frame of each and of its parts (the window's tick,
// paint and events; the frame's pose, paint and events), window_over_frame,
// whether the second view was shown, and at the largest count the cost per object of each over its median at 1000 objects,
// with the window's growth over the frame's. After the run, stderr gives the
// same from medians alone.
// Times are the thread's CPU time, so a busy machine skews neither side.
// It first checks that the window plays and that both canvases show every
// object at the same place, and stops with an error when they do not.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLineF>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include "canvas/editorcontext.h"
#include "canvasframe.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/secondcanvasdockwidget.h"
#include "document/file.h"
#include "document/folder.h"
#include "runmedians.h"
#include "steppedclock.h"
#include "support/editorstart.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

namespace {

using canvasframe::CanvasFrame;

const int SMALLER = 1000;
const int LARGER = 5000;

// The whole editor playing the animation, its images in a project folder on disk.
struct PlayingWindow
{
    explicit PlayingWindow(int objectCount)
    {
        KelxData* document = KelvaneWindow::kelx;
        document->setFilePath(folder.path());
        document->projectFileName = folder.filePath(QStringLiteral("posed.kelx"));
        animation = posefixture::appendPosedAnimation(*document, objectCount, canvasframe::IMAGES);
        animation->setLoopingType(Animation::Looping);
        // The window reloads every image from the project folder as it opens the project.
        QDir().mkpath(folder.filePath(QStringLiteral("images")));
        for (int f = 0; f < document->folderCount(); ++f) {
            Folder* images = document->folder(f);
            for (int i = 0; i < images->fileCount(); ++i)
                images->file(i)->pixmap().save(images->file(i)->fileName(true));
        }
        // A full-HD window, whatever screen the platform makes up.
        window()->showNormal();
        window()->setGeometry(0, 0, 1920, 1080);
        window()->openWindowsAndInit(false);
        QCoreApplication::processEvents();
        KelvaneGraphicsView* canvas = window()->canvas;
        canvas->centerOn(canvas->scene()->itemsBoundingRect().center());
        dock()->animBlender_timeout();
        dock()->playPauseButton->click();
        QCoreApplication::processEvents();
    }
    ~PlayingWindow()
    {
        if (dock()->isPlaying())
            dock()->playPauseButton->click();
    }

    KelvaneWindow* window() const { return editor.window; }
    TimelineDockWidget* dock() const { return window()->timelineDock(); }
    EntityInstance* instance() const { return window()->canvas->scene()->entityInstance(-1); }

    // One tick of the play timer, the canvas painted, then what the tick left for the event
    // loop; each part's thread CPU seconds are added to its own of seconds.
    void tick(double seconds[3])
    {
        EditorContext::mainScene = window()->canvas->scene();
        clock.time += 17;
        double start = ThreadCpuClock::now();
        dock()->everyTick();
        double now = ThreadCpuClock::now();
        seconds[0] += now - start;
        start = now;
        canvasframe::settleAndPaint(*window()->canvas);
        now = ThreadCpuClock::now();
        seconds[1] += now - start;
        start = now;
        QCoreApplication::processEvents();
        seconds[2] += ThreadCpuClock::now() - start;
    }

    SteppedClock clock;
    QTemporaryDir folder;
    // No autosave may write in the middle of a tick.
    EditorStart editor{QStringList{QStringLiteral("none")}, {{QStringLiteral("autoSaveEnabled"), false}}};
    Animation* animation = nullptr;
};

// Empty when the window plays and every canvas item of the frame sits where the window's does.
QString disagreement(PlayingWindow& window, CanvasFrame& frame)
{
    if (!window.dock()->isPlaying())
        return QStringLiteral("the window does not play");
    EntityInstance* played = window.instance();
    if (!played || played->timelineProxyCount() != frame.instance->timelineProxyCount())
        return QStringLiteral("the window does not show the animation");
    // The two documents number their objects apart: items are matched by name.
    QHash<QString, ObjectGraphicsProxy*> shownByName;
    for (int i = 0; i < played->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* shown = played->timelineProxyFromIndex(i);
        shownByName.insert(shown->name(), shown);
    }
    for (int i = 0; i < frame.instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* source = frame.instance->timelineProxyFromIndex(i);
        ObjectGraphicsProxy* shown = shownByName.value(source->name());
        const QPointF a = source->sceneTransform().map(QPointF(0, 0));
        if (!shown || QLineF(a, shown->sceneTransform().map(QPointF(0, 0))).length() > 1e-6 || !shown->isVisible())
            return QStringLiteral("the window's item of %1 is not where the frame's is").arg(source->name());
    }
    return QString();
}

runmedians::Costs windowNsPerObject;
runmedians::Costs frameNsPerObject;

void playbackWindow(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    PlayingWindow window(objectCount);
    const QSize canvasSize = window.window()->canvas->size();
    CanvasFrame frame(objectCount, canvasSize);
    double parts[3] = {0.0, 0.0, 0.0};
    window.tick(parts);
    frame.frameAt(window.instance()->currentTime(false));
    QCoreApplication::processEvents();
    const QString fault = disagreement(window, frame);
    if (!fault.isEmpty()) {
        state.SkipWithError(qPrintable(fault));
        return;
    }

    // The window's tick, paint and event loop; the frame's pose and paint, and event loop.
    double windowParts[3] = {0.0, 0.0, 0.0};
    double framePoseSeconds = 0.0, framePaintSeconds = 0.0, frameEventSeconds = 0.0;
    for (auto _ : state) {
        window.tick(windowParts);
        const int time = window.instance()->currentTime(false);
        const double start = ThreadCpuClock::now();
        frame.pose(time);
        const double posed = ThreadCpuClock::now();
        canvasframe::settleAndPaint(frame.view);
        const double painted = ThreadCpuClock::now();
        QCoreApplication::processEvents();
        framePoseSeconds += posed - start;
        framePaintSeconds += painted - posed;
        frameEventSeconds += ThreadCpuClock::now() - painted;
    }
    const double windowSeconds = windowParts[0] + windowParts[1] + windowParts[2];
    const double frameSeconds = framePoseSeconds + framePaintSeconds + frameEventSeconds;

    const double frames = double(state.iterations());
    auto ms = [&](double seconds) { return frames > 0 ? 1e3 * seconds / frames : 0.0; };
    auto nsPerObject = [&](double seconds) { return frames > 0 ? 1e9 * seconds / frames / objectCount : 0.0; };
    state.counters["canvas_width"] = canvasSize.width();
    state.counters["canvas_height"] = canvasSize.height();
    state.counters["second_view_shown"] = window.window()->canvas->secondView()->isVisible();
    state.counters["window_ms"] = ms(windowSeconds);
    state.counters["window_tick_ms"] = ms(windowParts[0]);
    state.counters["window_paint_ms"] = ms(windowParts[1]);
    state.counters["window_events_ms"] = ms(windowParts[2]);
    state.counters["frame_pose_ms"] = ms(framePoseSeconds);
    state.counters["frame_paint_ms"] = ms(framePaintSeconds);
    state.counters["frame_events_ms"] = ms(frameEventSeconds);
    state.counters["frame_ms"] = ms(frameSeconds);
    state.counters["window_over_frame"] = frameSeconds > 0 ? windowSeconds / frameSeconds : 0.0;
    const double windowNs = nsPerObject(windowSeconds), frameNs = nsPerObject(frameSeconds);
    const double windowGrowth = runmedians::growth(windowNsPerObject, objectCount, SMALLER, windowNs);
    const double frameGrowth = runmedians::growth(frameNsPerObject, objectCount, SMALLER, frameNs);
    if (objectCount == LARGER && windowGrowth > 0 && frameGrowth > 0) {
        state.counters["window_per_object_over_n1000"] = windowGrowth;
        state.counters["frame_per_object_over_n1000"] = frameGrowth;
        state.counters["window_growth_over_frame_growth"] = windowGrowth / frameGrowth;
    }
    windowNsPerObject[objectCount].push_back({state.iterations(), windowNs});
    frameNsPerObject[objectCount].push_back({state.iterations(), frameNs});
}

// After the run: the ratios and the growth from the medians of the repetitions alone, on
// stderr so that a machine-readable report on stdout stays whole.
void printMedians()
{
    for (const auto& counted : windowNsPerObject) {
        const int objectCount = counted.first;
        const double window = runmedians::medianAt(windowNsPerObject, objectCount);
        const double frame = runmedians::medianAt(frameNsPerObject, objectCount);
        if (frame > 0)
            std::fprintf(stderr, "%d objects (medians): window over frame %.2f\n", objectCount, window / frame);
    }
    const double windowBase = runmedians::medianAt(windowNsPerObject, SMALLER);
    const double frameBase = runmedians::medianAt(frameNsPerObject, SMALLER);
    const double windowNow = runmedians::medianAt(windowNsPerObject, LARGER);
    const double frameNow = runmedians::medianAt(frameNsPerObject, LARGER);
    if (windowBase > 0 && frameBase > 0 && windowNow > 0 && frameNow > 0) {
        std::fprintf(stderr,
                     "growth per object from %d to %d objects (medians): window %.2f, frame %.2f, "
                     "window's over frame's %.2f\n",
                     SMALLER, LARGER, windowNow / windowBase, frameNow / frameBase,
                     windowNow / windowBase / (frameNow / frameBase));
    }
}

}

BENCHMARK(playbackWindow)->Arg(100)->Arg(SMALLER)->Arg(LARGER)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window's settings go to a folder of their own, never to the user's.
    QTemporaryDir settingsFolder;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("KelvaneBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_playback_window"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printMedians();
    return 0;
}
