// Poses an animation at random times the way the canvas does: the mainline key
// in force, every timeline's key at the time (blended and eased), and every
// reference's world transform under its parent bones.
//  - posedAnimation: the model pose against a flat-array pose of the same
//    maths (keys copied into one array, parents as slots, the same blend,
//    easing and parent mapping) at the same times. Counters: nanoseconds per
//    object of each, their ratio, and each one's cost per object against
//    the median of the runs at 10 objects (once those have been made; with
//    repetitions they all come first): the flat pose's growth is what the
//    memory of more objects costs the same maths on its own. After the run,
//    stderr gives the growth from medians alone.
// Times are the thread's CPU time. It first checks that the two sides agree
// and stops with an error when they do not.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "posefixture.h"
#include "runmedians.h"

namespace {

using Clock = ThreadCpuClock;

// Poses of each side in a row.
const int BLOCK = 8;

double secondsSince(Clock::time_point start)
{
    return Clock::now() - start;
}

// The fixture's keys and parents in plain arrays, posed with the model's maths
// and none of its look-ups: what a pose costs with nothing but the numbers.
struct FlatPose
{
    struct Key
    {
        int time;
        DisplayInfo info;
        TweenInfo curve;
    };

    explicit FlatPose(Animation* animation)
    {
        MainlineKey* key = animation->mainlineKey(0);
        const int refs = key->refCount();
        QHash<int, int> slotOfObject;
        for (int r = 0; r < refs; ++r)
            slotOfObject.insert(key->ref(r)->objectId(), r);
        parent.resize(refs);
        first.resize(refs + 1);
        world.resize(refs);
        for (int r = 0; r < refs; ++r) {
            ObjectRef* ref = key->ref(r);
            ObjectRef* parentRef = ref->parentBoneRef();
            parent[r] = parentRef ? slotOfObject.value(parentRef->objectId()) : -1;
            first[r] = keys.size();
            Timeline* timeline = ref->timeline();
            for (int k = 0; k < timeline->keyCount(); ++k) {
                TimelineKey* stored = timeline->key(k);
                keys.append({stored->time(true), stored->displayInfo(), stored->tweenInfo()});
            }
        }
        first[refs] = keys.size();
    }

    void poseAt(int time)
    {
        const int refs = parent.size();
        for (int r = 0; r < refs; ++r) {
            const Key* begin = keys.constData() + first.at(r);
            const Key* end = keys.constData() + first.at(r + 1);
            const Key* a = begin;
            while (a + 1 < end && (a + 1)->time <= time)
                ++a;
            DisplayInfo info;
            if (a->time == time || time < a->time) {
                info = a->info;
            } else {
                // The animation loops: after the last key it blends towards the first.
                const bool wraps = a + 1 == end;
                const Key* b = wraps ? begin : a + 1;
                const int bTime = wraps ? b->time + posefixture::LENGTH : b->time;
                const double fraction = double(time - a->time) / double(bTime - a->time);
                info = DisplayInfo(a->info, b->info, a->curve.trueT(fraction));
            }
            const int up = parent.at(r);
            world[r] = up >= 0 ? info.unmapFromParentInfo(world.at(up)) : info;
        }
    }

    QVector<Key> keys;
    QVector<int> first;
    QVector<int> parent;
    QVector<DisplayInfo> world;
};

// Empty when both sides hold the same world transforms.
QString disagreement(const posefixture::ModelPose& model, const FlatPose& flat)
{
    for (int r = 0; r < flat.world.size(); ++r) {
        const DisplayInfo& a = model.world.at(r);
        const DisplayInfo& b = flat.world.at(r);
        if (std::abs(a.x() - b.x()) > 1e-6 || std::abs(a.y() - b.y()) > 1e-6
            || std::abs(std::remainder(a.angle() - b.angle(), 360.0)) > 1e-6
            || std::abs(a.scaleX() - b.scaleX()) > 1e-9 || std::abs(a.scaleY() - b.scaleY()) > 1e-9)
            return QStringLiteral("object at %1 differs from the flat pose").arg(r);
    }
    return QString();
}

const int SMALLEST = 10;

// Cost per object of each side's runs by object count, for the growth figures.
runmedians::Costs modelNsPerObject;
runmedians::Costs flatNsPerObject;

void posedAnimation(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    posefixture::PosedProject project(objectCount);
    posefixture::ModelPose pose(project.animation);
    FlatPose flat(project.animation);
    for (int time : {0, 1, 437, 999, 1000}) {
        pose.poseAt(time);
        flat.poseAt(time);
        const QString fault = disagreement(pose, flat);
        if (!fault.isEmpty()) {
            state.SkipWithError(qPrintable(fault));
            return;
        }
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> times(0, posefixture::LENGTH);

    double modelSeconds = 0.0, flatSeconds = 0.0;
    int block[BLOCK];
    for (auto _ : state) {
        for (int& time : block)
            time = times(random);
        Clock::time_point start = Clock::now();
        for (int time : block) {
            pose.poseAt(time);
            benchmark::DoNotOptimize(pose.world);
        }
        modelSeconds += secondsSince(start);
        start = Clock::now();
        for (int time : block) {
            flat.poseAt(time);
            benchmark::DoNotOptimize(flat.world);
        }
        flatSeconds += secondsSince(start);
    }
    const double objects = double(state.iterations()) * BLOCK * objectCount;
    auto nsPerObject = [&](double seconds) { return objects > 0 ? 1e9 * seconds / objects : 0.0; };
    const double modelNs = nsPerObject(modelSeconds);
    const double flatNs = nsPerObject(flatSeconds);
    state.counters["model_ns_per_object"] = modelNs;
    state.counters["flat_ns_per_object"] = flatNs;
    state.counters["model_over_flat"] = flatNs > 0 ? modelNs / flatNs : 0.0;
    const double modelGrowth = runmedians::growth(modelNsPerObject, objectCount, SMALLEST, modelNs);
    const double flatGrowth = runmedians::growth(flatNsPerObject, objectCount, SMALLEST, flatNs);
    if (modelGrowth > 0)
        state.counters["per_object_over_n10"] = modelGrowth;
    if (flatGrowth > 0)
        state.counters["flat_per_object_over_n10"] = flatGrowth;
    modelNsPerObject[objectCount].push_back({state.iterations(), modelNs});
    flatNsPerObject[objectCount].push_back({state.iterations(), flatNs});
}

// After the run: the growth per object from the medians of the repetitions alone, on stderr
// so that a machine-readable report on stdout stays whole.
void printMedians()
{
    const double modelBase = runmedians::medianAt(modelNsPerObject, SMALLEST);
    const double flatBase = runmedians::medianAt(flatNsPerObject, SMALLEST);
    if (modelBase <= 0 || flatBase <= 0)
        return;
    for (const auto& counted : modelNsPerObject) {
        const int objectCount = counted.first;
        const double model = runmedians::medianAt(modelNsPerObject, objectCount);
        const double flat = runmedians::medianAt(flatNsPerObject, objectCount);
        if (objectCount > SMALLEST && model > 0 && flat > 0)
            std::fprintf(stderr, "%d objects (medians): per object over %d objects: model %.2f, flat %.2f\n",
                         objectCount, SMALLEST, model / modelBase, flat / flatBase);
    }
}

}

BENCHMARK(posedAnimation)->Arg(SMALLEST)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printMedians();
    return 0;
}
