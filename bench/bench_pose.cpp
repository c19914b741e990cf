// Poses an animation at random times the way the canvas does: the mainline key
// in force, every timeline's key at the time (blended and eased), and every
// reference's world transform under its parent bones.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <random>

#include "posefixture.h"

namespace {

void posedAnimation(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    posefixture::PosedProject project(objectCount);
    posefixture::ModelPose pose(project.animation);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> times(0, posefixture::LENGTH);

    for (auto _ : state) {
        pose.poseAt(times(random));
        benchmark::DoNotOptimize(pose.world);
    }
    state.counters["per_object"] =
        benchmark::Counter(objectCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}

BENCHMARK(posedAnimation)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
