/*
 * Checks the numeric rules behind dragging on the canvas: resizing and rotating a box, choosing a
 * handle, posing bones and turning an angle into a time ratio. Most slots are pure calls with
 * plain values and no scene; the relaxation slot differs in that its joints carry state from one
 * step to the next. Slots with a matching _data slot run once per row of its table. The helpers
 * recompute geometry independently, so the bone results are judged by where the tip ends up and
 * not just by an angle. Much of the table is edge input: zero divisors, no-number values and
 * targets out of reach.
 */
#include <QtTest>

#include <cmath>

#include "canvas/ikmath.h"
#include "canvas/timebonemath.h"
#include "canvas/transformmath.h"

using namespace TransformMath;

namespace {

// One NaN or infinite component is enough to make the rectangle count as not finite.
bool finiteRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Brings an angle into one turn so that results a whole turn apart compare equal. std::fmod keeps
// the sign of its first argument, so -270 stays -270 and needs the added 360 to become 90.
double mod360(double a)
{
    double m = std::fmod(a, 360.0);
    return m < 0 ? m + 360.0 : m;
}

// The tip of a two-bone arm after the parent turned to newAngle: the child origin turns about
// the parent, then the bone of the given length points along childAngle.
QPointF tipAfter(QPointF parent, double oldAngle, double newAngle, QPointF child, double length, double childAngle)
{
    // Only the change of the parent's angle moves the child's origin, and the division gives the
    // radians that std::cos and std::sin take. A quarter turn about a parent at (0, 0) takes a
    // child from (100, 0) to (0, 100).
    const double turn = (newAngle - oldAngle) / 57.29577951308232;
    const QPointF d = child - parent;
    const QPointF moved(parent.x() + d.x() * std::cos(turn) - d.y() * std::sin(turn),
                        parent.y() + d.x() * std::sin(turn) + d.y() * std::cos(turn));
    // childAngle is absolute, not relative to the parent, so the parent's turn is not added to it.
    const double a = childAngle / 57.29577951308232;
    return moved + QPointF(length * std::cos(a), length * std::sin(a));
}

}

// QTest matches each table to its test by the _data suffix. Rows must stream their values in
// column order with the exact column type: 20 in place of 20.0 for a double column stops the run.
class TestTransformMath : public QObject
{
    Q_OBJECT

private slots:
    // Handle numbers as the rows use them: 1 top, 3 right, 5 bottom, 7 left, 4 the bottom right
    // corner. The mouse is in the box's coordinates, and the pivot is a fraction of the box, so
    // (0.5, 0.5) is its middle.
    void resize_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QPointF>("pivot");
        QTest::addColumn<QPointF>("mouse");
        QTest::addColumn<int>("modifiers"); // 1 Alt, 2 Shift
        QTest::addColumn<QRectF>("expected");

        const QRectF centred(-50, -25, 100, 50);
        const QPointF middle(0.5, 0.5);
        // The right edge follows the mouse from 50 to 75, and the left edge moves out by the same
        // 25 because the pivot is in the middle: the width becomes 150.
        QTest::newRow("right edge scales about the pivot") << 3 << centred << middle << QPointF(75, 0) << 0
                                                           << QRectF(-75, -25, 150, 50);
        QTest::newRow("right edge with Alt moves alone") << 3 << centred << middle << QPointF(75, 0) << 1
                                                         << QRectF(-50, -25, 125, 50);
        QTest::newRow("left edge scales about the pivot") << 7 << centred << middle << QPointF(-75, 0) << 0
                                                          << QRectF(-75, -25, 150, 50);
        QTest::newRow("bottom edge scales about the pivot") << 5 << centred << middle << QPointF(0, 50) << 0
                                                            << QRectF(-50, -50, 100, 100);
        QTest::newRow("top edge scales about the pivot") << 1 << centred << middle << QPointF(0, -50) << 0
                                                         << QRectF(-50, -50, 100, 100);
        // The mouse's y of 0 plays no part: the width grows to 200 and the height is 200 * 0.5 =
        // 100, spread evenly about the pivot.
        QTest::newRow("corner with Shift keeps proportions") << 4 << centred << middle << QPointF(100, 0) << 2
                                                             << QRectF(-100, -50, 200, 100);
        // Both bits set: Alt holds the top left corner, so the width is 150 and the height 150 *
        // 0.5 = 75.
        QTest::newRow("corner with Shift and Alt: height follows width")
            << 4 << centred << middle << QPointF(100, 0) << 3 << QRectF(-50, -25, 150, 75);
        // The mouse is 50 past the right edge but the edge moves by 10, from 100 to 110. The left
        // edge lies on the pivot and stays.
        QTest::newRow("pivot near the left edge damps the right edge")
            << 3 << QRectF(0, -25, 100, 50) << QPointF(0.0, 0.5) << QPointF(150, 0) << 0 << QRectF(0, -25, 110, 50);
        QTest::newRow("pivot near the right edge damps the left edge")
            << 7 << QRectF(-100, -25, 100, 50) << QPointF(1.0, 0.5) << QPointF(-150, 0) << 0
            << QRectF(-110, -25, 110, 50);
        // The pivot on the dragged edge: the ratio's divisor is zero, the edge moves alone.
        QTest::newRow("pivot on the dragged edge") << 3 << QRectF(-100, -25, 100, 50) << QPointF(1.0, 0.5)
                                                   << QPointF(50, 0) << 0 << QRectF(-100, -25, 110, 50);
        // Shift is set here but this is an edge, not a corner: the width stays 100 while the top
        // moves by 10 of the 50 dragged.
        QTest::newRow("pivot on the dragged top edge") << 1 << QRectF(-50, 0, 100, 50) << QPointF(0.5, 0.0)
                                                       << QPointF(0, -50) << 2 << QRectF(-50, -10, 100, 60);
        QTest::newRow("non-finite mouse changes nothing") << 3 << centred << middle << QPointF(qQNaN(), 0) << 0
                                                          << centred;
        QTest::newRow("rotation handle does not resize") << -1 << centred << middle << QPointF(75, 0) << 0 << centred;
    }
    void resize()
    {
        QFETCH(int, handle);
        QFETCH(QRectF, box);
        QFETCH(QPointF, pivot);
        QFETCH(QPointF, mouse);
        QFETCH(int, modifiers);
        QFETCH(QRectF, expected);
        ResizeInput in;
        in.handle = handle;
        in.box = box;
        in.mouse = mouse;
        in.pivotX = pivot.x();
        in.pivotY = pivot.y();
        // The two bits are independent, so 3 sets both flags.
        in.alt = modifiers & 1;
        in.keepAspect = modifiers & 2;
        // Height over width, matching the 100 by 50 boxes of the table.
        in.aspectRatio = 0.5;
        const QRectF got = resizeStep(in);
        // Reports a non-finite result as such before the values are compared.
        QVERIFY(finiteRect(got));
        QCOMPARE(got, expected);
    }

    // A zero reference keeps scale 1; whatever the box, the scale stays finite.
    void scaleFromReferenceIsFinite()
    {
        QCOMPARE(scaleFromReference(150, 100), 1.5);
        QCOMPARE(scaleFromReference(-50, 100), -0.5);
        QCOMPARE(scaleFromReference(50, 0), 1.0);
        // A reference that is no number, or an infinite value as in the next check, falls back to
        // 1 just as a zero reference does.
        QCOMPARE(scaleFromReference(50, qQNaN()), 1.0);
        QCOMPARE(scaleFromReference(qInf(), 10), 1.0);
    }

    // The expected angles are multiples of 45 degrees counted from the parent's angle in base, not
    // from zero.
    void rotation_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("base");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<double>("expected");
        QTest::newRow("20 -> 0") << 20.0 << 0.0 << false << 0.0;
        QTest::newRow("30 -> 45") << 30.0 << 0.0 << false << 45.0;
        QTest::newRow("-80 -> -90") << -80.0 << 0.0 << false << -90.0;
        QTest::newRow("-100 -> -90") << -100.0 << 0.0 << false << -90.0;
        // 80 is 70 above the parent, nearest to 90, and 90 + 10 gives 100.
        QTest::newRow("parent 10, 80 -> 100") << 80.0 << 10.0 << false << 100.0;
        // 67.5 above the parent is exactly halfway between 45 and 90. Dropping the fraction first
        // leaves 67, which is nearer to 45, so the result is 45 + 10 = 55.
        QTest::newRow("parent 10, 77.5 truncates -> 55") << 77.5 << 10.0 << false << 55.0;
        QTest::newRow("30 below the parent") << -20.0 << 10.0 << false << -35.0;
        QTest::newRow("80 below the parent") << -70.0 << 10.0 << false << -80.0;
        // 10 + 180 = 190, whose nearest multiple of 45 is 180.
        QTest::newRow("mirrored box adds a half turn") << 10.0 << 0.0 << true << 180.0;
    }
    void rotation()
    {
        QFETCH(double, degrees);
        QFETCH(double, base);
        QFETCH(bool, mirrored);
        QFETCH(double, expected);
        QCOMPARE(rotationAngle(degrees / 57.29577951308232, mirrored, true, base), expected);
        // An angle that is no number falls back to the parent's angle without its fraction.
        QCOMPARE(rotationAngle(qQNaN(), false, true, base), std::trunc(base));
    }

    // Expected values from 0 up are size handles, -1 is the rotation handle and -2 the pivot.
    void handleChoice_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<bool>("onPivot");
        QTest::addColumn<int>("expected");
        // The press is 25 from both the corner at (-50, -25) and the top middle at (0, -25), so
        // the tie has to be settled by number.
        QTest::newRow("between two handles: the lower number") << QPointF(-25, -25) << false << 0;
        QTest::newRow("rotation handle nearest") << QPointF(65, 1) << false << -1;
        QTest::newRow("pivot nearest") << QPointF(2, 1) << false << -2;
        QTest::newRow("size handle nearest") << QPointF(48, 2) << false << 3;
        // Same point as the row above: the callback's answer that the press is on the pivot
        // outweighs the nearer size handle.
        QTest::newRow("size handle nearest but the press is on the pivot") << QPointF(48, 2) << true << -2;
    }
    void handleChoice()
    {
        QFETCH(QPointF, press);
        QFETCH(bool, onPivot);
        QFETCH(int, expected);
        HandleLayout layout;
        layout.handles = handlePositions(QRectF(-50, -25, 100, 50));
        layout.handleVisible.fill(true);
        layout.rotate = rotateHandlePosition(QRectF(-50, -25, 100, 50), QPointF(0, 0), 1.0);
        layout.rotateVisible = true;
        layout.pivotVisible = true;
        // The last three callbacks answer false throughout, so the rows differ only in the press
        // point and the pivot's answer.
        const int got = chooseHandle(
            layout, press, [&] { return onPivot; }, [](int) { return false; }, [] { return false; },
            [](int) { return false; });
        QCOMPARE(got, expected);
    }

    // The rotation handle sits 20 screen pixels past the right edge, left of a mirrored box,
    // and past the pivot when the pivot lies outside; reversed rectangles are in whole numbers.
    void layoutAndReversal()
    {
        // Screen pixels shrink with the zoom: at scale 2 the 20 pixels are 10 units, so the handle
        // is at 50 + 10.
        QCOMPARE(rotateHandlePosition(QRectF(-50, -25, 100, 50), QPointF(0, 0), 2.0), QPointF(60, 0));
        QCOMPARE(rotateHandlePosition(QRectF(50, -25, -100, 50), QPointF(0, 0), 1.0), QPointF(-70, 0));
        QCOMPARE(rotateHandlePosition(QRectF(-150, -25, 100, 50), QPointF(0, 0), 1.0), QPointF(20, 0));
        // Reversing in x starts at the old right edge, -10.5 + 20.5 = 10, with a negative width.
        // The fractions of 20.5 and 5.5 are cut off, while the unreversed call below keeps them.
        QCOMPARE(rectWithReversal(QRectF(-10.5, 0, 20.5, 5.5), true, false), QRectF(10, 0, -20, 5));
        QCOMPARE(rectWithReversal(QRectF(-10.5, 0, 20.5, 5.5), false, false), QRectF(-10.5, 0, 20.5, 5.5));
        QCOMPARE(handlePositions(QRectF(0, 0, 10, 20))[5], QPointF(5, 20));
        // A mesh column under a zero-scale bone moves by the plain drag, never by a non-finite one.
        QCOMPARE(meshColumnOffset(QPointF(4, 6), QPointF(1, 1), QPointF(2, 3)), QPointF(2, 2));
        QCOMPARE(meshColumnOffset(QPointF(4, 6), QPointF(1, 1), QPointF(0, 0)), QPointF(4, 6));
        // Zero drag over zero scale would be 0 / 0, which is no number; the x offset must come out
        // as 0.
        QCOMPARE(meshColumnOffset(QPointF(0, 0), QPointF(1, 1), QPointF(0, 1)), QPointF(0, 0));
        // Halves go away from zero on both sides; adding a half and rounding down would turn -2.5
        // into -2.
        QCOMPARE(roundHalfAway(-2.5), -3.0);
        QCOMPARE(roundHalfAway(2.5), 3.0);
        QCOMPARE(roundHalfAway(-2.4), -2.0);
    }

    // The parent turns so that the bone's tip lands on a reachable target, either way it bends;
    // a mirrored parent with the reversal set bends as with neither.
    void twoBoneReachable_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("plain") << false << false;
        QTest::newRow("reversed") << true << false;
        QTest::newRow("mirrored") << false << true;
        QTest::newRow("reversed and mirrored") << true << true;
    }
    void twoBoneReachable()
    {
        QFETCH(bool, reversed);
        QFETCH(bool, mirrored);
        const QPointF parent(10, 20), child(110, 20), target(90, 100);
        // The target is about 113.1 from the parent, within the arm's reach of 200. It lies at 45
        // degrees and the cosine rule gives about 55.6 to either side, so the two bends put the
        // parent near 100.6 or -10.6.
        const double angle = IkMath::twoBoneParentAngle(parent, 0.0, 1.0, false, child, 100, target, reversed);
        // Mirroring and reversal cancel out: flipping the reversal along with the mirroring must
        // give the very same angle.
        const double mirroredAngle =
            IkMath::twoBoneParentAngle(parent, 0.0, 1.0, mirrored, child, 100, target, reversed != mirrored);
        QCOMPARE(mirroredAngle, angle);
        const double turn = (angle) / 57.29577951308232;
        // Valid because the child starts level with the parent, 100 to its right, at parent angle
        // 0.
        const QPointF moved(parent.x() + 100 * std::cos(turn), parent.y() + 100 * std::sin(turn));
        const double childAngle = IkMath::twoBoneChildAngle(moved, 1.0, false, target);
        const QPointF tip = tipAfter(parent, 0.0, angle, child, 100, childAngle);
        QVERIFY2(std::hypot(tip.x() - target.x(), tip.y() - target.y()) < 1e-6,
                 qPrintable(QString("tip %1,%2").arg(tip.x()).arg(tip.y())));
    }

    void twoBoneOutOfReachAndNoNumber()
    {
        const QPointF parent(0, 0), child(100, 0);
        // Out of reach: the parent points straight at the target.
        QCOMPARE(mod360(IkMath::twoBoneParentAngle(parent, 30, 1.0, false, child, 100, QPointF(0, 500), false)),
                 90.0);
        // A scale of -1 makes the bone extend the opposite way, so the parent needs a further half
        // turn: 90 + 180.
        QCOMPARE(mod360(IkMath::twoBoneParentAngle(parent, 30, -1.0, false, child, 100, QPointF(0, 500), false)),
                 270.0);
        // No number from the cosine rule: the parent keeps its angle.
        QCOMPARE(IkMath::twoBoneParentAngle(parent, 30, 1.0, false, child, 50, QPointF(10, 0), false), 30.0);
        QCOMPARE(IkMath::twoBoneParentAngle(parent, 30, 1.0, false, child, 50, parent, false), 30.0);
        QCOMPARE(IkMath::twoBoneParentAngle(parent, 30, 1.0, false, child, 50, QPointF(qQNaN(), 0), false), 30.0);
        // The child sits on its parent, so the first bone has no length and the cosine rule's
        // divisor is zero. The target on the parent, two lines up, makes it zero in the same way.
        QCOMPARE(IkMath::twoBoneParentAngle(parent, 30, 1.0, false, parent, 50, QPointF(20, 0), false), 30.0);
    }

    // The root joint never moves, the root bone keeps its length and the last joint ends at its
    // own length from the target; a target within 0.01 leaves the last joint alone.
    void relaxation()
    {
        QVector<Bone_2D_ConstraintRelaxation_World> joints{{0, 0, 100, 0.01}, {100, 0, 80, 0.01}, {180, 0, 50, 0.01}};
        QVector<Bone_2D_ConstraintRelaxation> bones(3);
        const QPointF target(120, 120);
        // Each step updates the joints in place and starts from the last one's result, so the
        // chain approaches the target, about 170 away with a reach of 230, over the 50 steps.
        for (int i = 0; i < 50; ++i)
            IkMath::relaxationStep(joints, bones, target);
        QCOMPARE(joints[0].x, 0.0);
        QCOMPARE(joints[0].y, 0.0);
        QVERIFY(std::fabs(std::hypot(joints[1].x, joints[1].y) - 100) < 1e-9);
        // A wide tolerance, since this length is approached step by step, unlike the root bone's,
        // which is held to 1e-9.
        QVERIFY(std::fabs(std::hypot(target.x() - joints[2].x, target.y() - joints[2].y) - 50) < 1.0);
        double sum = 0;
        for (const auto& bone : bones) {
            QVERIFY(std::isfinite(bone.angle) && std::fabs(bone.angle) <= M_PI);
            sum += bone.angle;
        }
        // Each bone's angle is relative to the one before, so their sum is the last bone's
        // absolute direction, which must point from its joint to the target. The sum can pass a
        // half turn, hence the folding into the range of std::atan2.
        QVERIFY(std::fabs(IkMath::foldAngle(sum) - std::atan2(target.y() - joints[2].y, target.x() - joints[2].x))
                < 1e-9);

        QVector<Bone_2D_ConstraintRelaxation_World> pair{{0, 0, 100, 0.01}, {100, 0, 50, 0.01}};
        QVector<Bone_2D_ConstraintRelaxation> pairBones(2);
        // The target is 0.005 from the last joint. The second step reuses the same joints, so 100
        // after it shows that a target without a number moved nothing either.
        IkMath::relaxationStep(pair, pairBones, QPointF(100.005, 0));
        QCOMPARE(pair[1].x, 100.0);
        IkMath::relaxationStep(pair, pairBones, QPointF(qQNaN(), 0));
        QCOMPARE(pair[1].x, 100.0);
    }

    // inPair tells whether the current angle lies between the two keys. If not, the result snaps
    // to the nearer end, measured around the circle, and endAngle names that key's angle.
    void timeBone_data()
    {
        QTest::addColumn<double>("firstAngle");
        QTest::addColumn<double>("lastAngle");
        QTest::addColumn<double>("current");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("inPair");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("endAngle");
        QTest::newRow("45 -> 0.5") << 0.0 << 90.0 << 45.0 << 1000 << true << 0.5 << 0.0;
        QTest::newRow("100 snaps to the last key") << 0.0 << 90.0 << 100.0 << 1000 << false << 1.0 << 90.0;
        // 350 is 10 from the first key through 360 but 260 from the last.
        QTest::newRow("350 snaps to the first key") << 0.0 << 90.0 << 350.0 << 1000 << false << 0.0 << 0.0;
        // From 90 down to 30 is 60 of the 90 degrees between the keys.
        QTest::newRow("downward keys") << 90.0 << 0.0 << 30.0 << 1000 << true << (60.0 / 90.0) << 0.0;
        QTest::newRow("zero length") << 0.0 << 90.0 << 45.0 << 0 << true << 0.0 << 0.0;
        // Below the lower end and nearer to it than to the upper end through 360.
        QTest::newRow("below the lower end") << 30.0 << 90.0 << 10.0 << 1000 << false << 0.0 << 30.0;
        // Going up through 360, 300 reaches 40 after 100 degrees, against 260 going down, so it
        // meets the lower end. For keys counted as downward that is the last key, hence ratio 1
        // and not 0.
        QTest::newRow("equal angles run downward") << 40.0 << 40.0 << 300.0 << 1000 << false << 1.0 << 40.0;
    }
    void timeBone()
    {
        QFETCH(double, firstAngle);
        QFETCH(double, lastAngle);
        QFETCH(double, current);
        QFETCH(int, length);
        QFETCH(bool, inPair);
        QFETCH(double, ratio);
        QFETCH(double, endAngle);
        const QVector<TimeBoneMath::AngleKey> keys{{firstAngle, 0}, {lastAngle, 1000}};
        const TimeBoneMath::Result got = TimeBoneMath::timeRatio(keys, current, length);
        QCOMPARE(got.inPair, inPair);
        // An absolute tolerance, because QCOMPARE on doubles is relative and would accept nothing
        // but an exact 0 in the rows that expect 0.
        QVERIFY2(std::fabs(got.ratio - ratio) < 1e-9, qPrintable(QString::number(got.ratio)));
        // Rows inside the pair carry a filler 0.0 for endAngle, which is not compared.
        if (!inPair)
            QCOMPARE(got.endAngle, endAngle);
    }

    void timeBoneNonFiniteKeys()
    {
        // 1e300 is finite, but subtracting 360 from it leaves it unchanged in a double, so an
        // angle reduced by repeated subtraction would never get into range.
        const QVector<TimeBoneMath::AngleKey> keys{{qInf(), 0}, {1e300, 500}, {qQNaN(), 1000}};
        const TimeBoneMath::Result got = TimeBoneMath::timeRatio(keys, 45, 1000);
        QVERIFY(std::isfinite(got.ratio) && std::isfinite(got.endAngle));
        QCOMPARE(TimeBoneMath::normalizedAngle(-30), 330.0);
        // A full turn stays 360 and does not become 0, unlike in mod360 above.
        QCOMPARE(TimeBoneMath::normalizedAngle(720), 360.0);
    }
};

// Runs without an application object, which these value-only tests do not need. The moc include
// after it is required because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestTransformMath)
#include "tst_transformmath.moc"
