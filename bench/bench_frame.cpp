// One frame of playback on the canvas: the bench_pose animation posed at a
// random time in a KelvaneGraphicsView of 1600x1000 (offscreen) and painted,
// against the floor any canvas of Qt items pays for the same frame: the model
// pose, plain pixmap items (each sprite's picture, each bone's outline drawn
// once into a picture) moved to the same transforms, painted in a plain
// QGraphicsView with the view's and the scene's settings (the whole view
// repainted, Qt's cheapest way when every item moves).
// Counters: milliseconds per frame of each, frame_over_floor, and the floor's
// parts (model pose, moving the items, painting them).
// Times are the thread's CPU time, so a busy machine skews neither side.
// It first checks that both views show every object at the same place and
// stops with an error when they do not.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <random>

#include "canvasframe.h"
#include "canvas/objectgraphicsproxy.h"

namespace {

using canvasframe::CanvasFrame;
using canvasframe::settleAndPaint;

// One plain item per object of the canvas, showing what the canvas item shows.
struct PlainFrame
{
    PlainFrame(CanvasFrame& canvas, const posefixture::ModelPose& posed)
    {
        KelvaneCanvasScene* shown = canvas.view.scene();
        scene.setSceneRect(shown->sceneRect());
        scene.setItemIndexMethod(shown->itemIndexMethod());
        view.setScene(&scene);
        view.setRenderHints(canvas.view.renderHints());
        view.setCacheMode(canvas.view.cacheMode());
        view.setOptimizationFlags(canvas.view.optimizationFlags());
        view.setBackgroundBrush(canvas.view.backgroundBrush());
        // Repainting the whole view spares Qt a region of every moved item's old and new
        // place, the cheapest way it offers when most items move every frame.
        view.setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        view.setTransform(canvas.view.transform());
        view.resize(canvas.view.size());

        items.resize(posed.world.size());
        for (int i = 0; i < canvas.instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* source = canvas.instance->timelineProxyFromIndex(i);
            QGraphicsPixmapItem* item = nullptr;
            if (source->isBone()) {
                // The bone as it paints itself, in a picture of its bounds.
                const QRectF bounds = source->boundingRect();
                const double sx = source->currentInfo.scaleX(), sy = source->currentInfo.scaleY();
                QPixmap picture(QSize(int(std::ceil(bounds.width())) + 2, int(std::ceil(bounds.height())) + 2));
                picture.fill(Qt::transparent);
                QPainter painter(&picture);
                painter.setRenderHints(canvas.view.renderHints());
                painter.translate(1.0 - bounds.left(), 1.0 - bounds.top());
                painter.scale(sx, sy);
                QStyleOptionGraphicsItem option;
                source->paint(&painter, &option, nullptr);
                painter.end();
                item = scene.addPixmap(picture);
                item->setOffset(bounds.topLeft() - QPointF(1.0, 1.0));
            } else {
                item = scene.addPixmap(source->pixmap());
                item->setOffset(source->offset());
            }
            item->setTransformationMode(source->transformationMode());
            item->setZValue(source->zValue());
            items[posed.slotOfObject.value(source->objectId)] = item;
        }
        view.show();
        view.centerOn(canvas.view.mapToScene(canvas.view.viewport()->rect().center()));
        QCoreApplication::processEvents();
    }

    void moveTo(const QVector<DisplayInfo>& world)
    {
        for (int r = 0; r < items.size(); ++r) {
            const DisplayInfo& info = world.at(r);
            items[r]->setPos(info.x(), info.y());
            QTransform transform;
            transform.rotate(info.angle());
            transform.scale(info.scaleX(), info.scaleY());
            items[r]->setTransform(transform);
        }
    }

    QGraphicsScene scene;
    QGraphicsView view;
    QVector<QGraphicsPixmapItem*> items;
};

// Empty when every plain item sits where its canvas item does.
QString disagreement(CanvasFrame& canvas, PlainFrame& plain, const posefixture::ModelPose& posed)
{
    for (int i = 0; i < canvas.instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* source = canvas.instance->timelineProxyFromIndex(i);
        const QPointF a = source->sceneTransform().map(QPointF(0, 0));
        const QPointF b = plain.items.at(posed.slotOfObject.value(source->objectId))->sceneTransform().map(QPointF(0, 0));
        if (QLineF(a, b).length() > 1e-6 || !source->isVisible())
            return QStringLiteral("the item of %1 is not where the plain one is").arg(source->name());
    }
    return QString();
}

void canvasFrame(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    CanvasFrame canvas(objectCount);
    posefixture::ModelPose model(canvas.project.animation);
    model.poseAt(canvas.instance->currentTime(true));
    PlainFrame plain(canvas, model);
    plain.moveTo(model.world);
    settleAndPaint(plain.view);
    const QString fault = disagreement(canvas, plain, model);
    if (!fault.isEmpty()) {
        state.SkipWithError(qPrintable(fault));
        return;
    }

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> times(0, posefixture::LENGTH);
    double canvasSeconds = 0.0, modelSeconds = 0.0, moveSeconds = 0.0, paintSeconds = 0.0;
    for (auto _ : state) {
        const int time = times(random);
        double start = ThreadCpuClock::now();
        canvas.frameAt(time);
        canvasSeconds += ThreadCpuClock::now() - start;

        start = ThreadCpuClock::now();
        model.poseAt(time);
        benchmark::DoNotOptimize(model.world);
        modelSeconds += ThreadCpuClock::now() - start;
        start = ThreadCpuClock::now();
        plain.moveTo(model.world);
        moveSeconds += ThreadCpuClock::now() - start;
        start = ThreadCpuClock::now();
        settleAndPaint(plain.view);
        paintSeconds += ThreadCpuClock::now() - start;
        // Posted events left by either side go before the next frame, timed by neither.
        QCoreApplication::processEvents();
    }

    const double frames = double(state.iterations());
    auto ms = [&](double seconds) { return frames > 0 ? 1e3 * seconds / frames : 0.0; };
    const double floorSeconds = modelSeconds + moveSeconds + paintSeconds;
    state.counters["frame_ms"] = ms(canvasSeconds);
    state.counters["floor_ms"] = ms(floorSeconds);
    state.counters["floor_pose_ms"] = ms(modelSeconds);
    state.counters["floor_move_ms"] = ms(moveSeconds);
    state.counters["floor_paint_ms"] = ms(paintSeconds);
    state.counters["frame_over_floor"] = floorSeconds > 0 ? canvasSeconds / floorSeconds : 0.0;
}

}

BENCHMARK(canvasFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
