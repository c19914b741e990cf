#include <QtTest>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "support/editcanvas.h"
#include "support/modelfixture.h"

namespace {

// An arm: "upper" from (-100, 0) to (0, 0), "forearm" from there to (100, 0), and a "hand"
// sprite hung on the forearm at (75, 0); all keyed at 0, at 100 % on the canvas.
struct Arm : EditCanvas
{
    Arm() : EditCanvas(QRectF(-200, -200, 400, 400))
    {
        KelvaneSettings::rotationSnapping = false;
        MainlineKey* key = mainlineKey(0);
        upper = fixture.addObject("upper", BoneObjectType);
        forearm = fixture.addObject("forearm", BoneObjectType);
        fixture.addRef(key, upper);
        fixture.addRef(key, forearm, upper);
        fixture.addKey(upper, 0, transform(-100, 0, 0, 0.5, 1));
        fixture.addKey(forearm, 0, transform(200, 0));
        hand = addSprite("hand", QPointF(150, 0), forearm);
        show();
    }
    // The drag as a user makes it: Shift held from the press near the forearm's tip to the release.
    void shiftDrag(QPointF from, QPointF to)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, viewPoint(from));
        for (int i = 1; i <= 6; ++i)
            move(from + (to - from) * i / 6.0, Qt::LeftButton, Qt::ShiftModifier);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, viewPoint(to));
    }
    QPointF handMiddle() const { return item(hand)->sceneBoundingRect().center(); }

    Object* upper = nullptr;
    Object* forearm = nullptr;
    Object* hand = nullptr;
};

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

// Inverse kinematics from the canvas: Shift and a drag from near a bone's tip pull the chain's
// end toward the pointer, its bones turning about the chain's fixed root, what hangs on them
// carried along, as one "bones changed with ik" step.
class TestIkDrag : public QObject
{
    Q_OBJECT

private slots:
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
        Arm f;
        if (chainSelected) {
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, f.viewPoint(QPointF(-60, 0)));
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, f.viewPoint(QPointF(30, 0)));
            QVERIFY(f.item(f.upper)->isSelected() && f.item(f.forearm)->isSelected());
            f.stack.clear();
        }
        const QByteArray before = f.saved();
        const DisplayInfo handKey = f.keyInfo(f.hand, 0);
        ObjectGraphicsProxy* forearm = f.item(f.forearm);
        const QPointF handOnForearm = forearm->mapFromScene(f.handMiddle());
        const QPointF root = f.item(f.upper)->scenePos();
        const double startDistance = QLineF(forearm->sceneBoneTip(), target).length();

        f.shiftDrag(QPointF(95, 0), target);

        QCOMPARE(f.steps(), QStringList{QStringLiteral("bones changed with ik")});
        // The chain's root stays; both bones turn; the forearm points at the target.
        QCOMPARE(f.item(f.upper)->scenePos(), root);
        QVERIFY2(turnBetween(f.keyInfo(f.upper, 0).angle(), 0) > 5, qPrintable(describe(f.keyInfo(f.upper, 0))));
        forearm = f.item(f.forearm);
        const QPointF origin = forearm->scenePos();
        const double aim = std::atan2(target.y() - origin.y(), target.x() - origin.x()) * 57.29577951308232;
        QVERIFY2(turnBetween(forearm->currentInfo.angle(), aim) < 1e-3,
                 qPrintable(QStringLiteral("%1 for %2").arg(forearm->currentInfo.angle()).arg(aim)));
        const double distance = QLineF(forearm->sceneBoneTip(), target).length();
        QVERIFY2(distance < reach && distance < startDistance,
                 qPrintable(QStringLiteral("%1 from the target, %2 before").arg(distance).arg(startDistance)));
        // The hand keeps its key (to rounding) and its place on the forearm.
        COMPARE_TRANSFORM(f.keyInfo(f.hand, 0), handKey);
        const QPointF handNow = forearm->mapToScene(handOnForearm);
        QVERIFY2(QLineF(f.handMiddle(), handNow).length() < 0.5,
                 qPrintable(QStringLiteral("hand at %1, %2 for %3, %4")
                                .arg(f.handMiddle().x())
                                .arg(f.handMiddle().y())
                                .arg(handNow.x())
                                .arg(handNow.y())));
        for (Object* bone : {f.upper, f.forearm})
            for (double value : {f.keyInfo(bone, 0).angle(), f.keyInfo(bone, 0).x(), f.keyInfo(bone, 0).y()})
                QVERIFY(std::isfinite(value));

        f.stack.undo();
        QCOMPARE(f.saved(), before);
    }
};

QTEST_MAIN(TestIkDrag)
#include "tst_ikdrag.moc"
