/*
 * Checks the scene's selection, view options and timed fades against a small fixed set of objects.
 * Canvas puts a bone and three sprites on a scene, and the tests select or flag its items and then
 * ask the model or the scene what it sees. The fade tests create FakeClock before the scene,
 * advance it by hand and call the scene's tick handler themselves, so the results depend on the
 * clock value and not on real waiting.
 */
#include <QtTest>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "support/fakeclock.h"
#include "support/modelfixture.h"
#include "support/scenecanvas.h"

namespace {

// Three sprites (the middle one under a bone) on the main canvas, posed at 0.
struct Canvas : SceneCanvas
{
    Canvas()
    {
        bone = fixture.addObject("bone", BoneObjectType);
        for (const char* name : {"a", "b", "c"})
            sprites << fixture.addObject(name, SpriteObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        fixture.addRef(key, bone);
        fixture.addRef(key, sprites[0]);
        fixture.addRef(key, sprites[1], bone);
        fixture.addRef(key, sprites[2]);
        fixture.addKey(bone, 0, transform(0, 0));
        for (int i = 0; i < 3; ++i)
            fixture.addKey(sprites[i], 0, transform(10 * i, 0));
        show(0);
    }
    // Index -1 stands for the bone and 0 to 2 for the sprites a, b and c, so a loop from -1 covers
    // all four items.
    ObjectGraphicsProxy* item(int i) const { return SceneCanvas::item(i < 0 ? bone : sprites[i]); }

    Object* bone = nullptr;
    QVector<Object*> sprites;
};

}

class TestCanvasSelection : public QObject
{
    Q_OBJECT

private slots:
    // The data side asks the scene: references, timelines and the selected-only filter.
    void selectionReachesTheModel()
    {
        Canvas canvas;
        canvas.item(1)->setSelected(true);
        MainlineKey* key = canvas.fixture.animation->mainlineKey(0);
        QVERIFY(key->refFromId(canvas.sprites[1]->id(), -1)->isSelected());
        QVERIFY(!key->refFromId(canvas.sprites[0]->id(), -1)->isSelected());
        QVERIFY(canvas.fixture.timelineOf(canvas.sprites[1])->isSelectedInScene());
        QVERIFY(!canvas.fixture.timelineOf(canvas.sprites[2])->isSelectedInScene());
        // Of the four timelines just b's passes the filter, so it is also the one at index 0.
        QCOMPARE(canvas.fixture.animation->filteredTimelineCount(true, true, true, true, true, true, true, true, true), 1);
        QCOMPARE(canvas.fixture.animation->filteredTimeline(0, true, true, true, true, true, true, true, true, true),
                 canvas.fixture.timelineOf(canvas.sprites[1]));
    }

    void hiddenAndLockedShares_data()
    {
        QTest::addColumn<QVector<int>>("selected");
        // Expected share of the selection that is hidden: 0 for none, 1 for some, 2 for all; an
        // empty selection counts as none.
        QTest::addColumn<int>("hidden");
        QTest::newRow("nothing selected") << QVector<int>{} << 0;
        QTest::newRow("one hidden, one shown") << QVector<int>{0, 2} << 1;
        QTest::newRow("only the hidden one") << QVector<int>{0} << 2;
        QTest::newRow("only a shown one") << QVector<int>{2} << 0;
    }

    void hiddenAndLockedShares()
    {
        QFETCH(QVector<int>, selected);
        QFETCH(int, hidden);
        Canvas canvas;
        // One sprite is both hidden and locked, so the same expected number serves both questions.
        canvas.item(0)->hidden = true;
        canvas.item(0)->locked = true;
        for (int i : selected)
            canvas.item(i)->setSelected(true);
        QCOMPARE(canvas.scene.selectedObjsHidden(), hidden);
        QCOMPARE(canvas.scene.selectedObjsLocked(), hidden);
    }

    void flattenedOrderAndBounds()
    {
        Canvas canvas;
        QList<QGraphicsItem*> items{canvas.item(1), canvas.item(-1), canvas.item(0)};
        KelvaneCanvasScene::sortItemsAsFlattenedHeirarchy(items);
        // The child b does not follow its parent directly: a comes between the bone and b.
        QCOMPARE(items, (QList<QGraphicsItem*>{canvas.item(-1), canvas.item(0), canvas.item(1)}));
        QCOMPARE(KelvaneCanvasScene::certainItemsBoundingRect({}), QRectF(0, 0, 0, 0));
    }

    // Leaving bone parenting mode gives back only what the view options allow.
    void boneParentingModeRestoresFlagsByViewOptions()
    {
        Canvas canvas;
        canvas.item(0)->hidden = true;
        canvas.item(2)->locked = true;
        canvas.scene.setBoneParentingMode(canvas.item(-1));
        for (int i = -1; i < 3; ++i)
            QVERIFY(!(canvas.item(i)->flags() & QGraphicsItem::ItemIsSelectable));
        canvas.scene.setBoneParentingMode(nullptr);
        // Sprite a is hidden and c is locked, so these two stay unpickable; the bone, at -1, and b
        // get their flags back.
        const struct
        {
            int item;
            bool pickable;
        } rows[] = {{-1, true}, {0, false}, {1, true}, {2, false}};
        for (const auto& row : rows) {
            QCOMPARE(bool(canvas.item(row.item)->flags() & QGraphicsItem::ItemIsSelectable), row.pickable);
            QCOMPARE(bool(canvas.item(row.item)->flags() & QGraphicsItem::ItemIsMovable), row.pickable);
        }
    }

    void hoverFade_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("others");
        QTest::newRow("start") << 0 << 0.5;
        QTest::newRow("499 ms") << 499 << 0.5;
        // The rows fit a hold at 0.5 for 500 ms and then an even rise to 1.0 at 1000 ms: 0.5 + 0.5
        // * 250 / 500 = 0.75.
        QTest::newRow("750 ms") << 750 << 0.75;
        QTest::newRow("over") << 1000 << 1.0;
    }

    void hoverFade()
    {
        QFETCH(int, elapsed);
        QFETCH(double, others);
        FakeClock clock;
        Canvas canvas;
        canvas.scene.startHoverFade(QStringLiteral("a"));
        clock.advance(100);
        canvas.scene.startHoverFade(QStringLiteral("a")); // the same object does not restart
        // Brings the total to elapsed; in the row for 0 the clock steps back by 100. Had the
        // second call restarted the fade, the 750 ms row would stand at 650 ms and miss 0.75.
        clock.advance(elapsed - 100);
        canvas.scene.onFps();
        QCOMPARE(canvas.item(0)->spriteAlpha(), 1.0);
        QVERIFY(qAbs(canvas.item(2)->spriteAlpha() - others) < 1e-9);
        QCOMPARE(canvas.scene.hoveredObjectId, elapsed >= 1000 ? -1 : canvas.sprites[0]->id());
    }

    void statusTextFade_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("opacity");
        QTest::newRow("shown") << 0 << 1.0;
        QTest::newRow("3000 ms") << 3000 << 1.0;
        // Halfway through a fade from 3000 to 6000 ms: 1 - 1500 / 3000 = 0.5.
        QTest::newRow("4500 ms") << 4500 << 0.5;
        QTest::newRow("6000 ms") << 6000 << 0.0;
    }

    void statusTextFade()
    {
        QFETCH(int, elapsed);
        QFETCH(double, opacity);
        FakeClock clock;
        KelvaneCanvasScene scene;
        scene.startStatusText(QStringLiteral("Saved"));
        QCOMPARE(scene.statusTextItem()->text(), QStringLiteral("Saved"));
        clock.advance(elapsed);
        scene.on_fadingStatusTimer_timeout();
        QCOMPARE(scene.statusTextItem()->opacity(), opacity);
        // The text counts as fading from the start, also in the first 3000 ms at full opacity,
        // until it has gone.
        QCOMPARE(scene.statusFading(), opacity > 0.0);
    }
};

QTEST_MAIN(TestCanvasSelection)
#include "tst_canvasselection.moc"
