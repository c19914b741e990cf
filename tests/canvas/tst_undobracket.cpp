#include <QtTest>

#include <QSignalSpy>
#include <QUndoStack>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/pivothandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/commands/structure/deletetimelinecommand.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/editcanvas.h"
#include "support/fakesoundplayer.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

namespace {

QStringList selectedNames(KelvaneCanvasScene* scene)
{
    QStringList names;
    for (ObjectGraphicsProxy* item : scene->timelineProxys(scene->selectedItems(), false))
        names << item->name();
    names.sort();
    return names;
}

// A document with an undo stack on the main canvas.
struct Canvas : SceneCanvas
{
    explicit Canvas(bool looping = false) : SceneCanvas(1000, looping) {}
    QStringList selectedNames() const
    {
        QStringList names;
        for (ObjectGraphicsProxy* item : scene.timelineProxys(scene.selectedItems(), false))
            names << item->name();
        names.sort();
        return names;
    }
    // One edit inside the bracket: the object's item moved to the point and keyed.
    void moveInBracket(Object* object, QPointF to, const QString& text, bool evenIfParentSelected = false,
                       bool keyMandatoryRefs = true)
    {
        scene.startUndoWithSelection(text, false, false);
        item(object)->setPos(to);
        scene.createUndoForSprite(item(object), evenIfParentSelected, false, false, true, false);
        scene.endUndoWithSelection(false, false, keyMandatoryRefs);
    }
};

// Bone "p" at (100, 0) over bone "c" at (20, 0) over sprite "g" at (5, 0), keyed at 0 only.
struct Hierarchy
{
    Hierarchy()
    {
        ModelFixture& f = canvas.fixture;
        p = f.addObject("p", BoneObjectType);
        c = f.addObject("c", BoneObjectType);
        g = f.addObject("g", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, p);
        f.addRef(key, c, p);
        f.addRef(key, g, c);
        f.addKey(p, 0, transform(100, 0));
        f.addKey(c, 0, transform(20, 0));
        f.addKey(g, 0, transform(5, 0));
    }
    QStringList keyedAt500()
    {
        QStringList names;
        for (Object* object : {p, c, g}) {
            if (canvas.fixture.timelineOf(object)->actualKeyFromTime(500, true, true))
                names << object->name();
        }
        names.sort();
        return names;
    }

    Canvas canvas;
    Object* p = nullptr;
    Object* c = nullptr;
    Object* g = nullptr;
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
        EditCanvas canvas;
        Object* a = canvas.addSprite(QStringLiteral("a"), QPointF(-100, 0));
        canvas.addSprite(QStringLiteral("b"), QPointF(100, 0));
        canvas.show();
        const QByteArray before = canvas.saved();

        canvas.press(QPointF(100, 0));
        canvas.release(QPointF(100, 0));
        canvas.drag(QPointF(-100, 0), QPointF(-70, 40));

        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("a moved")});
        QCOMPARE(canvas.keyPos(a, 0), QPointF(-70, 40));
        const QByteArray after = canvas.saved();
        QVERIFY(after != before);

        QSignalSpy refreshes(canvas.scene(), &KelvaneCanvasScene::refreshAll);
        for (int round = 0; round < 2; ++round) {
            refreshes.clear();
            canvas.stack.undo();
            const int perUndo = refreshes.count();
            QCOMPARE(canvas.saved(), before);
            QCOMPARE(selectedNames(canvas.scene()), QStringList{"b"});
            refreshes.clear();
            canvas.stack.redo();
            QVERIFY(perUndo > 0);
            QCOMPARE(refreshes.count(), perUndo);
            QCOMPARE(canvas.saved(), after);
            QCOMPARE(selectedNames(canvas.scene()), QStringList{"a"});
            QCOMPARE(canvas.item(a)->pos(), QPointF(-70, 40));
        }
    }

    // Undo of a drag selects what was selected just before its press, even when an earlier
    // edit left something else selected: here nothing, after a click on the empty canvas.
    void undoSelectsWhatThePressFound()
    {
        EditCanvas canvas;
        canvas.addSprite(QStringLiteral("a"), QPointF(-100, 0));
        canvas.addSprite(QStringLiteral("b"), QPointF(100, 0));
        canvas.show();
        canvas.drag(QPointF(-100, 0), QPointF(-90, 0));
        canvas.press(QPointF(0, 150));
        canvas.release(QPointF(0, 150));
        QVERIFY(canvas.scene()->selectedItems().isEmpty());
        canvas.drag(QPointF(100, 0), QPointF(110, 0));
        QCOMPARE(canvas.steps(), (QStringList{QStringLiteral("a moved"), QStringLiteral("b moved")}));
        canvas.stack.undo();
        QCOMPARE(selectedNames(canvas.scene()), QStringList{});
        canvas.stack.redo();
        QCOMPARE(selectedNames(canvas.scene()), QStringList{"b"});
    }

    // The transform box's pivot of two objects, moved before a drag, comes back with the undo.
    void undoBringsBackTheBoxPivot()
    {
        EditCanvas canvas;
        Object* a = canvas.addSprite(QStringLiteral("a"), QPointF(-100, 0));
        Object* b = canvas.addSprite(QStringLiteral("b"), QPointF(100, 0));
        canvas.show();
        canvas.press(QPointF(-100, 0));
        canvas.release(QPointF(-100, 0));
        canvas.press(QPointF(100, 0), Qt::LeftButton, Qt::ControlModifier);
        canvas.release(QPointF(100, 0), Qt::LeftButton, Qt::ControlModifier);
        TransformControlItemGroup* box = canvas.scene()->transformBox();
        const QPointF start = box->pivotHandle->scenePos();
        canvas.drag(start, start + QPointF(30, 8));
        const QPointF pivot = box->pivotHandle->scenePos();
        QVERIFY(QLineF(start, pivot).length() > 10);
        canvas.drag(QPointF(-110, -4), QPointF(-110, 26));
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("2 objects moved")});
        canvas.stack.undo();
        QCOMPARE(canvas.keyPos(a, 0), QPointF(-100, 0));
        QCOMPARE(canvas.keyPos(b, 0), QPointF(100, 0));
        QCOMPARE(selectedNames(canvas.scene()), (QStringList{"a", "b"}));
        // Within the box's rounding to whole units.
        const QPointF back = box->pivotHandle->scenePos();
        QVERIFY2(QLineF(back, pivot).length() < 2.5, qPrintable(QStringLiteral("%1 %2").arg(back.x()).arg(back.y())));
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

        canvas.moveInBracket(child, QPointF(25, 5), QStringLiteral("Move"), evenIfParentSelected, false);

        const TimelineKey* stored = f.timelineOf(child)->actualKeyFromTime(0, true, true);
        QCOMPARE(stored->displayInfo().x() != 20.0, keyed);
        if (keyed) {
            QCOMPARE(stored->displayInfo().alpha(), 0.5);
            canvas.stack.undo();
            QCOMPARE(canvas.saved(), before);
        }
    }

    // Closing the bracket keys what the current key and its neighbours require; the keys
    // are found again after undo and redo. The sprite has one key, at 0, and hangs under the
    // bone at reparentedAt (-1: never). In a looping animation the neighbours wrap, so a
    // sprite under the same parent in both keys of a two-key loop needs no second key.
    void mandatoryKeysOnNeighbours_data()
    {
        QTest::addColumn<bool>("looping");
        QTest::addColumn<QVector<int>>("mainlineTimes");
        QTest::addColumn<int>("reparentedAt");
        QTest::addColumn<int>("editedTime");
        QTest::addColumn<QVector<int>>("keyTimes");
        const QVector<int> two{0, 500};
        const QVector<int> three{0, 300, 600};
        QTest::newRow("last key, previous keyed") << false << two << -1 << 500 << QVector<int>{0, 500};
        QTest::newRow("first key, next keyed") << false << two << -1 << 0 << QVector<int>{0, 500};
        QTest::newRow("loop of two, same parent, last edited") << true << two << -1 << 500 << QVector<int>{0};
        QTest::newRow("loop of two, same parent, first edited") << true << two << -1 << 0 << QVector<int>{0};
        QTest::newRow("loop of two, re-parented, last edited") << true << two << 500 << 500 << two;
        QTest::newRow("loop of two, re-parented, first edited") << true << two << 500 << 0 << two;
        QTest::newRow("three keys, first edited, last untouched") << false << three << 600 << 0 << QVector<int>{0, 300};
        QTest::newRow("loop of three, first edited, last reached") << true << three << 600 << 0 << three;
    }

    void mandatoryKeysOnNeighbours()
    {
        QFETCH(bool, looping);
        QFETCH(QVector<int>, mainlineTimes);
        QFETCH(int, reparentedAt);
        QFETCH(int, editedTime);
        QFETCH(QVector<int>, keyTimes);
        Canvas canvas(looping);
        ModelFixture& f = canvas.fixture;
        Object* bone = f.addObject("b", BoneObjectType);
        Object* sprite = f.addObject("s", SpriteObjectType);
        Object* other = f.addObject("o", SpriteObjectType);
        for (int time : mainlineTimes) {
            MainlineKey* key = f.addMainlineKey(time);
            f.addRef(key, bone);
            f.addRef(key, sprite, time == reparentedAt ? bone : nullptr);
            f.addRef(key, other);
            f.addKey(other, time, transform(60 + time / 100, 60));
        }
        f.addKey(bone, 0, transform(0, 0));
        f.addKey(sprite, 0, transform(10, 10));
        canvas.show(editedTime);
        const QByteArray before = canvas.saved();

        canvas.moveInBracket(other, canvas.item(other)->pos() + QPointF(1, 0), QStringLiteral("Nudge"));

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
        for (int time : keyTimes)
            COMPARE_TRANSFORM(f.timelineOf(sprite)->actualKeyFromTime(time, true, true)->displayInfo(),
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

        canvas.moveInBracket(sprite, QPointF(5, 0), QStringLiteral("Nudge"));
        canvas.stack.undo();
        canvas.stack.redo();
        QCOMPARE(player->plays, 0);
        QCOMPARE(KelvaneSettings::playSound, 1);
    }

    // Keys of children that do not follow what changed on their parent. A bone "p" at
    // (100, 0) carries a bone "c" at (20, 0) that carries a sprite "g" at (5, 0); all are
    // keyed at 0 only and the canvas stands at 500, so a key at 500 means "keyed".
    void keyNonInheritingChildren_data()
    {
        QTest::addColumn<QString>("childKeeps"); // what "c" does not inherit
        QTest::addColumn<bool>("childAnchored");
        QTest::addColumn<bool>("grandchildKeepsAngle");
        QTest::addColumn<bool>("parentIk");
        QTest::addColumn<bool>("angle");
        QTest::addColumn<bool>("pos");
        QTest::addColumn<bool>("scale");
        QTest::addColumn<QStringList>("keyed");
        QTest::newRow("moved, child keeps its angle") << "angle" << false << false << false << false << true << false
                                                      << QStringList{};
        QTest::newRow("turned, child keeps its angle") << "angle" << false << false << false << true << false << false
                                                       << QStringList{"c"};
        QTest::newRow("moved, child keeps its position") << "pos" << false << false << false << false << true << false
                                                         << QStringList{"c"};
        QTest::newRow("scaled, child keeps its scale") << "scale" << false << false << false << false << false << true
                                                       << QStringList{"c"};
        QTest::newRow("anchored child, nothing changed") << "" << true << false << false << false << false << false
                                                         << QStringList{"c"};
        QTest::newRow("turned, grandchild keeps its angle") << "" << false << true << false << true << false << false
                                                            << QStringList{"g"};
        QTest::newRow("ik turn reaches the grandchild") << "" << false << true << true << false << false << false
                                                        << QStringList{"g"};
        QTest::newRow("ik turn, child keeps its angle") << "angle" << false << false << true << false << true << false
                                                        << QStringList{"c"};
    }

    void keyNonInheritingChildren()
    {
        QFETCH(QString, childKeeps);
        QFETCH(bool, childAnchored);
        QFETCH(bool, grandchildKeepsAngle);
        QFETCH(bool, parentIk);
        QFETCH(bool, angle);
        QFETCH(bool, pos);
        QFETCH(bool, scale);
        QFETCH(QStringList, keyed);
        Hierarchy h;
        h.c->setInheritAngle(childKeeps != "angle");
        h.c->setInheritPos(childKeeps != "pos");
        h.c->setInheritScale(childKeeps != "scale");
        if (childAnchored)
            h.c->setAnchor(true, 0.0, 0.0, false);
        h.g->setInheritAngle(!grandchildKeepsAngle);
        h.canvas.show(500);
        const QByteArray before = h.canvas.saved();

        h.canvas.item(h.p)->ikMoved = parentIk;
        h.canvas.item(h.p)->keyNonInheritingProxies(true, angle, pos, scale);
        QCOMPARE(h.keyedAt500(), keyed);
        while (h.canvas.stack.canUndo())
            h.canvas.stack.undo();
        QCOMPARE(h.canvas.saved(), before);
    }

    // An item and everything below it in the bone hierarchy, parents first.
    void keySelfAndDescendants_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("keyed");
        QTest::newRow("root") << "p" << QStringList{"c", "g", "p"};
        QTest::newRow("middle") << "c" << QStringList{"c", "g"};
        QTest::newRow("leaf") << "g" << QStringList{"g"};
    }

    void keySelfAndDescendants()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, keyed);
        Hierarchy h;
        h.canvas.show(500);
        Object* first = start == "p" ? h.p : start == "c" ? h.c : h.g;
        h.canvas.item(first)->createUndosForSelfAndDescendants();
        QCOMPARE(h.keyedAt500(), keyed);
        // Nothing moved: each new key holds the pose the canvas shows.
        COMPARE_TRANSFORM(h.canvas.fixture.timelineOf(h.g)->actualKeyFromTime(500, true, true)->displayInfo(),
                          transform(5, 0));
    }

    // The key copies of an item's current state: on the canvas, relative to a parent bone,
    // and the parent-relative default state at time 0.
    void currentStateKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("form");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("time");
        QTest::newRow("root, relative") << "p" << "relative" << 100.0 << 500;
        QTest::newRow("child, canvas") << "c" << "canvas" << 120.0 << 500;
        QTest::newRow("child, relative") << "c" << "relative" << 20.0 << 500;
        QTest::newRow("grandchild, canvas") << "g" << "canvas" << 125.0 << 500;
        QTest::newRow("grandchild, relative") << "g" << "relative" << 5.0 << 500;
        QTest::newRow("grandchild, default state") << "g" << "mapped" << 5.0 << 0;
    }

    void currentStateKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, form);
        QFETCH(double, x);
        QFETCH(int, time);
        Hierarchy h;
        h.canvas.show(500);
        ObjectGraphicsProxy* item = h.canvas.item(name == "p" ? h.p : name == "c" ? h.c : h.g);
        TimelineKey key = form == "mapped" ? item->mappedCurrentKey()
                                                 : item->timeKeyFromCurrentInfo(form == "canvas");
        COMPARE_TRANSFORM(key.displayInfo(), transform(x, 0));
        QCOMPARE(key.time(true), time);
        QCOMPARE(h.canvas.stack.count(), 0);
    }

    // The closing end's first redo refreshes the views unless told not to; the selection
    // still comes back on later redos.
    void skipFirstRefresh()
    {
        int refreshes[2] = {0, 0};
        for (bool skip : {false, true}) {
            Canvas canvas;
            ModelFixture& f = canvas.fixture;
            Object* a = f.addObject("a", SpriteObjectType);
            f.addRef(f.addMainlineKey(0), a);
            f.addKey(a, 0, transform(10, 10));
            canvas.show(0);
            canvas.item(a)->setSelected(true);
            canvas.scene.startUndoWithSelection(QStringLiteral("Move"), skip, false);
            canvas.item(a)->setPos(30, 40);
            canvas.scene.createUndoForSprite(canvas.item(a), false, false, false, true, false);
            QSignalSpy spy(&canvas.scene, &KelvaneCanvasScene::refreshAll);
            canvas.scene.endUndoWithSelection(skip, false, false);
            refreshes[skip] = spy.count();
            canvas.stack.undo();
            canvas.scene.clearSelection();
            canvas.stack.redo();
            QCOMPARE(canvas.selectedNames(), QStringList{"a"});
        }
        QCOMPARE(refreshes[false], refreshes[true] + 1);
    }

    // A bracket that removes a selected object's timeline (and resets the animation, as such
    // edits do): the item goes; undo brings back the item, the project and the selection.
    void undoneRemovalSelectsItemAgain()
    {
        EditCanvas canvas;
        Object* a = canvas.addSprite(QStringLiteral("a"), QPointF(-100, 0));
        Object* b = canvas.addSprite(QStringLiteral("b"), QPointF(100, 0));
        canvas.show();
        const QByteArray before = canvas.saved();
        // The second click finds b selected: that is the selection before the edit. Off the
        // centre: the transform box's pivot lies there.
        for (int click = 0; click < 2; ++click) {
            canvas.press(QPointF(110, 4));
            canvas.release(QPointF(110, 4));
        }

        KelvaneCanvasScene* scene = canvas.scene();
        scene->startUndoWithSelection(QStringLiteral("Remove"), false, true);
        canvas.stack.push(new DeleteTimelineCommand(canvas.fixture.timelineOf(b)));
        scene->endUndoWithSelection(false, true, false);
        QVERIFY(canvas.item(a));
        QVERIFY(!canvas.item(b));
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
        QVERIFY(canvas.item(b));
        QCOMPARE(canvas.item(b)->pos(), QPointF(100, 0));
        QCOMPARE(selectedNames(scene), QStringList{"b"});
        canvas.stack.redo();
        QVERIFY(!canvas.item(b));
    }

    // Brackets close innermost first, and one an edit left open (a return between its start
    // and its end) closes with the scene: the stack's next command is an undo step of its own.
    void bracketLeftOpenClosesWithTheScene()
    {
        QUndoStack stack;
        {
            KelvaneCanvasScene scene;
            scene.setUndoStack(&stack);
            scene.startUndoWithSelection(QStringLiteral("left open"), false, false);
            scene.startUndoWithSelection(QStringLiteral("inner"), false, false);
            scene.endUndoWithSelection(false, false, false);
            QVERIFY(!stack.canUndo());
        }
        QVERIFY(stack.canUndo());
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), QStringLiteral("left open"));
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
