#include <QtTest>

#include <QBuffer>
#include <QSignalSpy>
#include <QUndoStack>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/fakesoundplayer.h"
#include "support/modelfixture.h"

namespace {

// A document with an undo stack on the main canvas.
struct Canvas
{
    explicit Canvas(bool looping = false) : fixture(&stack, 1000, looping)
    {
        KelvaneSettings::mainScene = &scene;
        scene.setModel(&fixture.document);
        scene.setUndoStack(&stack);
    }
    ~Canvas()
    {
        stack.clear();
        KelvaneSettings::mainScene = nullptr;
    }
    EntityInstance* show(int time)
    {
        instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        instance->setCurrentTime(time, false, false, false, false, QTime::currentTime().addMSecs(++stamp));
        return instance;
    }
    QByteArray saved()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        fixture.document.saveFileAsJson(&buffer, nullptr, nullptr, nullptr);
        return buffer.data();
    }
    QStringList selectedNames() const
    {
        QStringList names;
        for (ObjectGraphicsProxy* item : scene.timelineProxys(scene.selectedItems(), false))
            names << item->name();
        names.sort();
        return names;
    }
    ObjectGraphicsProxy* item(Object* object) const { return instance->timelineProxy(object); }

    QUndoStack stack;
    ModelFixture fixture;
    KelvaneCanvasScene scene;
    EntityInstance* instance = nullptr;
    int stamp = 0;
};

}

class TestUndoBracket : public QObject
{
    Q_OBJECT

private slots:
    // A move inside the bracket: one named step; undo brings back the project and the
    // selection from before the press, redo the ones after the edit.
    void roundTripRestoresProjectAndSelection()
    {
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* a = f.addObject("a", SpriteObjectType);
        Object* b = f.addObject("b", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, a);
        f.addRef(key, b);
        f.addKey(a, 0, transform(10, 10));
        f.addKey(b, 0, transform(50, 50));
        canvas.show(0);
        const QByteArray before = canvas.saved();

        canvas.item(b)->setSelected(true);
        canvas.scene.savedSelection.setToSelection(&canvas.scene); // the press
        canvas.scene.clearSelection();
        canvas.item(a)->setSelected(true);
        canvas.scene.startUndoWithSelection(QStringLiteral("Move"), false, false);
        canvas.item(a)->setPos(30, 40);
        canvas.scene.createUndoForSprite(canvas.item(a), false, false, false, true, false);
        canvas.scene.endUndoWithSelection(false, false, true);

        QCOMPARE(canvas.stack.count(), 1);
        QCOMPARE(canvas.stack.text(0), QStringLiteral("Move"));
        COMPARE_TRANSFORM(f.timelineOf(a)->actualKeyFromTime(0, true, true)->displayInfo(), transform(30, 40));
        const QByteArray after = canvas.saved();
        QVERIFY(after != before);

        QSignalSpy refreshes(&canvas.scene, &KelvaneCanvasScene::refreshAll);
        for (int round = 0; round < 2; ++round) {
            refreshes.clear();
            canvas.stack.undo();
            const int perUndo = refreshes.count();
            QCOMPARE(canvas.saved(), before);
            QCOMPARE(canvas.selectedNames(), QStringList{"b"});
            refreshes.clear();
            canvas.stack.redo();
            QVERIFY(perUndo > 0);
            QCOMPARE(refreshes.count(), perUndo);
            QCOMPARE(canvas.saved(), after);
            QCOMPARE(canvas.selectedNames(), QStringList{"a"});
            QCOMPARE(canvas.item(a)->pos(), QPointF(30, 40));
        }
    }

    // A child moved with its selected parent is carried by the parent's key.
    void childOfSelectedParent_data()
    {
        QTest::addColumn<bool>("parentSelected");
        QTest::addColumn<bool>("evenIfParentSelected");
        QTest::addColumn<bool>("keyed");
        QTest::newRow("parent selected") << true << false << false;
        QTest::newRow("parent selected, forced") << true << true << true;
        QTest::newRow("parent not selected") << false << false << true;
    }

    void childOfSelectedParent()
    {
        QFETCH(bool, parentSelected);
        QFETCH(bool, evenIfParentSelected);
        QFETCH(bool, keyed);
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        Object* child = f.addObject("child", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, bone);
        f.addRef(key, child, bone);
        f.addKey(bone, 0, transform(0, 0));
        DisplayInfo own = transform(20, 0);
        own.setAlpha(0.5);
        f.addKey(child, 0, own);
        canvas.show(0);
        const QByteArray before = canvas.saved();
        canvas.item(bone)->setSelected(parentSelected);
        canvas.item(child)->setSelected(true);

        canvas.scene.startUndoWithSelection(QStringLiteral("Move"), false, false);
        canvas.item(child)->setPos(25, 5);
        canvas.scene.createUndoForSprite(canvas.item(child), evenIfParentSelected, false, false, true, false);
        canvas.scene.endUndoWithSelection(false, false, false);

        const TimelineKey* stored = f.timelineOf(child)->actualKeyFromTime(0, true, true);
        QCOMPARE(stored->displayInfo().x() != 20.0, keyed);
        if (keyed) {
            QCOMPARE(stored->displayInfo().alpha(), 0.5);
            canvas.stack.undo();
            QCOMPARE(canvas.saved(), before);
        }
    }

    // Closing the bracket keys what the current key and its neighbours require; the keys
    // are found again after undo and redo.
    void mandatoryKeysOnNeighbours_data()
    {
        QTest::addColumn<bool>("looping");
        QTest::addColumn<int>("editedTime");
        QTest::addColumn<QVector<int>>("keyTimes");
        QTest::newRow("last key, previous keyed") << false << 500 << QVector<int>{0, 500};
    }

    void mandatoryKeysOnNeighbours()
    {
        QFETCH(bool, looping);
        QFETCH(int, editedTime);
        QFETCH(QVector<int>, keyTimes);
        Canvas canvas(looping);
        ModelFixture& f = canvas.fixture;
        Object* sprite = f.addObject("s", SpriteObjectType);
        Object* other = f.addObject("o", SpriteObjectType);
        MainlineKey* first = f.addMainlineKey(0);
        MainlineKey* second = f.addMainlineKey(500);
        for (MainlineKey* key : {first, second}) {
            f.addRef(key, sprite);
            f.addRef(key, other);
        }
        f.addKey(sprite, 0, transform(10, 10));
        f.addKey(other, 0, transform(60, 60));
        f.addKey(other, 500, transform(70, 70));
        canvas.show(editedTime);
        const QByteArray before = canvas.saved();

        canvas.scene.startUndoWithSelection(QStringLiteral("Nudge"), false, false);
        canvas.item(other)->setPos(canvas.item(other)->pos() + QPointF(1, 0));
        canvas.scene.createUndoForSprite(canvas.item(other), false, false, false, true, false);
        canvas.scene.endUndoWithSelection(false, false, true);

        auto times = [&]() {
            QVector<int> found;
            Timeline* line = f.timelineOf(sprite);
            for (int i = 0; i < line->keyCount(); ++i)
                found << line->key(i)->time(true);
            return found;
        };
        QCOMPARE(times(), keyTimes);
        QCOMPARE(canvas.instance->currentTime(false), editedTime);
        QVERIFY(!canvas.scene.parentOverrideRef);
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
        canvas.stack.redo();
        QCOMPARE(times(), keyTimes);
        COMPARE_TRANSFORM(f.timelineOf(sprite)->actualKeyFromTime(editedTime, true, true)->displayInfo(),
                          transform(10, 10));
    }

    // The re-posing after an edit plays no sound, not even one keyed at a posed time.
    void editPlaysNoSound()
    {
        FakeSoundPlayers players;
        Canvas canvas;
        ModelFixture& f = canvas.fixture;
        Object* sound = f.addObject("beep", SoundObjectType);
        sound->loadSound(QStringLiteral("beep.wav"), false);
        auto* player = static_cast<FakeSoundPlayer*>(sound->soundPlayer());
        QVERIFY(player);
        Object* sprite = f.addObject("s", SpriteObjectType);
        MainlineKey* first = f.addMainlineKey(0);
        MainlineKey* second = f.addMainlineKey(500);
        f.addRef(first, sprite);
        f.addRef(second, sprite);
        f.addKey(sprite, 0, transform(0, 0));
        f.addKey(sound, 0);
        f.addKey(sound, 500);
        canvas.show(500);
        player->plays = 0;

        canvas.scene.startUndoWithSelection(QStringLiteral("Nudge"), false, false);
        canvas.item(sprite)->setPos(5, 0);
        canvas.scene.createUndoForSprite(canvas.item(sprite), false, false, false, true, false);
        canvas.scene.endUndoWithSelection(false, false, true);
        canvas.stack.undo();
        canvas.stack.redo();
        QCOMPARE(player->plays, 0);
        QCOMPARE(KelvaneSettings::playSound, 1);
    }

    void keyPointerLists()
    {
        ModelFixture f;
        MainlineKey* a = f.addMainlineKey(0);
        MainlineKey* b = f.addMainlineKey(500);
        MainlineKey* c = f.addMainlineKey(250);
        QVector<MainlineKey*> keys{a, b, a};
        KelvaneCanvasScene::removeDuplicateKeyPointers(keys);
        QCOMPARE(keys, (QVector<MainlineKey*>{b, a}));
        keys = {a, b, c};
        KelvaneCanvasScene::sortMainlineKeyPointers(keys);
        QCOMPARE(keys, (QVector<MainlineKey*>{b, c, a}));
    }
};

QTEST_MAIN(TestUndoBracket)
#include "tst_undobracket.moc"
