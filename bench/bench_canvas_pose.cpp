// The posing benchmarks' animation shown on the canvas scene, with no view.
//  - canvasPose: the current instance posed at random times (every item moved)
//    and the item work Qt leaves for the event loop handled, against the model
//    pose alone at the same times. Counters: nanoseconds per object of each,
//    their ratio, the event loop's share of the canvas time, the canvas cost
//    per object against that at 10 and at 100 objects (once those runs have
//    been made), and the cost of plain pixmap items moved to the same
//    transforms on a scene of the canvas's own settings (no index, the same
//    fixed rect), with canvas_over_floor, the canvas against the model pose
//    and that floor together. The same again for plain items carrying the
//    flags the editor's items need (movable, selectable, sending geometry
//    changes), which make Qt hand every move to itemChange as QVariants:
//    canvas_over_flagged_floor. Growth figures (cost per object over that of
//    the median run at 10 or 100 objects) for the plain floor, the canvas and
//    the other floors, each also over the plain floor's own growth in the same
//    run (<name>_growth_over_floor_growth_n<from>), which is what their targets
//    are stated against; after the run, stderr lists them all from medians
//    alone. Last, the floor's moves made on the canvas's own items in its own
//    scene, with none of the canvas's pose: what Qt and the items' own
//    overrides charge to move the editor's items, against the plain floor
//    (own_items_floor_over_floor), and the canvas against that
//    (canvas_over_own_items_floor), with its growth from 100 objects.
//  - paintScene: the posed scene rendered into a 1920x1080 image against the
//    same pixmaps drawn at the same transforms by a bare QPainter loop.
//    Counters: milliseconds per frame of each and their ratio.
// Each first checks that its two sides agree (world transforms, then every
// pixel) and stops with an error when they do not.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/kelvanesettings.h"
#include "posefixture.h"
#include "runmedians.h"

namespace {

using Clock = ThreadCpuClock;

const int IMAGES = 12;
// Poses of each side in a row: the model's run alone, not right after the
// canvas has filled the caches with its own data.
const int BLOCK = 8;

double secondsSince(Clock::time_point start)
{
    return Clock::now() - start;
}

// The animation shown by the current instance of a scene the editor would use.
struct PosedCanvas
{
    explicit PosedCanvas(int objectCount) : project(objectCount, IMAGES)
    {
        EditorContext::mainScene = &scene;
        scene.setModel(&project.document);
        // With no view and nothing listening, Qt keeps every update rect of the
        // scene for good; a listener has them handed over and dropped each pass
        // of the event loop, as a view would.
        QObject::connect(&scene, &QGraphicsScene::changed, [](const QList<QRectF>&) {});
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(project.animation->parentEntity(), project.animation, nullptr);
        poseAt(0);
    }
    ~PosedCanvas() { EditorContext::mainScene = nullptr; }

    // One frame: the pose, then the item work Qt leaves for the event loop.
    void poseAt(int time)
    {
        pose(time);
        QCoreApplication::processEvents();
    }
    // The stamp only tells a current request from a stale one, and there is
    // one requester here: one stamp, taken up front, serves every pose.
    void pose(int time)
    {
        instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::lastUpdateTime);
    }

    // Empty when every item shows the model's world transform at the instance's (eased) time.
    QString disagreement()
    {
        posefixture::ModelPose model(project.animation);
        model.poseAt(instance->currentTime(true));
        for (int i = 0; i < instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
            const DisplayInfo& expected = model.worldOf(item->objectId);
            const DisplayInfo& shown = item->currentInfo;
            const double angleGap = std::remainder(shown.angle() - expected.angle(), 360.0);
            if (std::abs(shown.x() - expected.x()) > 1e-6 || std::abs(shown.y() - expected.y()) > 1e-6
                || std::abs(angleGap) > 1e-6 || std::abs(shown.scaleX() - expected.scaleX()) > 1e-9
                || std::abs(shown.scaleY() - expected.scaleY()) > 1e-9 || !item->isVisible())
                return QStringLiteral("item of %1 differs from the model pose").arg(item->name());
        }
        return QString();
    }

    posefixture::PosedProject project;
    KelvaneCanvasScene scene;
    EntityInstance* instance = nullptr;
};

// Plain pixmap items on a scene of their own, one per object, moved to the
// model's world transforms: what any canvas of items pays Qt for a frame.
// With flags, each item carries them.
struct BareItems
{
    BareItems(const PosedCanvas& canvas, const posefixture::ModelPose& posed,
              QGraphicsItem::GraphicsItemFlags flags = {})
    {
        // The canvas scene's own settings: no index to keep, a fixed rect to keep inside.
        scene.setItemIndexMethod(canvas.scene.itemIndexMethod());
        scene.setSceneRect(canvas.scene.sceneRect());
        QObject::connect(&scene, &QGraphicsScene::changed, [](const QList<QRectF>&) {});
        items.resize(posed.world.size());
        for (int i = 0; i < canvas.instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* shown = canvas.instance->timelineProxyFromIndex(i);
            QGraphicsPixmapItem* item = scene.addPixmap(shown->pixmap());
            item->setOffset(shown->offset());
            item->setFlags(item->flags() | flags);
            items[posed.slotOfObject.value(shown->objectId)] = item;
        }
    }

    void moveTo(const QVector<DisplayInfo>& world) { moveItems(items, world); }

    // Each item to its slot's transform, then the item work Qt leaves for the event loop.
    static void moveItems(const QVector<QGraphicsPixmapItem*>& moved, const QVector<DisplayInfo>& world)
    {
        for (int r = 0; r < moved.size(); ++r) {
            const DisplayInfo& info = world.at(r);
            moved[r]->setPos(info.x(), info.y());
            QTransform transform;
            transform.rotate(info.angle());
            transform.scale(info.scaleX(), info.scaleY());
            moved[r]->setTransform(transform);
        }
        QCoreApplication::processEvents();
    }

    QGraphicsScene scene;
    QVector<QGraphicsPixmapItem*> items;
};

// The canvas's own items in the model pose's order, moved by the plain floor's calls.
struct OwnItems
{
    OwnItems(const PosedCanvas& canvas, const posefixture::ModelPose& posed)
    {
        items.resize(posed.world.size());
        for (int i = 0; i < canvas.instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* shown = canvas.instance->timelineProxyFromIndex(i);
            items[posed.slotOfObject.value(shown->objectId)] = shown;
        }
    }

    void moveTo(const QVector<DisplayInfo>& world) { BareItems::moveItems(items, world); }

    // Empty when every item stands where the world transforms put it.
    QString disagreement(const QVector<DisplayInfo>& world) const
    {
        for (int r = 0; r < items.size(); ++r) {
            const QPointF at = items.at(r)->pos();
            if (std::abs(at.x() - world.at(r).x()) > 1e-9 || std::abs(at.y() - world.at(r).y()) > 1e-9)
                return QStringLiteral("an own item was not moved where the floor put it");
        }
        return QString();
    }

    QVector<QGraphicsPixmapItem*> items;
};

// Cost per object of every run by object count, for the growth figures: the
// canvas, and the model pose with each floor's items.
using runmedians::Costs;
using runmedians::growth;
using runmedians::median;
using runmedians::medianAt;
using runmedians::reportedAt;
Costs canvasNsPerObject;
Costs floorNsPerObject;
Costs flaggedFloorNsPerObject;
Costs ownItemsFloorNsPerObject;

// The growth from `from` objects of a cost, as a counter, and stated against the plain
// floor's own growth over the same counts in this run.
void setGrowth(benchmark::State& state, const std::string& name, Costs& costs, int objectCount, int from,
               double cost, double floorGrowth)
{
    const double grown = growth(costs, objectCount, from, cost);
    if (grown <= 0)
        return;
    const std::string suffix = "_per_object_over_n" + std::to_string(from);
    state.counters[name + suffix] = grown;
    if (name != "floor" && floorGrowth > 0)
        state.counters[name + "_growth_over_floor_growth_n" + std::to_string(from)] = grown / floorGrowth;
}

// After the run: every growth figure from the medians of the repetitions alone, on stderr
// so that a machine-readable report on stdout stays whole.
void printMedianGrowth()
{
    const std::vector<std::pair<const char*, const Costs*>> series = {
        {"canvas", &canvasNsPerObject},
        {"flagged_floor", &flaggedFloorNsPerObject},
        {"own_items_floor", &ownItemsFloorNsPerObject},
    };
    for (int from : {10, 100}) {
        for (const auto& counted : floorNsPerObject) {
            const int objectCount = counted.first;
            const std::vector<double> runs = reportedAt(floorNsPerObject, objectCount);
            const double floorBase = medianAt(floorNsPerObject, from);
            if (objectCount <= from || floorBase <= 0 || runs.empty())
                continue;
            const double floorGrowth = median(runs) / floorBase;
            std::fprintf(stderr, "growth from %d to %d objects (medians of %zu runs): floor %.2f", from, objectCount,
                         runs.size(), floorGrowth);
            for (const auto& [name, costs] : series) {
                const double base = medianAt(*costs, from);
                const double now = medianAt(*costs, objectCount);
                if (base > 0 && now > 0)
                    std::fprintf(stderr, ", %s %.2f (%.2f x the floor's)", name, now / base,
                                 now / base / floorGrowth);
            }
            std::fprintf(stderr, "\n");
        }
    }
}

void canvasPose(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    PosedCanvas canvas(objectCount);
    posefixture::ModelPose model(canvas.project.animation);
    canvas.poseAt(437);
    const QString fault = canvas.disagreement();
    if (!fault.isEmpty()) {
        state.SkipWithError(qPrintable(fault));
        return;
    }

    model.poseAt(437);
    BareItems bare(canvas, model);
    BareItems flagged(canvas, model, canvas.instance->timelineProxyFromIndex(0)->flags());
    const QGraphicsItem::GraphicsItemFlags needed =
        QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsGeometryChanges;
    if ((flagged.items.first()->flags() & needed) != needed) {
        state.SkipWithError("the canvas items no longer carry the flags the flagged floor is for");
        return;
    }
    // The canvas's items must take the floor's moves as they come (no rounding, no box
    // following), and a canvas pose after them must put every item back.
    OwnItems own(canvas, model);
    own.moveTo(model.world);
    QString ownFault = own.disagreement(model.world);
    if (ownFault.isEmpty()) {
        canvas.poseAt(437);
        ownFault = canvas.disagreement();
    }
    if (!ownFault.isEmpty()) {
        state.SkipWithError(qPrintable(ownFault));
        return;
    }

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> times(0, posefixture::LENGTH);
    double modelSeconds = 0.0, poseSeconds = 0.0, eventSeconds = 0.0, bareSeconds = 0.0, flaggedSeconds = 0.0,
           ownSeconds = 0.0;
    QVector<int> block(BLOCK);
    for (auto _ : state) {
        for (int& time : block)
            time = times(random);
        Clock::time_point start = Clock::now();
        for (int time : block) {
            model.poseAt(time);
            benchmark::DoNotOptimize(model.world);
        }
        modelSeconds += secondsSince(start);
        for (int time : block) {
            start = Clock::now();
            canvas.pose(time);
            poseSeconds += secondsSince(start);
            start = Clock::now();
            QCoreApplication::processEvents();
            eventSeconds += secondsSince(start);
        }
        for (int time : block) {
            model.poseAt(time);
            start = Clock::now();
            bare.moveTo(model.world);
            bareSeconds += secondsSince(start);
        }
        for (int time : block) {
            model.poseAt(time);
            start = Clock::now();
            flagged.moveTo(model.world);
            flaggedSeconds += secondsSince(start);
        }
        for (int time : block) {
            model.poseAt(time);
            start = Clock::now();
            own.moveTo(model.world);
            ownSeconds += secondsSince(start);
        }
    }

    const double objects = double(state.iterations()) * BLOCK * objectCount;
    auto nsPerObject = [&](double seconds) { return objects > 0 ? 1e9 * seconds / objects : 0.0; };
    const double modelNs = nsPerObject(modelSeconds);
    const double canvasNs = nsPerObject(poseSeconds + eventSeconds);
    state.counters["model_ns_per_object"] = modelNs;
    state.counters["canvas_ns_per_object"] = canvasNs;
    state.counters["canvas_events_share"] =
        poseSeconds + eventSeconds > 0 ? eventSeconds / (poseSeconds + eventSeconds) : 0.0;
    state.counters["canvas_over_model"] = modelNs > 0 ? canvasNs / modelNs : 0.0;
    // The least canvas_over_model can be while the items are Qt items moved one by one.
    const double bareNs = nsPerObject(bareSeconds);
    state.counters["bare_items_ns_per_object"] = bareNs;
    state.counters["bare_items_floor"] = modelNs > 0 ? (modelNs + bareNs) / modelNs : 0.0;
    state.counters["canvas_over_floor"] = modelNs + bareNs > 0 ? canvasNs / (modelNs + bareNs) : 0.0;
    // The same with items carrying the canvas items' flags.
    const double flaggedNs = nsPerObject(flaggedSeconds);
    state.counters["flagged_items_ns_per_object"] = flaggedNs;
    state.counters["canvas_over_flagged_floor"] =
        modelNs + flaggedNs > 0 ? canvasNs / (modelNs + flaggedNs) : 0.0;
    // The same with the canvas's own items: the least the canvas can cost while it moves them.
    const double ownNs = nsPerObject(ownSeconds);
    state.counters["own_items_ns_per_object"] = ownNs;
    state.counters["own_items_floor_over_floor"] = modelNs + bareNs > 0 ? (modelNs + ownNs) / (modelNs + bareNs) : 0.0;
    state.counters["canvas_over_own_items_floor"] = modelNs + ownNs > 0 ? canvasNs / (modelNs + ownNs) : 0.0;
    // Growth from the medians of the smaller runs, each against the plain floor's own.
    const double floorNs = modelNs + bareNs;
    for (int from : {10, 100}) {
        const double floorGrowth = growth(floorNsPerObject, objectCount, from, floorNs);
        setGrowth(state, "floor", floorNsPerObject, objectCount, from, floorNs, floorGrowth);
        setGrowth(state, "canvas", canvasNsPerObject, objectCount, from, canvasNs, floorGrowth);
        if (from == 100) {
            setGrowth(state, "flagged_floor", flaggedFloorNsPerObject, objectCount, from, modelNs + flaggedNs,
                      floorGrowth);
            setGrowth(state, "own_items_floor", ownItemsFloorNsPerObject, objectCount, from, modelNs + ownNs,
                      floorGrowth);
        }
    }
    const benchmark::IterationCount iterations = state.iterations();
    floorNsPerObject[objectCount].push_back({iterations, floorNs});
    canvasNsPerObject[objectCount].push_back({iterations, canvasNs});
    flaggedFloorNsPerObject[objectCount].push_back({iterations, modelNs + flaggedNs});
    ownItemsFloorNsPerObject[objectCount].push_back({iterations, modelNs + ownNs});
}

// One sprite as the bare loop draws it.
struct Stroke
{
    QTransform transform;
    QPointF offset;
    QPixmap pixmap;
    double opacity;
    bool smooth;
};

void paintScene(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    PosedCanvas canvas(objectCount);
    canvas.poseAt(437);
    canvas.scene.renderingImage = true;

    // The shown sprites in the scene's stacking order: z, then the order they were added.
    QVector<ObjectGraphicsProxy*> sprites;
    for (int i = 0; i < canvas.instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = canvas.instance->timelineProxyFromIndex(i);
        if (item->isVisible() && item->isSprite() && !item->pixmap().isNull())
            sprites.append(item);
    }
    std::stable_sort(sprites.begin(), sprites.end(),
                     [](ObjectGraphicsProxy* a, ObjectGraphicsProxy* b) { return a->zValue() < b->zValue(); });
    QVector<Stroke> strokes;
    for (ObjectGraphicsProxy* item : sprites) {
        strokes.append({item->sceneTransform(), item->offset(), item->pixmap(), item->spriteAlpha(),
                        item->transformationMode() == Qt::SmoothTransformation});
    }

    const QRect target(0, 0, 1920, 1080);
    const QPointF centre = canvas.scene.itemsBoundingRect().center();
    const QRectF source(centre - QPointF(960, 540), QSizeF(1920, 1080));
    const QTransform toImage = QTransform::fromTranslate(-source.left(), -source.top());
    QImage sceneImage(target.size(), QImage::Format_ARGB32_Premultiplied);
    QImage bareImage(target.size(), QImage::Format_ARGB32_Premultiplied);
    auto renderScene = [&]() {
        sceneImage.fill(Qt::white);
        QPainter painter(&sceneImage);
        canvas.scene.render(&painter, target, source);
    };
    auto renderBare = [&]() {
        bareImage.fill(Qt::white);
        QPainter painter(&bareImage);
        for (const Stroke& stroke : strokes) {
            painter.setWorldTransform(stroke.transform * toImage);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, stroke.smooth);
            painter.setOpacity(stroke.opacity);
            painter.drawPixmap(stroke.offset, stroke.pixmap);
        }
    };

    renderScene();
    renderBare();
    if (sceneImage != bareImage) {
        state.SkipWithError("the scene and the bare loop painted different pixels");
        return;
    }

    // Wall time here: the painter may hand work to other threads.
    using WallClock = std::chrono::steady_clock;
    auto wallSecondsSince = [](WallClock::time_point start) {
        return std::chrono::duration<double>(WallClock::now() - start).count();
    };
    double sceneSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        WallClock::time_point start = WallClock::now();
        renderScene();
        sceneSeconds += wallSecondsSince(start);
        start = WallClock::now();
        renderBare();
        bareSeconds += wallSecondsSince(start);
        benchmark::DoNotOptimize(sceneImage.constBits());
        benchmark::DoNotOptimize(bareImage.constBits());
    }

    const double frames = double(state.iterations());
    state.counters["sprites"] = strokes.size();
    state.counters["scene_ms"] = frames > 0 ? 1e3 * sceneSeconds / frames : 0.0;
    state.counters["bare_ms"] = frames > 0 ? 1e3 * bareSeconds / frames : 0.0;
    state.counters["scene_over_bare"] = bareSeconds > 0 ? sceneSeconds / bareSeconds : 0.0;
}

}

BENCHMARK(canvasPose)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintScene)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printMedianGrowth();
    return 0;
}
