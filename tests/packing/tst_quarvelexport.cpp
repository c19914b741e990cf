#include <QtTest>

#include <QBuffer>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/timeline.h"
#include "packing/quarvelexport.h"
#include "packing/quarvelsampling.h"
#include "canvas/canvasposesampler.h"
#include "support/editorstart.h"

namespace {

QVariantMap exported(KelxData* document, bool* ok = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CanvasPoseSampler sampler;
    const bool written = QuarvelExport::saveQuarvelFileAsJson(document, sampler, &buffer);
    if (ok)
        *ok = written;
    return Json::decode(QString::fromUtf8(buffer.data()));
}

// The example with its walk as "Idle" and its idle as "Jump", held on one
// mainline key and without the face.
void renameForQuarvel(KelxData* document)
{
    Entity* walker = document->entity(0);
    Animation* walk = walker->animation(QStringLiteral("walk"));
    Animation* idle = walker->animation(QStringLiteral("idle"));
    QVERIFY(walk && idle);
    walk->setName(QStringLiteral("Idle"));
    idle->setName(QStringLiteral("Jump"));
    while (idle->mainlineKeyCount() > 1)
        idle->deleteMainlineKey(idle->mainlineKeyCount() - 1, false);
    idle->model()->deleteTimelineWithItem(idle, idle->timelineFromObjectName(QStringLiteral("face")));
}

QVariantMap animationNamed(const QVariantMap& root, const QString& name)
{
    for (const QVariant& animation : root.value("Animations").toMap().value("Animation").toList()) {
        if (animation.toMap().value("-name") == name)
            return animation.toMap();
    }
    return {};
}

QVariantMap partNamed(const QVariantMap& animation, const QString& name)
{
    for (const QVariant& part : animation.value("Part").toList()) {
        if (part.toMap().value("-name") == name)
            return part.toMap();
    }
    return {};
}

}

class TestQuarvelExport : public QObject
{
    Q_OBJECT

private slots:
    // The example's walk (1000 ms) as "Idle", its idle as "Jump" with a single
    // mainline key and without the face: sampled at 60 frames a second, a
    // still pose as one frame, the missing part as placeholders.
    void sampledAnimations()
    {
        ExampleStart example;
        KelxData* document = KelvaneWindow::kelx;
        renameForQuarvel(document);
        EntityInstance* instance = EditorContext::mainInstance();
        QVERIFY(instance);
        Animation* shown = instance->currentAnimationIndex();

        bool ok = false;
        const QVariantMap root = exported(document, &ok);
        QVERIFY(ok);
        const QVariantList animations = root.value("Animations").toMap().value("Animation").toList();
        QCOMPARE(animations.size(), 2);
        QCOMPARE(animations.first().toMap().value("-name"), QVariant("Idle"));

        const QVariantMap idleExport = animationNamed(root, "Idle");
        QCOMPARE(idleExport.value("-frameCount").toInt(), 59);
        const QVariantList parts = idleExport.value("Part").toList();
        QCOMPARE(parts.size(), 6);
        for (const QVariant& part : parts) {
            const QVariantList frames = part.toMap().value("Frame").toList();
            QCOMPARE(frames.size(), 59);
            const QVariantMap frame = frames.first().toMap();
            QCOMPARE(frame.value("-depth").type(), QVariant::String);
            QCOMPARE(frame.value("-blendMode"), QVariant("normal"));
        }
        // Frames differ as the walk goes on (sampled at 0, 16, 33, ...).
        const QVariantList arm = partNamed(idleExport, "front_arm").value("Frame").toList();
        QVERIFY(arm.at(0).toMap().value("-rotation") != arm.at(30).toMap().value("-rotation"));

        const QVariantMap jump = animationNamed(root, "Jump");
        QCOMPARE(jump.value("-frameCount").toInt(), 1);
        const QVariantMap face = partNamed(jump, "face");
        QCOMPARE(face.value("Frame").toList().size(), 1);
        const QVariantMap placeholder = face.value("Frame").toList().first().toMap();
        QCOMPARE(placeholder.value("-depth").type(), QVariant::Double);
        QCOMPARE(placeholder.value("-depth").toInt(), 0);
        QCOMPARE(placeholder.value("-scaleX").toInt(), 0);

        // The canvas is back on its animation, at 0.
        QCOMPARE(instance->currentAnimationIndex(), shown);
        QCOMPARE(instance->currentTime(false), 0);
    }

    // The file's bytes, indented and compact, are those kept from the writer as it
    // was when it sampled and wrote in one go.
    void sameBytesAsKept_data()
    {
        QTest::addColumn<bool>("pretty");
        QTest::addColumn<QString>("kept");
        QTest::newRow("indented") << true << "walkerAnim.json";
        QTest::newRow("compact") << false << "walkerAnimCompact.json";
    }
    void sameBytesAsKept()
    {
        QFETCH(bool, pretty);
        QFETCH(QString, kept);
        ExampleStart example;
        renameForQuarvel(KelvaneWindow::kelx);
        // A fifth of the walk, its keys crossed: 12 frames.
        KelvaneWindow::kelx->entity(0)->animation(QStringLiteral("Idle"))->setLength(200);
        const bool wasPretty = KelvaneSettings::prettifyJson;
        KelvaneSettings::prettifyJson = pretty;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CanvasPoseSampler sampler;
        const bool written = QuarvelExport::saveQuarvelFileAsJson(KelvaneWindow::kelx, sampler, &buffer);
        KelvaneSettings::prettifyJson = wasPretty;
        QVERIFY(written);
        QFile expected(QStringLiteral(KELVANE_FIXTURES_DIR "/export/quarvel/") + kept);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(buffer.data(), expected.readAll());
    }

    // The same bytes again, sampled a few poses at a time and written from the samples:
    // a slice may end anywhere in the sweep (1 pose: after every one; 7: inside a part;
    // 100: across parts and animations).
    void sameBytesInSlices_data()
    {
        QTest::addColumn<bool>("pretty");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("poses");
        QTest::newRow("indented, 1 a slice") << true << "walkerAnim.json" << 1;
        QTest::newRow("compact, 7 a slice") << false << "walkerAnimCompact.json" << 7;
        QTest::newRow("indented, 100 a slice") << true << "walkerAnim.json" << 100;
    }
    void sameBytesInSlices()
    {
        QFETCH(bool, pretty);
        QFETCH(QString, kept);
        QFETCH(int, poses);
        ExampleStart example;
        renameForQuarvel(KelvaneWindow::kelx);
        KelvaneWindow::kelx->entity(0)->animation(QStringLiteral("Idle"))->setLength(200);
        EntityInstance* instance = EditorContext::mainInstance();
        QVERIFY(instance);
        Animation* shown = instance->currentAnimationIndex();
        CanvasPoseSampler sampler;
        QuarvelSampling sampling(KelvaneWindow::kelx, sampler);
        QVERIFY(sampling.isValid());
        int slices = 1;
        while (sampling.sampleSome(poses))
            ++slices;
        QVERIFY(sampling.finished() && !sampling.failed());
        QVERIFY(slices > 1);
        QCOMPARE(instance->currentAnimationIndex(), shown);
        QCOMPARE(instance->currentTime(false), 0);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(sampling.write(&buffer, pretty));
        QFile expected(QStringLiteral(KELVANE_FIXTURES_DIR "/export/quarvel/") + kept);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(buffer.data(), expected.readAll());
    }

    // An animation renamed between two slices ends the sampling as failed; dropped
    // unfinished, the sampling puts the canvas back on its animation at 0.
    void animationGoneBetweenSlices()
    {
        ExampleStart example;
        renameForQuarvel(KelvaneWindow::kelx);
        EntityInstance* instance = EditorContext::mainInstance();
        QVERIFY(instance);
        Animation* shown = instance->currentAnimationIndex();
        {
            CanvasPoseSampler sampler;
            QuarvelSampling sampling(KelvaneWindow::kelx, sampler);
            QVERIFY(sampling.sampleSome(10));
            QVERIFY(instance->currentAnimationIndex() != shown || instance->currentTime(false) != 0);
            KelvaneWindow::kelx->entity(0)->animation(QStringLiteral("Idle"))->setName(QStringLiteral("walk"));
            QVERIFY(!sampling.sampleSome(10));
            QVERIFY(sampling.failed());
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(!sampling.write(&buffer, true));
            QCOMPARE(buffer.size(), qint64(0));
        }
        QCOMPARE(instance->currentAnimationIndex(), shown);
        QCOMPARE(instance->currentTime(false), 0);
    }

    void nothingWithoutAnInstanceOrEntity()
    {
        // No canvas at all.
        QUndoStack undo;
        KelxData empty(&undo, QStringLiteral("r10"));
        bool ok = true;
        QVERIFY(exported(&empty, &ok).isEmpty());
        QVERIFY(!ok);
    }
};

QTEST_MAIN(TestQuarvelExport)
#include "tst_quarvelexport.moc"
