// The timeline editor's costs.
//  - timelineRefresh: the key rows view rebuilt for an animation of T
//    timelines with 100 keys each (T = 2 and 200: 200 and 20,000 keys).
//    Counters: microseconds per refresh, nanoseconds per key, and at 20,000
//    keys the per-key cost against that at 200 keys (once that run is made).
//  - timelineRowsRefresh: the same refresh for 100, 1000 and 10,000
//    timelines of 4 keys each. Counters: microseconds per refresh,
//    microseconds per timeline, and the per-timeline cost against that at
//    100 timelines (once that run is made).
//  - timelineTeardown: the dock over 1000 and 20,000 timelines of 4 keys
//    each, shown, then deleted. Counters: microseconds per timeline of the
//    deletion, and at 20,000 timelines that cost against that at 1000
//    (once that run is made).
//  - timelineRowBuild: the rows built as an open builds them, from an emptied row
//    tree, for 100 and 2,000 timelines of 4 keys each, whole and in the open's
//    slices. Counters: microseconds of the whole build, the same number of bare
//    graphics items (a row's four and one a key) made in two scenes in the same
//    run, the build against that bare baseline, and the longest slice of the
//    build in slices.
//  - playbackTick: one playing tick of the timeline dock (advance the time,
//    pose the canvas, move the cursor, the event loop's item work) against
//    the canvas re-pose alone (with its event loop's item work) half a frame
//    on, at N = 10, 100, 1000 objects. The pose side paints nothing (the
//    canvas has no view), so tick_over_pose leaves out the shown dock's
//    repaint too; painted_tick_over_pose keeps it, and dock_repaint_us is
//    that repaint alone.
// Times are the thread's CPU time, so a busy machine skews neither side.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

#include <ctime>
#include <map>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"
#include "posefixture.h"
#include "steppedclock.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

namespace {

double secondsSince(ThreadCpuClock::time_point start)
{
    return ThreadCpuClock::now() - start;
}

// Counts the time windows spend repainting: Qt paints a window's dirty
// widgets and flushes them when it delivers the window its update request.
struct RepaintTimingApplication : QApplication
{
    RepaintTimingApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !receiver->isWidgetType())
            return QApplication::notify(receiver, event);
        const ThreadCpuClock::time_point start = ThreadCpuClock::now();
        const bool handled = QApplication::notify(receiver, event);
        repaintSeconds += secondsSince(start);
        return handled;
    }
    double repaintSeconds = 0.0;
};

RepaintTimingApplication* application = nullptr;

// The dock over a canvas whose current instance shows the animation.
struct DockedCanvas
{
    explicit DockedCanvas(KelxData* document, Animation* animation)
    {
        EditorContext::mainScene = &scene;
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        scene.setModel(document);
        QObject::connect(&scene, &QGraphicsScene::changed, [](const QList<QRectF>&) {});
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(animation->parentEntity(), animation, nullptr);
        instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::lastUpdateTime);
        dock = new TimelineDockWidget(nullptr);
        dock->document = document;
        dock->resize(800, 100);
        dock->show();
        dock->setKelvaneScene(&scene);
        dock->refreshToEntityInstance(nullptr);
        QCoreApplication::processEvents();
    }
    ~DockedCanvas()
    {
        delete dock;
        EditorContext::mainScene = nullptr;
    }

    SteppedClock clock;
    KelvaneCanvasScene scene;
    EntityInstance* instance = nullptr;
    TimelineDockWidget* dock = nullptr;
};

// An animation of the given timelines, each with the given number of keys 100 ms apart.
struct KeyedProject
{
    explicit KeyedProject(int timelineCount, int keys = KEYS, int length = 10000)
    {
        Entity* entity = new Entity;
        document.appendEntity(entity, -1);
        animation = new Animation("keys", false);
        animation->setLength(length);
        entity->appendAnimation(animation);
        for (int i = 0; i < timelineCount; ++i) {
            Object* object = new Object(QStringLiteral("part_%1").arg(i), SpriteObjectType);
            entity->appendObject(object, -1, true);
            Timeline* timeline = animation->appendObjectAsTimeline(object);
            for (int k = 0; k < keys; ++k)
                timeline->appendTimelineKey(new TimelineKey(DisplayInfo(), k * 100), false, false);
        }
        animation->sortAllKeysByTime(false);
    }

    static constexpr int KEYS = 100;
    KelxData document;
    Animation* animation = nullptr;
};

// Keeps value as the one of size; past the smallest size, counter is value over the smallest's.
void compareWithSmallest(benchmark::State& state, std::map<int, double>& values, int size, double value,
                         int smallestSize, const char* counter)
{
    values[size] = value;
    const auto smallest = values.find(smallestSize);
    if (size > smallestSize && smallest != values.end() && smallest->second > 0)
        state.counters[counter] = value / smallest->second;
}

// The thread CPU seconds of one rebuild of the dock's rows with the events it posts, over the
// state's runs; sets refresh_us.
double refreshSeconds(benchmark::State& state, KeyedProject& project)
{
    DockedCanvas canvas(&project.document, project.animation);
    TimelineView* view = canvas.dock->graphicsView;
    double seconds = 0.0;
    for (auto _ : state) {
        const ThreadCpuClock::time_point start = ThreadCpuClock::now();
        view->refreshToEntityInstance();
        QCoreApplication::processEvents();
        seconds += secondsSince(start);
    }
    const double refreshes = double(state.iterations());
    state.counters["refresh_us"] = refreshes > 0 ? 1e6 * seconds / refreshes : 0.0;
    return refreshes > 0 ? seconds / refreshes : 0.0;
}

std::map<int, double> refreshNsPerKey;

void timelineRefresh(benchmark::State& state)
{
    const int timelines = int(state.range(0));
    KeyedProject project(timelines);
    const int keys = timelines * KeyedProject::KEYS;
    const double nsPerKey = 1e9 * refreshSeconds(state, project) / keys;
    state.counters["ns_per_key"] = nsPerKey;
    compareWithSmallest(state, refreshNsPerKey, keys, nsPerKey, 200, "per_key_over_200_keys");
}

std::map<int, double> refreshUsPerTimeline;

void timelineRowsRefresh(benchmark::State& state)
{
    const int timelines = int(state.range(0));
    KeyedProject project(timelines, 4, 1000);
    const double usPerTimeline = 1e6 * refreshSeconds(state, project) / timelines;
    state.counters["us_per_timeline"] = usPerTimeline;
    compareWithSmallest(state, refreshUsPerTimeline, timelines, usPerTimeline, 100, "per_timeline_over_100");
}

std::map<int, double> teardownUsPerTimeline;

void timelineTeardown(benchmark::State& state)
{
    const int timelines = int(state.range(0));
    KeyedProject project(timelines, 4, 1000);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        DockedCanvas canvas(&project.document, project.animation);
        state.ResumeTiming();
        const ThreadCpuClock::time_point start = ThreadCpuClock::now();
        delete canvas.dock;
        seconds += secondsSince(start);
        canvas.dock = nullptr;
    }
    const double runs = double(state.iterations());
    const double usPerTimeline = runs > 0 ? 1e6 * seconds / runs / timelines : 0.0;
    state.counters["us_per_timeline"] = usPerTimeline;
    compareWithSmallest(state, teardownUsPerTimeline, timelines, usPerTimeline, 1000, "per_timeline_over_1000");
}

// The items of the rows and keys with nothing of a row's own: four a row in two scenes, one a key.
double bareItemsSeconds(int rows, int keysPerRow)
{
    QGraphicsScene labels, bands;
    labels.setItemIndexMethod(QGraphicsScene::NoIndex);
    bands.setItemIndexMethod(QGraphicsScene::NoIndex);
    const ThreadCpuClock::time_point start = ThreadCpuClock::now();
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < 3; ++i)
            labels.addRect(0, 0, 100, 20)->setPos(0, 20 * r);
        bands.addRect(0, 0, 1000, 20)->setPos(0, 20 * r);
        for (int k = 0; k < keysPerRow; ++k)
            bands.addRect(0, 0, 5, 20)->setPos(100 * k, 20 * r);
    }
    return secondsSince(start);
}

void timelineRowBuild(benchmark::State& state)
{
    const int timelines = int(state.range(0));
    const int keys = 4;
    KeyedProject project(timelines, keys, 1000);
    DockedCanvas canvas(&project.document, project.animation);
    TimelineDockWidget* dock = canvas.dock;
    TimelineView* view = dock->graphicsView;
    double buildSeconds = 0.0, bareSeconds = 0.0, longestSlice = 0.0;
    // An emptied tree, as the document's clear leaves it: the root laid out alone, with its box.
    const auto emptyRows = [view]() {
        view->rowAccess()->reinit();
        view->rowAccess()->updateKeyProxies();
    };
    for (auto _ : state) {
        emptyRows();
        ThreadCpuClock::time_point start = ThreadCpuClock::now();
        dock->setKelvaneScene(&canvas.scene);
        buildSeconds += secondsSince(start);
        bareSeconds += bareItemsSeconds(timelines + 1, keys);

        emptyRows();
        start = ThreadCpuClock::now();
        dock->beginKelvaneScene(&canvas.scene);
        bool more = true;
        while (more) {
            more = dock->refreshStep();
            longestSlice = qMax(longestSlice, secondsSince(start));
            start = ThreadCpuClock::now();
        }
    }
    const double runs = double(state.iterations());
    state.counters["build_us"] = runs > 0 ? 1e6 * buildSeconds / runs : 0.0;
    state.counters["bare_us"] = runs > 0 ? 1e6 * bareSeconds / runs : 0.0;
    state.counters["build_over_bare"] = bareSeconds > 0 ? buildSeconds / bareSeconds : 0.0;
    state.counters["longest_slice_us"] = 1e6 * longestSlice;
}

void playbackTick(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    posefixture::PosedProject project(objectCount, 12);
    project.animation->setLoopingType(Animation::Looping);
    DockedCanvas canvas(&project.document, project.animation);
    TimelineDockWidget* dock = canvas.dock;
    const int savedSound = KelvaneSettings::playSound;
    KelvaneSettings::playSound = 0;
    dock->on_playPauseButton_pressed();
    dock->animBlender_timeout();
    double tickSeconds = 0.0, tickEventSeconds = 0.0, poseSeconds = 0.0, repaintSeconds = 0.0;
    for (auto _ : state) {
        canvas.clock.time += 17;
        ThreadCpuClock::time_point start = ThreadCpuClock::now();
        dock->everyTick();
        const double ticked = secondsSince(start);
        const double repaintedBefore = application->repaintSeconds;
        start = ThreadCpuClock::now();
        QCoreApplication::processEvents();
        tickEventSeconds += secondsSince(start);
        repaintSeconds += application->repaintSeconds - repaintedBefore;
        tickSeconds += ticked;

        // The canvas alone posed half a frame on: every item moves, as it does
        // on a tick (posing the tick's own time again would find them in place).
        // The next tick goes on from there.
        const int poseTime = (canvas.instance->currentTime(false) + 8) % posefixture::LENGTH;
        start = ThreadCpuClock::now();
        canvas.instance->setCurrentTime(poseTime, false, false, false, false, KelvaneSettings::lastUpdateTime);
        QCoreApplication::processEvents();
        poseSeconds += secondsSince(start);
    }
    dock->on_playPauseButton_pressed();
    KelvaneSettings::playSound = savedSound;
    const double frames = double(state.iterations());
    auto microsecondsPerFrame = [&](double seconds) { return frames > 0 ? 1e6 * seconds / frames : 0.0; };
    auto overPose = [&](double seconds) { return poseSeconds > 0 ? seconds / poseSeconds : 0.0; };
    const double painted = tickSeconds + tickEventSeconds;
    state.counters["tick_us"] = microsecondsPerFrame(painted - repaintSeconds);
    state.counters["dock_repaint_us"] = microsecondsPerFrame(repaintSeconds);
    state.counters["pose_us"] = microsecondsPerFrame(poseSeconds);
    state.counters["tick_over_pose"] = overPose(painted - repaintSeconds);
    state.counters["painted_tick_over_pose"] = overPose(painted);
}

// selectAllKeys: Select All in the rows view of an animation of T timelines
// with 100 keys each (T = 20 and 200: 2,000 and 20,000 keys), the selection
// cleared between runs. Counters: nanoseconds per key, and at 20,000 keys
// the per-key cost against that at 2,000 (at most 2 for a linear pass).
std::map<int, double> selectNsPerKey;

void selectAllKeys(benchmark::State& state)
{
    const int timelines = int(state.range(0));
    KeyedProject project(timelines);
    DockedCanvas canvas(&project.document, project.animation);
    TimelineView* view = canvas.dock->graphicsView;
    double seconds = 0.0;
    for (auto _ : state) {
        view->scene()->clearSelection();
        const ThreadCpuClock::time_point start = ThreadCpuClock::now();
        view->selectAll();
        seconds += secondsSince(start);
    }
    const int keys = timelines * KeyedProject::KEYS;
    const double runs = double(state.iterations());
    const double nsPerKey = runs > 0 ? 1e9 * seconds / runs / keys : 0.0;
    state.counters["select_all_us"] = runs > 0 ? 1e6 * seconds / runs : 0.0;
    state.counters["ns_per_key"] = nsPerKey;
    compareWithSmallest(state, selectNsPerKey, keys, nsPerKey, 2000, "per_key_over_2000_keys");
}

}

BENCHMARK(timelineRefresh)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(timelineRowsRefresh)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(timelineRowBuild)->Arg(100)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(timelineTeardown)->Arg(1000)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(playbackTick)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(selectAllKeys)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    RepaintTimingApplication app(argc, argv);
    application = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
