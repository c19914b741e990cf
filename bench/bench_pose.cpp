// Poses an animation at random times the way the canvas does: the mainline key
// in force, every timeline's key at the time (blended and eased), and every
// reference's world transform under its parent bones.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QHash>

#include <random>

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

const int LENGTH = 1000;
const int MAINLINE_KEYS = 4;
const int KEYS_PER_TIMELINE = 8;

TweenInfo curveFor(int index)
{
    switch (index % 4) {
    case 0: return TweenInfo();
    case 1: return TweenInfo(0.1, 0.9);
    case 2: return TweenInfo::createBezier(0.5, 0.0, 0.5, 1.0);
    default: return TweenInfo::instantInfo();
    }
}

// An entity whose animation has objectCount objects: a quarter of them bones
// in a binary tree, the rest sprites hanging under the bones.
struct PosedProject
{
    KelxData document;
    Animation* animation = nullptr;

    explicit PosedProject(int objectCount)
    {
        Entity* entity = new Entity;
        document.appendEntity(entity, -1);
        animation = new Animation("pose", false);
        animation->setLength(LENGTH);
        entity->appendAnimation(animation);

        const int boneCount = qMax(1, objectCount / 4);
        QVector<Object*> objects;
        for (int i = 0; i < objectCount; ++i) {
            const bool bone = i < boneCount;
            Object* object = new Object(QString("object_%1").arg(i), bone ? BoneObjectType : SpriteObjectType);
            entity->appendObject(object, -1, true);
            objects.append(object);
        }
        auto parentOf = [&](int i) { return i < boneCount ? (i - 1) / 2 : (i * 7) % boneCount; };

        for (int k = 0; k < MAINLINE_KEYS; ++k) {
            MainlineKey* key = new MainlineKey;
            animation->appendMainlineKey(key, k * LENGTH / MAINLINE_KEYS, true, true, false);
            key->tweenInfo() = curveFor(k);
        }
        for (int i = 0; i < objectCount; ++i) {
            Timeline* timeline = animation->appendObjectAsTimeline(objects.at(i));
            for (int k = 0; k < KEYS_PER_TIMELINE; ++k) {
                DisplayInfo info;
                info.setX(10.0 * ((i + k) % 7));
                info.setY(5.0 * ((i * 3 + k) % 5));
                info.setAngle(15.0 * ((i + 2 * k) % 24));
                info.setScaleX(1.0 + 0.05 * (k % 3));
                TimelineKey* key = new TimelineKey(info, k * LENGTH / KEYS_PER_TIMELINE);
                key->tweenInfo() = curveFor(i + k);
                timeline->appendTimelineKey(key, true, true);
            }
        }
        // Every mainline key holds every object, bones in preorder of the tree.
        for (int k = 0; k < MAINLINE_KEYS; ++k) {
            MainlineKey* key = animation->mainlineKey(k);
            for (int i = 0; i < objectCount; ++i) {
                Timeline* timeline = animation->timeline(i);
                ObjectRef* ref = i < boneCount ? static_cast<ObjectRef*>(key->appendBoneRef(new BoneRef(timeline), -1))
                                               : key->appendZRef(new ZRef(timeline), -1);
                if (i > 0) {
                    ObjectRef* parent = key->refFromId(objects.at(parentOf(i))->id(), -1);
                    ref->setParentIdValue(parent->objectId());
                    parent->appendBoneChild(ref->objectId(), -1);
                }
            }
        }
    }
};

void posedAnimation(benchmark::State& state)
{
    const int objectCount = int(state.range(0));
    PosedProject project(objectCount);
    Animation* animation = project.animation;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> times(0, LENGTH);
    // World transforms by position in the mainline key, as the canvas keeps them in its items.
    QHash<int, int> slotOfObject;
    QVector<DisplayInfo> world(objectCount);
    TimelineKey shown;

    for (auto _ : state) {
        const int time = times(random);
        MainlineKey* key = animation->mainlineKeyFromTime(time, false);
        const int refs = key->refCount();
        if (slotOfObject.isEmpty()) {
            for (int r = 0; r < refs; ++r)
                slotOfObject.insert(key->ref(r)->objectId(), r);
        }
        for (int r = 0; r < refs; ++r) {
            ObjectRef* ref = key->ref(r);
            Timeline* timeline = ref->timeline();
            timeline->keyFromTime(&shown, time, false, nullptr);
            DisplayInfo info = shown.displayInfo();
            if (ObjectRef* parent = ref->parentBoneRef())
                info = info.unmapFromParentInfo(world.at(slotOfObject.value(parent->objectId())));
            world[r] = info;
        }
        benchmark::DoNotOptimize(world);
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
