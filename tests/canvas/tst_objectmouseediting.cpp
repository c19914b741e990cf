#include <QtTest>

#include <QMenu>
#include <QUndoStack>
#include <cmath>
#include <functional>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/subentityinstance.h"
#include "canvas/transformboxsquarehandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/entityinfo.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/editcanvas.h"
#include "support/fakeclock.h"
#include "support/modelfixture.h"

namespace {

// Bone "upper" from (-100, 0) to its tip at (0, 0), bone "lower" from there to (100, 0),
// and a 40 x 20 sprite "s" centred on (0, 60); all keyed at 0, at 100 % on the canvas.
struct ItemFixture : EditCanvas
{
    explicit ItemFixture(QPointF spriteAt = QPointF(0, 60), const std::function<void(ItemFixture&)>& build = {})
        : EditCanvas(QRectF(-200, -200, 400, 400))
    {
        KelvaneSettings::rotationSnapping = false;
        MainlineKey* key = mainlineKey(0);
        upper = fixture.addObject("upper", BoneObjectType);
        lower = fixture.addObject("lower", BoneObjectType);
        fixture.addRef(key, upper);
        fixture.addRef(key, lower, upper);
        fixture.addKey(upper, 0, transform(-100, 0, 0, 0.5, 1));
        fixture.addKey(lower, 0, transform(200, 0));
        sprite = addSprite("s", spriteAt);
        if (build)
            build(*this);
        show();
    }
    ~ItemFixture() { KelvaneSettings::pixelArtMode = false; }
    DisplayInfo keyAt0(Object* object) { return keyInfo(object, 0); }
    // A left drag in six moves, the modifiers held from the press to the release.
    void heldDrag(QPointF from, QPointF to, Qt::KeyboardModifiers held)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, held, viewPoint(from));
        for (int i = 1; i <= 6; ++i)
            move(from + (to - from) * i / 6.0, Qt::LeftButton, held);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, held, viewPoint(to));
    }
    int parentIdOf(Object* object)
    {
        ObjectRef* ref = fixture.animation->mainlineKeyFromTime(0, false)->refFromId(object->id(), -1);
        return ref ? ref->parentId() : -2;
    }

    Object* upper = nullptr;
    Object* lower = nullptr;
    Object* sprite = nullptr;
};

// How far apart two angles in degrees are, the short way round.
double turnBetween(double a, double b)
{
    double difference = std::fmod(a - b, 360.0);
    if (difference > 180)
        difference -= 360;
    if (difference < -180)
        difference += 360;
    return std::fabs(difference);
}

}

class TestObjectMouseEditing : public QObject
{
    Q_OBJECT

private slots:
    // A drag near a bone's tip turns it toward the pointer: one " angle changed" step whose
    // undo gives back the project byte for byte. Exactly half the length away is no tip drag.
    void tipDragTurnsBone()
    {
        ItemFixture f;
        const QByteArray before = f.saved();
        f.drag(QPointF(95, 0), QPointF(0, 80));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("lower angle changed")});
        QVERIFY2(std::fabs(f.keyAt0(f.lower).angle() - 90) < 1e-6, qPrintable(describe(f.keyAt0(f.lower))));
        QCOMPARE(f.keyAt0(f.upper).angle(), 0.0);
        f.stack.undo();
        QCOMPARE(f.saved(), before);
    }

    // Shift on a bone whose parent is not selected: the two-bone solve turns both so the tip
    // reaches the pointer, recorded as one "bones changed with ik" step.
    void shiftTipDragSolvesWithParent()
    {
        ItemFixture f;
        const QByteArray before = f.saved();
        const QPointF target(50, 50);
        f.drag(QPointF(95, 0), target, Qt::ShiftModifier);
        QCOMPARE(f.steps(), QStringList{QStringLiteral("bones changed with ik")});
        const QPointF tip = f.item(f.lower)->sceneBoneTip();
        QVERIFY2(QLineF(tip, target).length() < 1.5, qPrintable(QString("%1 %2").arg(tip.x()).arg(tip.y())));
        QVERIFY(f.keyAt0(f.upper).angle() != 0.0);
        for (double value : {f.keyAt0(f.upper).angle(), f.keyAt0(f.lower).angle()})
            QVERIFY(std::isfinite(value));
        f.stack.undo();
        QCOMPARE(f.saved(), before);
    }

    // Shift and a drag from near the forearm's tip pull the arm's end toward the pointer, both
    // bones turning about the upper arm's fixed start and the forearm pointing at the pointer; a
    // hand hung on the forearm keeps its key and its place on it; one "bones changed with ik" step.
    void shiftDragPullsTheChain_data()
    {
        QTest::addColumn<bool>("chainSelected");
        QTest::addColumn<QPointF>("target");
        // How near the forearm's tip comes to the target.
        QTest::addColumn<double>("reach");
        // The two-bone solve meets a target within reach exactly.
        QTest::newRow("parent not selected, bent") << false << QPointF(50, 50) << 1.5;
        QTest::newRow("parent not selected, bent the other way") << false << QPointF(20, -90) << 1.5;
        QTest::newRow("parent not selected, out of reach") << false << QPointF(150, 150) << 95.0;
        // The relaxation moves a step toward it each move.
        QTest::newRow("chain selected") << true << QPointF(50, 50) << 20.0;
    }
    void shiftDragPullsTheChain()
    {
        QFETCH(bool, chainSelected);
        QFETCH(QPointF, target);
        QFETCH(double, reach);
        Object* hand = nullptr;
        ItemFixture f(QPointF(0, 60),
                      [&hand](ItemFixture& g) { hand = g.addSprite("hand", QPointF(150, 0), g.lower); });
        if (chainSelected) {
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.viewPoint(QPointF(-60, 0)));
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, f.viewPoint(QPointF(30, 0)));
            QVERIFY(f.item(f.upper)->isSelected() && f.item(f.lower)->isSelected());
            f.stack.clear();
        }
        const QByteArray before = f.saved();
        const auto handMiddle = [&f, hand]() { return f.item(hand)->sceneBoundingRect().center(); };
        const DisplayInfo handKey = f.keyInfo(hand, 0);
        ObjectGraphicsProxy* forearm = f.item(f.lower);
        const QPointF handOnForearm = forearm->mapFromScene(handMiddle());
        const QPointF root = f.item(f.upper)->scenePos();
        const double startDistance = QLineF(forearm->sceneBoneTip(), target).length();

        f.heldDrag(QPointF(95, 0), target, Qt::ShiftModifier);

        QCOMPARE(f.steps(), QStringList{QStringLiteral("bones changed with ik")});
        // The chain's root stays; both bones turn; the forearm points at the target.
        QCOMPARE(f.item(f.upper)->scenePos(), root);
        QVERIFY2(turnBetween(f.keyInfo(f.upper, 0).angle(), 0) > 5, qPrintable(describe(f.keyInfo(f.upper, 0))));
        forearm = f.item(f.lower);
        const QPointF origin = forearm->scenePos();
        const double aim = std::atan2(target.y() - origin.y(), target.x() - origin.x()) * 57.29577951308232;
        QVERIFY2(turnBetween(forearm->currentInfo.angle(), aim) < 1e-3,
                 qPrintable(QStringLiteral("%1 for %2").arg(forearm->currentInfo.angle()).arg(aim)));
        const double distance = QLineF(forearm->sceneBoneTip(), target).length();
        QVERIFY2(distance < reach && distance < startDistance,
                 qPrintable(QStringLiteral("%1 from the target, %2 before").arg(distance).arg(startDistance)));
        // The hand keeps its key (to rounding) and its place on the forearm.
        COMPARE_TRANSFORM(f.keyInfo(hand, 0), handKey);
        const QPointF handNow = forearm->mapToScene(handOnForearm);
        QVERIFY2(QLineF(handMiddle(), handNow).length() < 0.5,
                 qPrintable(QStringLiteral("hand at %1, %2 for %3, %4")
                                .arg(handMiddle().x())
                                .arg(handMiddle().y())
                                .arg(handNow.x())
                                .arg(handNow.y())));
        for (Object* bone : {f.upper, f.lower})
            for (double value : {f.keyInfo(bone, 0).angle(), f.keyInfo(bone, 0).x(), f.keyInfo(bone, 0).y()})
                QVERIFY(std::isfinite(value));

        f.stack.undo();
        QCOMPARE(f.saved(), before);
    }

    // Ctrl and a drag from the tip of the selected forearm clone it and turn the clone toward
    // the pointer (with Shift, pull it with its parent); the forearm itself keeps its angle.
    void controlTipDragTurnsAClone_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("step");
        QTest::newRow("turned") << int(Qt::ControlModifier) << "lower_000 angle changed";
        QTest::newRow("with ik") << int(Qt::ControlModifier | Qt::ShiftModifier) << "bones changed with ik";
    }
    void controlTipDragTurnsAClone()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, step);
        ItemFixture f;
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.viewPoint(QPointF(30, 0)));
        QVERIFY(f.item(f.lower)->isSelected());
        const QPointF target(40, 80);
        f.heldDrag(QPointF(95, 0), target, Qt::KeyboardModifiers(modifiers));

        QCOMPARE(f.steps(), (QStringList{QStringLiteral("item(s) cloned"), step}));
        Object* clone = f.fixture.entity->objectFromName(QStringLiteral("lower_000"));
        QVERIFY(clone);
        QCOMPARE(f.keyAt0(f.lower).angle(), 0.0);
        ObjectGraphicsProxy* turned = f.item(clone);
        QVERIFY(turned);
        const QPointF origin = turned->scenePos();
        const double aim = std::atan2(target.y() - origin.y(), target.x() - origin.x()) * 57.29577951308232;
        QVERIFY2(turnBetween(turned->currentInfo.angle(), aim) < 1e-3,
                 qPrintable(QStringLiteral("%1 for %2").arg(turned->currentInfo.angle()).arg(aim)));
    }

    // A right drag turns a point toward the pointer; a slow release opens no menu.
    void rightDragTurnsPoint()
    {
        FakeClock clock;
        Object* point = nullptr;
        ItemFixture f(QPointF(0, 60), [&point](ItemFixture& g) {
            point = g.fixture.addObject("p", PointObjectType);
            g.fixture.addRef(g.fixture.animation->mainlineKeyFromTime(0, false), point);
            g.fixture.addKey(point, 0, transform(50, -120));
        });
        f.press(QPointF(50, -120), Qt::RightButton);
        for (QPointF p : {QPointF(70, -100), QPointF(100, -70)})
            f.move(p, Qt::RightButton);
        clock.advance(300);
        f.release(QPointF(100, -70), Qt::RightButton);
        QCOMPARE(f.steps(), QStringList{QStringLiteral("p angle changed")});
        QVERIFY2(std::fabs(f.keyAt0(point).angle() - 45) < 1e-6, qPrintable(describe(f.keyAt0(point))));
        QVERIFY(shownMenus().isEmpty());
    }

    // In bone-parenting mode a click on the target's ancestor is refused; a click on a root
    // sprite puts it under the target in one " reparented" step; a click on the child of the
    // target makes it a root.
    void boneParentingClicks()
    {
        ItemFixture f;
        f.view.scene()->setBoneParentingMode(f.item(f.lower));
        f.press(QPointF(-90, 0));
        f.release(QPointF(-90, 0));
        QCOMPARE(f.stack.count(), 0);
        QCOMPARE(f.parentIdOf(f.upper), -1);

        f.press(QPointF(0, 60));
        f.release(QPointF(0, 60));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("s reparented")});
        QCOMPARE(f.parentIdOf(f.sprite), f.lower->id());
        // The sprite keeps its place on the canvas.
        QVERIFY(QLineF(f.item(f.sprite)->scenePos(), QPointF(0, 60)).length() < 1e-6);

        f.view.scene()->setBoneParentingMode(f.item(f.upper));
        f.press(QPointF(10, 0));
        f.release(QPointF(10, 0));
        QCOMPARE(f.stack.count(), 2);
        QCOMPARE(f.parentIdOf(f.lower), -1);
        f.stack.undo();
        QCOMPARE(f.parentIdOf(f.lower), f.upper->id());
    }

    // Pixel-art mode rounds a dragged sprite's position half away from zero.
    void pixelArtRounding()
    {
        ItemFixture f(QPointF(-12.5, 60));
        KelvaneSettings::pixelArtMode = true;
        QCOMPARE(f.item(f.sprite)->pos(), QPointF(-12.5, 60));
        f.drag(QPointF(-12, 60), QPointF(-2, 60));
        QCOMPARE(f.item(f.sprite)->pos(), QPointF(-3, 60));
    }

    // A second quick click on the selected bone switches the box's bone mode; a slow one or the
    // click that selected it does not.
    void boneClickTogglesBoneMode()
    {
        FakeClock clock;
        ItemFixture f;
        TransformControlItemGroup* box = f.view.scene()->transformBox();
        const QPointF onBone(-90, 0);
        f.press(onBone);
        f.release(onBone);
        QVERIFY(f.item(f.upper)->isSelected());
        QVERIFY(!box->specialBoneMode);
        f.press(onBone);
        clock.advance(299);
        f.release(onBone);
        QVERIFY(box->specialBoneMode);
        QVERIFY(box->sizeHandles[3]->isVisible() && !box->sizeHandles[0]->isVisible());
        f.press(onBone);
        clock.advance(300);
        f.release(onBone);
        QVERIFY(box->specialBoneMode);
        QCOMPARE(f.stack.count(), 0);
    }

    // Shift and double click sets the default state from the current one; a box scaled 2 by 3
    // gets a default size of 200 by 300. Shift with Control does nothing.
    void shiftDoubleClickSetsDefaultState()
    {
        Object* crate = nullptr;
        ItemFixture f(QPointF(0, 60), [&crate](ItemFixture& g) {
            crate = g.fixture.addObject("crate", BoxObjectType);
            g.fixture.addRef(g.fixture.animation->mainlineKeyFromTime(0, false), crate);
            g.fixture.addKey(crate, 0, transform(-150, -150, 0, 2, 3));
        });
        QVERIFY(f.item(crate));
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                           f.viewPoint(QPointF(-140, -140)));
        QVERIFY(!crate->defaultStateSet());
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::ShiftModifier, f.viewPoint(QPointF(-140, -140)));
        QVERIFY(crate->defaultStateSet());
        QCOMPARE(crate->defaultState().displayInfo().width(), 200.0);
        QCOMPARE(crate->defaultState().displayInfo().height(), 300.0);
        QVERIFY(f.steps().contains(QStringLiteral("crate default state set")));
    }

    // Under a parent of zero scale the divided default size has no number; the unscaled one is kept.
    void defaultStateUnderZeroScaleParent()
    {
        Object* crate = nullptr;
        ItemFixture f(QPointF(0, 60), [&crate](ItemFixture& g) {
            crate = g.fixture.addObject("crate", BoxObjectType);
            g.fixture.addRef(g.fixture.animation->mainlineKeyFromTime(0, false), crate, g.upper);
            g.fixture.addKey(crate, 0, transform(10, 10, 0, 2, 3));
        });
        ObjectGraphicsProxy* item = f.item(crate);
        QVERIFY(item);
        f.item(f.upper)->currentInfo.setScaleX(0.0);
        f.item(f.upper)->currentInfo.setScaleY(0.0);
        item->setDefaultState(true, false);
        const DisplayInfo& defaults = crate->defaultState().displayInfo();
        QVERIFY(std::isfinite(defaults.width()) && std::isfinite(defaults.height()));
    }

    // A Shift drag over a selected chain relaxes it toward the pointer; a later drag of another
    // bone of the same selection builds its own chain, so that bone is the one aiming at the pointer.
    void relaxationChainRebuiltForEachDrag()
    {
        Object* a = nullptr;
        Object* b = nullptr;
        Object* c = nullptr;
        ItemFixture f(QPointF(0, 150), [&](ItemFixture& g) {
            MainlineKey* key = g.fixture.animation->mainlineKeyFromTime(0, false);
            a = g.fixture.addObject("a", BoneObjectType);
            b = g.fixture.addObject("b", BoneObjectType);
            c = g.fixture.addObject("c", BoneObjectType);
            g.fixture.addRef(key, a);
            g.fixture.addRef(key, b, a);
            g.fixture.addRef(key, c, b);
            g.fixture.addKey(a, 0, transform(-150, -100, 0, 0.5, 1));
            g.fixture.addKey(b, 0, transform(200, 0));
            g.fixture.addKey(c, 0, transform(200, 0));
        });
        for (Object* bone : {a, b, c})
            f.item(bone)->setSelected(true);
        const QPointF root = f.item(a)->scenePos();
        f.drag(QPointF(140, -100), QPointF(130, -60), Qt::ShiftModifier);
        QCOMPARE(f.steps(), QStringList{QStringLiteral("bones changed with ik")});
        QCOMPARE(f.item(a)->scenePos(), root);
        QVERIFY(f.item(a)->isSelected() && f.item(c)->isSelected());

        // A drag of c that never got its release leaves its chain behind.
        QVERIFY(f.item(c)->fullIk(QPointF(120, -40), false));
        ObjectGraphicsProxy* middle = f.item(b);
        const QPointF along = middle->scenePos() + (middle->sceneBoneTip() - middle->scenePos()) * 0.8;
        const QPointF target(-20, 60);
        f.drag(along, target, Qt::ShiftModifier);
        QCOMPARE(f.stack.count(), 2);
        const QPointF origin = middle->scenePos();
        const double aim = std::atan2(target.y() - origin.y(), target.x() - origin.x()) * 57.29577951308232;
        const double difference = turnBetween(middle->currentInfo.angle(), aim);
        QVERIFY2(difference < 1e-3, qPrintable(QString::number(difference)));
        QCOMPARE(f.item(a)->scenePos(), root);
    }

    // Anchored bones are keyed by a drag's commit only when that drag's solve changed them.
    void anchoredBonesKeyedOnlyWhenChanged()
    {
        Object* u = nullptr;
        Object* v = nullptr;
        Object* w = nullptr;
        ItemFixture f(QPointF(0, 150), [&](ItemFixture& g) {
            MainlineKey* key = g.fixture.animation->mainlineKeyFromTime(0, false);
            u = g.fixture.addObject("u", BoneObjectType);
            v = g.fixture.addObject("v", BoneObjectType);
            w = g.fixture.addObject("w", BoneObjectType);
            g.fixture.addRef(key, u);
            g.fixture.addRef(key, v, u);
            g.fixture.addRef(key, w);
            g.fixture.addKey(u, 0, transform(-150, -100, 0, 0.5, 1));
            g.fixture.addKey(v, 0, transform(200, 0));
            g.fixture.addKey(w, 0, transform(-150, 100, 0, 0.5, 1));
            v->setAnchor(true, 20, -60, false);
        });
        f.drag(QPointF(-55, 100), QPointF(-100, 150));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("w angle changed")});
        QVERIFY(QLineF(f.item(v)->sceneBoneTip(), QPointF(20, -60)).length() < 1.5);
        const int first = f.stack.command(0)->childCount();
        ObjectGraphicsProxy* turned = f.item(w);
        f.drag(turned->scenePos() + (turned->sceneBoneTip() - turned->scenePos()) * 0.9, QPointF(-100, 50));
        QCOMPARE(f.stack.count(), 2);
        // The anchored pair already sits at its anchor: only w is keyed this time.
        QVERIFY2(f.stack.command(1)->childCount() < first,
                 qPrintable(QString("%1 %2").arg(f.stack.command(1)->childCount()).arg(first)));
    }

    // A plain drag after a drag whose solve turned anchored bones keys no bone: its step holds
    // as many commands as the same drag where nothing is anchored.
    void plainDragAfterIkKeysNoBone()
    {
        int commands[2] = {0, 0};
        for (bool anchored : {false, true}) {
            Object* w = nullptr;
            ItemFixture f(QPointF(0, 150), [&](ItemFixture& g) {
                MainlineKey* key = g.fixture.animation->mainlineKeyFromTime(0, false);
                Object* u = g.fixture.addObject("u", BoneObjectType);
                Object* v = g.fixture.addObject("v", BoneObjectType);
                w = g.fixture.addObject("w", BoneObjectType);
                g.fixture.addRef(key, u);
                g.fixture.addRef(key, v, u);
                g.fixture.addRef(key, w);
                g.fixture.addKey(u, 0, transform(-150, -100, 0, 0.5, 1));
                g.fixture.addKey(v, 0, transform(200, 0));
                g.fixture.addKey(w, 0, transform(-150, 100, 0, 0.5, 1));
                if (anchored)
                    v->setAnchor(true, 20, -60, false);
            });
            f.drag(QPointF(-55, 100), QPointF(-100, 150));
            f.drag(QPointF(0, 150), QPointF(20, 170));
            QCOMPARE(f.steps(), (QStringList{QStringLiteral("w angle changed"), QStringLiteral("s moved")}));
            commands[anchored] = f.stack.command(1)->childCount();
        }
        QCOMPARE(commands[true], commands[false]);
    }

    // A quick right click opens the object menu; its property sub-menu is there for one
    // selected object only.
    void rightClickMenu()
    {
        FakeClock clock;
        ItemFixture f;
        auto openMenu = [&f]() -> QMenu* {
            // Off the transform box's pivot, which has a menu of its own.
            f.press(QPointF(12, 64), Qt::RightButton);
            f.release(QPointF(12, 64), Qt::RightButton);
            for (QMenu* menu : shownMenus()) {
                if (menu->objectName() == QLatin1String("objectContextMenu"))
                    return menu;
            }
            return nullptr;
        };
        f.item(f.sprite)->setSelected(true);
        QMenu* menu = openMenu();
        QVERIFY(menu);
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(menuTexts(menu).contains(QStringLiteral("Copy Selected Item Property To All Frames...")));
        QVERIFY(menuTexts(menu).contains(QStringLiteral("Hide Selected Objects")));
        menu->close();

        f.item(f.upper)->setSelected(true);
        menu = openMenu();
        QVERIFY(menu);
        QVERIFY(!menuTexts(menu).contains(QStringLiteral("Copy Selected Item Property To All Frames...")));
        menu->close();
        QCOMPARE(f.stack.count(), 0);
    }

    // Turning the time bone of a sub-entity scrubs it: 45 degrees between keys at 0 and 90 is half
    // way, past either end the bone snaps back to that end; the release records the ratio in the
    // sub-entity's key as one named step.
    void timeBoneScrubsSubEntity_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("boneAngle");
        QTest::newRow("45 -> half way") << 45.0 << 0.5 << 45.0;
        QTest::newRow("100 snaps to the last key") << 100.0 << 1.0 << 90.0;
        QTest::newRow("350 snaps to the first key") << -10.0 << 0.0 << 0.0;
    }
    void timeBoneScrubsSubEntity()
    {
        QFETCH(double, degrees);
        QFETCH(double, ratio);
        QFETCH(double, boneAngle);
        Object* sub = nullptr;
        ItemFixture f(QPointF(0, -150), [&sub](ItemFixture& g) {
            Entity* inner = new Entity;
            g.fixture.document.appendEntity(inner, -1);
            Animation* idle = new Animation("idle", false);
            idle->setLength(1000);
            inner->appendAnimation(idle);
            Object* root = new Object("bone_000", BoneObjectType);
            Object* time = new Object("bone_001", BoneObjectType);
            inner->appendObject(root, -1, true);
            inner->appendObject(time, -1, true);
            Timeline* rootLine = idle->appendObjectAsTimeline(root);
            Timeline* timeLine = idle->appendObjectAsTimeline(time);
            for (int t : {0, 1000}) {
                MainlineKey* key = new MainlineKey;
                idle->appendMainlineKey(key, t, true, true, false);
                key->appendRef(rootLine, -1);
                key->appendRef(timeLine, -1)->setParentId(root->id(), DisplayInfo(), DisplayInfo(), false, false,
                                                         nullptr);
                rootLine->appendTimelineKey(new TimelineKey(transform(0, 0, 0, 0.5, 1), t), true, true);
                timeLine->appendTimelineKey(new TimelineKey(transform(200, 0, t == 0 ? 0 : 90), t), true, true);
            }
            sub = g.fixture.addObject("sub", SubEntityObjectType);
            g.fixture.addRef(g.fixture.animation->mainlineKeyFromTime(0, false), sub);
            g.fixture.addKey(sub, 0, transform(-100, 100))->entityInfo().animationAddress() = idle->address();
        });
        f.view.scene()->refresh(false, false, false, false);
        QCoreApplication::processEvents();
        const QByteArray before = f.saved();
        const double radians = degrees / 57.29577951308232;
        f.drag(QPointF(95, 100), QPointF(60 * std::cos(radians), 100 + 60 * std::sin(radians)));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("subentity bone_001 animation state changed to idle:")
                                            + QString::number(ratio)});
        TimelineKey* keyed = f.fixture.timelineOf(sub)->actualKeyFromTime(0, true, true);
        QVERIFY(std::fabs(keyed->entityInfo().timeRatio() - ratio) < 1e-6);
        ObjectGraphicsProxy* timeBone = f.instance->subEntity(0)->timelineProxy(QStringLiteral("bone_001"));
        QVERIFY(timeBone && timeBone->subEntityTimeBone);
        QVERIFY2(std::fabs(timeBone->currentInfo.angle() - boneAngle) < 0.5,
                 qPrintable(QString::number(timeBone->currentInfo.angle())));
        f.stack.undo();
        QCOMPARE(f.saved(), before);
    }

    // Converting a sprite to a mesh is one step named after it with "skin position set" appended.
    void convertToSkinIsOneStep()
    {
        ItemFixture f;
        const QByteArray before = f.saved();
        f.item(f.sprite)->convertToSkin(true);
        QCOMPARE(f.steps(), QStringList{QStringLiteral("sskin position set")});
        QCOMPARE(f.sprite->objectType(), SkinObjectType);
        f.stack.undo();
        QCOMPARE(f.sprite->objectType(), SpriteObjectType);
        QCOMPARE(f.saved(), before);
    }
};

QTEST_MAIN(TestObjectMouseEditing)
#include "tst_objectmouseediting.moc"
