// Baking the example project: its animations made 5 or 20 (the argument) of 1000 ms
// at 16 ms (315 or 1,260 frames), baked as XML and as JSON into a temporary folder by
// the bake's job (the loop runs it here as the window's loop does), against posing
// the same frames through KelvaneSettings::setCurrentTime alone.
// Counters: milliseconds per run of each side and the ratios xml_over_pose and
// json_over_pose (target 2 or less).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QUndoStack>

#include <chrono>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/scenehooks.h"
#include "document/bakejob.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

using Clock = std::chrono::steady_clock;

const int LENGTH = 1000;
const int STEP = 16;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The example on a canvas scene with no view, its walker shown by the current instance.
struct BakedExample
{
    explicit BakedExample(int animations) : document(&stack, QStringLiteral("r10")), animations(animations)
    {
        SceneHooks::installUnlessPresent();
        if (!document.openFile(QStringLiteral(KELVANE_SOURCE_DIR "/resources/example/walker.kelx")))
            return;
        walker = document.entity(0);
        const int shipped = walker ? walker->animationCount() : 0;
        for (int i = shipped; walker && shipped > 0 && i < animations; ++i)
            walker->appendAnimation(new Animation(*walker->animation(i % shipped), false));
        for (int i = 0; walker && i < walker->animationCount(); ++i) {
            walker->animation(i)->setLength(LENGTH);
            walker->animation(i)->setSnappingInterval(STEP);
        }
        EditorContext::mainScene = &scene;
        scene.setModel(&document);
        scene.setUndoStack(&stack);
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(walker, walker ? walker->animation(0) : nullptr, nullptr);
        instance->setCurrentTime(0);
    }
    ~BakedExample() { EditorContext::mainScene = nullptr; }

    bool ready() const { return walker && walker->animationCount() == animations; }

    // The frames the bake poses, posed and nothing written.
    void poseAll()
    {
        for (int a = 0; a < walker->animationCount(); ++a) {
            instance->setCurrentAnimation(walker->animation(a), KelvaneSettings::updateStamp());
            for (int time = 0; time < LENGTH; time += STEP)
                KelvaneSettings::setCurrentTime(time, false);
        }
        instance->setCurrentAnimation(walker->animation(0), KelvaneSettings::updateStamp());
    }

    // One bake run to its end by the loop, as the window's loop runs it.
    bool bake(const QString& name)
    {
        BakeJob* job = document.saveBakedFile(QString(), name);
        if (!job)
            return false;
        QEventLoop loop;
        LongJob::Outcome outcome = LongJob::Running;
        QObject::connect(job, &LongJob::ended, &loop, [&](LongJob::Outcome end) {
            outcome = end;
            loop.quit();
        });
        loop.exec();
        return outcome == LongJob::Succeeded;
    }

    QUndoStack stack;
    KelxData document;
    const int animations;
    KelvaneCanvasScene scene;
    Entity* walker = nullptr;
    EntityInstance* instance = nullptr;
};

void bakeExample(benchmark::State& state)
{
    BakedExample example(int(state.range(0)));
    if (!example.ready()) {
        state.SkipWithError("the example project did not open");
        return;
    }
    QTemporaryDir folder;
    const QString xml = folder.filePath(QStringLiteral("walker.kelxb"));
    const QString json = folder.filePath(QStringLiteral("walker.keljb"));
    // Once ahead, so that the project changes a bake makes are behind both sides.
    if (!example.bake(xml) || !example.bake(json)) {
        state.SkipWithError("the example could not be baked");
        return;
    }

    double poseSeconds = 0.0, xmlSeconds = 0.0, jsonSeconds = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        example.poseAll();
        poseSeconds += secondsSince(start);
        start = Clock::now();
        benchmark::DoNotOptimize(example.bake(xml));
        xmlSeconds += secondsSince(start);
        start = Clock::now();
        benchmark::DoNotOptimize(example.bake(json));
        jsonSeconds += secondsSince(start);
    }
    const double runs = double(state.iterations());
    state.counters["pose_ms"] = 1e3 * poseSeconds / runs;
    state.counters["xml_ms"] = 1e3 * xmlSeconds / runs;
    state.counters["json_ms"] = 1e3 * jsonSeconds / runs;
    state.counters["xml_over_pose"] = poseSeconds > 0 ? xmlSeconds / poseSeconds : 0.0;
    state.counters["json_over_pose"] = poseSeconds > 0 ? jsonSeconds / poseSeconds : 0.0;
}

}

BENCHMARK(bakeExample)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
