// Skinned sprites drawn through the painter, on the canvas scene with no view.
//  - meshDraw: N sprites of two segments on two bones (a bent arm), sampled
//    at level 25, every satellite painted into a 1024 x 1024 image, against
//    the same quads, sampled once beforehand, fed to the same painter sink.
//    Counters: microseconds per satellite of each and their ratio
//    (paint_over_precomputed); per_satellite_vs_5, the paint cost per
//    satellite against that at N = 5 (once that run has been made).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <chrono>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/skinsatellite.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "mesh/paintermeshsink.h"
#include "mesh/recordingmeshsink.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

using Clock = std::chrono::steady_clock;
// Used both as the global tessellation level while painting and for the recorded quads; the two
// must agree, or the ratio would compare different amounts of drawing.
const int LEVEL = 25;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The left 40 pixels are green and the right 40 red, so the colours meet at u = 0.5, where the
// mesh's first segment ends.
QPixmap armPicture()
{
    QImage image(80, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(0, 0, 40, 20, Qt::green);
    return QPixmap::fromImage(image);
}

// N arms, each on its own pair of bones: the upper one level, the lower one turned down.
struct Arms
{
    explicit Arms(int count)
    {
        Folder* folder = new Folder(QStringLiteral("arm"));
        document.appendFolder(folder);
        File* file = new File(QStringLiteral("arm/arm.png"));
        folder->appendFile(file);
        file->setPixmap(armPicture());
        Entity* entity = new Entity;
        document.appendEntity(entity, -1);
        animation = new Animation("arms", false);
        animation->setLength(1000);
        entity->appendAnimation(animation);
        MainlineKey* key = new MainlineKey;
        animation->appendMainlineKey(key, 0, true, true, false);

        SkinInfo mesh(QPolygonF({QPointF(0, -15), QPointF(60, -15), QPointF(60, 15), QPointF(0, 15)}), 2, 2);
        // The first segment stops halfway across the texture: 0.5 of 80 pixels is 40.
        for (Vert& vert : mesh.segments[0].columns[1])
            vert.u = 0.5;
        mesh.appendSegment();
        // The second segment's far edge takes u = 1, the picture's right side, with v going from 0
        // at y = -15 to 1 at y = 15.
        mesh.segments[1].columns[1] = {Vert(60, -15, 1, 0), Vert(60, 15, 1, 1)};

        for (int i = 0; i < count; ++i) {
            // Makes a bone with a single key at time 0 and its reference in the mainline key. A
            // parent link is written on both sides, the parent's id in the child and the child's
            // id in the parent, so the parent's reference has to exist first.
            auto bone = [&](const QString& name, DisplayInfo info, ObjectRef* parent) {
                Object* object = new Object(name, BoneObjectType);
                entity->appendObject(object, -1, true);
                Timeline* line = animation->appendObjectAsTimeline(object);
                line->appendTimelineKey(new TimelineKey(info, 0), true, true);
                ObjectRef* ref = key->appendBoneRef(new BoneRef(line), -1);
                if (parent) {
                    ref->setParentIdValue(parent->objectId());
                    parent->appendBoneChild(ref->objectId(), -1);
                }
                return ref;
            };
            DisplayInfo upperInfo;
            // Ten arms to a row, 80 apart, with rows 150 apart: arm 23 is in column 3 of row 2, at
            // x = -400 + 240 = -160 and y = -400 + 300 = -100.
            upperInfo.setX(-400 + 80 * (i % 10));
            upperInfo.setY(-400 + 150 * (i / 10));
            ObjectRef* upper = bone(QStringLiteral("upper_%1").arg(i), upperInfo, nullptr);
            DisplayInfo lowerInfo;
            // 60 is the length of the upper segment, so the lower bone starts at its far end; the
            // 90 degree angle makes the bend.
            lowerInfo.setX(60);
            lowerInfo.setAngle(90);
            ObjectRef* lower = bone(QStringLiteral("lower_%1").arg(i), lowerInfo, upper);

            Object* skin = new Object(QStringLiteral("arm_%1").arg(i), SkinObjectType);
            entity->appendObject(skin, -1, true);
            Timeline* line = animation->appendObjectAsTimeline(skin);
            // Every skin gets the same identity key and the same mesh, so the arms differ in place
            // only through their bones.
            TimelineKey* keyed = new TimelineKey(EntityInstance::identityInfo(), 0);
            keyed->fileInfo() = FileInfo(file);
            keyed->skinInfo() = mesh;
            line->appendTimelineKey(keyed, true, true);
            key->appendZRef(new ZRef(line), -1);
            ObjectRef* bones[2] = {upper, lower};
            // Besides the skin's own reference, each segment gets one, hung on the bone that moves
            // it: segment 0 on the upper, segment 1 on the lower.
            for (int s = 0; s < 2; ++s) {
                ZRef* fragment = key->appendZRef(new ZRef(line, s), -1);
                fragment->setParentIdValue(bones[s]->objectId());
                bones[s]->appendBoneChild(fragment->objectId(), s);
            }
        }
    }

    KelxData document;
    Animation* animation = nullptr;
};

// Puts the arms on a scene at time 0 and gathers their satellites. The scene is declared after the
// arms, so it is destroyed first, while the document it shows still exists.
struct ArmCanvas
{
    explicit ArmCanvas(int count) : arms(count)
    {
        EditorContext::mainScene = &scene;
        KelvaneSettings::tessellationLevel = LEVEL;
        scene.setModel(&arms.document);
        // The slot does nothing; it gives the changed signal a receiver, as no view is attached.
        QObject::connect(&scene, &QGraphicsScene::changed, [](const QList<QRectF>&) {});
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        EntityInstance* instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(arms.animation->parentEntity(), arms.animation, nullptr);
        instance->setCurrentTime(0, false, true, false, false, KelvaneSettings::lastUpdateTime);
        // The type check is what makes the static_cast valid. The scene owns the items, so these
        // pointers last no longer than it does.
        for (QGraphicsItem* item : scene.items()) {
            if (item->type() == SkinSatellite::Type)
                satellites.append(static_cast<SkinSatellite*>(item));
        }
    }
    // Runs before the members are destroyed, so the global never points at a dead scene.
    ~ArmCanvas() { EditorContext::mainScene = nullptr; }

    Arms arms;
    KelvaneCanvasScene scene;
    QVector<SkinSatellite*> satellites;
};

// Zero until the run with 5 arms has finished; a run of 50 alone then leaves out
// per_satellite_vs_5.
double perSatelliteAtFive = 0.0;

void meshDraw(benchmark::State& state)
{
    const int count = int(state.range(0));
    ArmCanvas canvas(count);
    // One satellite per segment, so 5 arms give 10. Stopping here also keeps the divisions below
    // from meeting an empty list.
    if (canvas.satellites.size() != 2 * count) {
        state.SkipWithError("the arms have no satellites");
        return;
    }
    // The same quads, sampled once.
    QVector<RecordingMeshSink> recorded(canvas.satellites.size());
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    // Sampling happens here, outside the timed loop, so the second pass below pays only for the
    // sink's drawing.
    for (int i = 0; i < canvas.satellites.size(); ++i)
        canvas.satellites[i]->drawSkin(LEVEL, recorded[i], nullptr);
    const QPixmap texture = armPicture();
    const QStyleOptionGraphicsItem option;
    double paintSeconds = 0.0;
    double baseSeconds = 0.0;
    for (auto _ : state) {
        // Clearing the image and setting up the painter stay outside the stopwatch. The inner
        // block ends each painter before the image is filled again.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // Moves the origin to the image's centre, so the first arm's x of -400 lands at 112.
            painter.translate(512, 512);
            const Clock::time_point start = Clock::now();
            for (SkinSatellite* satellite : qAsConst(canvas.satellites))
                satellite->paint(&painter, &option, nullptr);
            paintSeconds += secondsSince(start);
        }
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.translate(512, 512);
            const Clock::time_point start = Clock::now();
            for (const RecordingMeshSink& quads : qAsConst(recorded)) {
                PainterMeshSink sink(&painter);
                // A sink that does not begin gets no quads and no end.
                if (sink.begin(texture)) {
                    for (const RecordingMeshSink::Quad& quad : quads.quads)
                        sink.quad(quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]);
                    sink.end();
                }
            }
            baseSeconds += secondsSince(start);
        }
    }
    // Satellites painted over all iterations: 20 iterations of 100 satellites make 2000, so 0.1 s
    // in total is 50 microseconds each.
    const double runs = double(state.iterations()) * canvas.satellites.size();
    const double paintPer = paintSeconds / runs * 1e6;
    state.counters["paint_us_per_satellite"] = paintPer;
    state.counters["precomputed_us_per_satellite"] = baseSeconds / runs * 1e6;
    state.counters["paint_over_precomputed"] = baseSeconds > 0.0 ? paintSeconds / baseSeconds : 0.0;
    if (count == 5)
        perSatelliteAtFive = paintPer;
    else if (perSatelliteAtFive > 0.0)
        state.counters["per_satellite_vs_5"] = paintPer / perSatelliteAtFive;
}

}

// 5 comes first because the run of 50 is compared with it. The time the library reports spans both
// passes and the fills, so the counters are the figures to read.
BENCHMARK(meshDraw)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
