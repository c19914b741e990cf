/*
 * Exercises the pop-up that changes how an object inherits from its parent bone: where it opens,
 * what a release of the right button does, and the rule for the anchor flip. The fixture poses a
 * small skeleton on a canvas, embeds the image strip and the pop-up, and replaces real mouse input
 * with the shared InputState. A gesture is then open(), pointAt() and a series of tick() calls,
 * the last ones with no button held.
 */
#include <QtTest>

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QGroupBox>
#include <QPushButton>

#include "canvas/boneinheritanceselector.h"
#include "canvas/imagestripsourceform.h"
#include "canvas/inputstate.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/persistentimageselector.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "support/documentcanvas.h"

namespace {

// Bone "arm" at (300, 300) holding sprite "hand" and bone "finger"; a view shows the canvas.
struct Pose : DocumentCanvas
{
    Pose()
    {
        arm = fixture.addObject("arm", BoneObjectType);
        hand = fixture.addObject("hand", SpriteObjectType);
        finger = fixture.addObject("finger", BoneObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        fixture.addRef(key, arm);
        fixture.addRef(key, hand, arm);
        fixture.addRef(key, finger, arm);
        fixture.addKey(arm, 0, transform(300, 300));
        fixture.addKey(hand, 0, transform(20, 0));
        fixture.addKey(finger, 0, transform(40, 0));
        show(0);
        strip = ImageStripSourceForm::embed(&scene);
        // The strip must be embedded first, because the pop-up is handed the strip's selector.
        selector = BoneInheritanceSelector::embed(&scene, strip->selector);
        view.resize(900, 700);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }
    // InputState is shared by all tests in the process; a button or cursor position left behind
    // would leak into the next one.
    ~Pose() { InputState::clear(); }
    void pointAt(const QPointF& scenePoint)
    {
        // InputState is given a global screen position, so the scene point goes through the view
        // to viewport coordinates and from there to the screen.
        InputState::setCursorPos(view.viewport()->mapToGlobal(view.mapFromScene(scenePoint)));
    }
    void open(Object* object, QPoint at)
    {
        // Set before populate(), as the pop-up opens with the right button already held down.
        InputState::setMouseButtons(Qt::RightButton);
        selector->populate(instance->timelineProxy(object), at.x(), at.y());
    }
    // Stands for one poll of the mouse: the pop-up looks at the buttons and cursor only as the
    // test asks it to, so press and release are separate, repeatable steps.
    void tick(Qt::MouseButtons buttons)
    {
        InputState::setMouseButtons(buttons);
        selector->checkForMouseOver();
    }

    QGraphicsView view{&scene};
    Object* arm = nullptr;
    Object* hand = nullptr;
    Object* finger = nullptr;
    ImageStripSourceForm* strip = nullptr;
    BoneInheritanceSelector* selector = nullptr;
    bool exposed = false;
};

}

class TestBoneInheritanceSelector : public QObject
{
    Q_OBJECT

private slots:
    // A sprite gets only the "Inherit" group, centred over the point with its
    // bottom 30 above it; a bone also gets "IK", its middle at the point.
    void placement()
    {
        Pose p;
        p.open(p.hand, QPoint(400, 200));
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents, so it suits parts of a pop-up.
        QVERIFY(p.selector->ikGroup->isHidden());
        QVERIFY(p.selector->inheritPosButton->isHidden());
        const QPointF sprite = p.selector->proxyWidget->pos();
        // A pop-up 80 wide and 40 high would sit at (360, 130): 400 - 40 across, and 200 - 30 - 40
        // down.
        QCOMPARE(sprite, QPointF(400 - p.selector->width() * 0.5, 200 - 30 - p.selector->height()));
        QVERIFY(p.selector->inheritAngleButton->isChecked());

        // The same pop-up is filled again, so the group hidden for the sprite has to come back for
        // the bone.
        p.open(p.finger, QPoint(400, 200));
        QVERIFY(!p.selector->ikGroup->isHidden());
        // Across, only half the IK group's width is subtracted, not half of the whole pop-up,
        // which is wider.
        QCOMPARE(p.selector->proxyWidget->pos(),
                 QPointF(400 - p.selector->ikGroup->width() * 0.5, 200 - p.selector->height() * 0.5));
        QVERIFY(p.selector->width() > p.selector->inheritGroup->width());
    }

    // Released over the angle toggle: the object stops inheriting its parent's
    // angle as one undo step, and the pop-up and the strip go away.
    void releaseOverAToggle()
    {
        Pose p;
        // Shown here so that its disappearance on the first tick can be seen.
        p.strip->selector->proxyWidget->show();
        QVERIFY(p.hand->inhAngle());
        p.open(p.hand, QPoint(400, 200));
        p.pointAt(p.selector->angleProxy->sceneBoundingRect().center());
        p.tick(Qt::RightButton);
        QVERIFY(p.selector->grabbed);
        QVERIFY(!p.strip->selector->proxyWidget->isVisible());
        p.tick(Qt::NoButton);
        const bool scale = p.hand->inhScale();
        QTRY_VERIFY(!p.hand->inhAngle());
        QCOMPARE(p.hand->inhScale(), scale);
        QVERIFY(!p.selector->proxyWidget->isVisible());
        // The whole list is compared, so a second undo step from the same release would fail too.
        QCOMPARE(p.undoTexts(), QStringList{QStringLiteral("hand angle inheritance changed")});
        p.stack.undo();
        QVERIFY(p.hand->inhAngle());
        QCOMPARE(p.hand->inhScale(), scale);
        p.stack.redo();
        QVERIFY(!p.hand->inhAngle());
    }

    // Released on the pop-up between toggles, or away from it: nothing changes.
    void releaseElsewhere_data()
    {
        QTest::addColumn<bool>("overPopup");
        QTest::newRow("between toggles") << true;
        QTest::newRow("away") << false;
    }
    void releaseElsewhere()
    {
        QFETCH(bool, overPopup);
        Pose p;
        const QVector<bool> before{p.finger->inhAngle(), p.finger->inhScale(), p.finger->anchored()};
        p.open(p.finger, QPoint(400, 200));
        const QRectF bar = p.selector->proxyWidget->sceneBoundingRect();
        // Either 2 units inside the pop-up's top left corner, where no toggle lies, or 200 beyond
        // its bottom right corner.
        p.pointAt(overPopup ? bar.topLeft() + QPointF(2, 2) : bar.bottomRight() + QPointF(200, 200));
        p.tick(Qt::RightButton);
        QCOMPARE(p.selector->grabbed, overPopup);
        for (int tick = 0; tick < 3; ++tick)
            p.tick(Qt::NoButton);
        QVERIFY(!p.selector->proxyWidget->isVisible());
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE((QVector<bool>{p.finger->inhAngle(), p.finger->inhScale(), p.finger->anchored()}), before);
    }

    void anchorFlip_data()
    {
        QTest::addColumn<bool>("hasParent");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("scales");
        QTest::addColumn<bool>("flip");
        // With a parent, the flip depends on the half turn and the sign together: at 200 degrees a
        // negative value flips, at 90 degrees a positive one does. The row with 180 and zero tests
        // both limits at once, and without a parent even 200 and -1, which flips above, gives
        // false.
        QTest::newRow("200 degrees, positive") << true << 200.0 << 1.0 << false;
        QTest::newRow("200 degrees, negative") << true << 200.0 << -1.0 << true;
        QTest::newRow("90 degrees, positive") << true << 90.0 << 2.0 << true;
        QTest::newRow("90 degrees, negative") << true << 90.0 << -2.0 << false;
        QTest::newRow("180 degrees, zero") << true << 180.0 << 0.0 << true;
        QTest::newRow("no parent") << false << 200.0 << -1.0 << false;
    }
    void anchorFlip()
    {
        QFETCH(bool, hasParent);
        QFETCH(double, angle);
        QFETCH(double, scales);
        QFETCH(bool, flip);
        QCOMPARE(BoneInheritanceSelector::anchorFlip(hasParent, angle, scales), flip);
    }
};

QTEST_MAIN(TestBoneInheritanceSelector)
#include "tst_boneinheritanceselector.moc"
