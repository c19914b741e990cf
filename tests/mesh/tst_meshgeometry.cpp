/*
 * Checks the mesh geometry with QtTest: evaluating control points as Bezier curves, sampling a
 * segment into a grid, bending it between two bone frames, outlining, tweening, and mapping points
 * into bone and texture frames. A function ending in _data fills a table, and QtTest runs the test
 * of the same name once for each of its rows. Expected values are worked out by hand or built by a
 * second route through the same classes. The tests share no state; curvedSegment() and transform()
 * build fresh input on each call.
 */
#include <QtTest>

#include <QPolygonF>

#include <cmath>

#include "mesh/meshframe.h"
#include "mesh/meshtesthelpers.h"
#include "mesh/skininfo.h"
#include "model/displayinfo.h"

// QTest::addColumn and QFETCH pass values through QVariant, which needs the type to be registered.
// This has to stand at global scope, ahead of the first use in a table.
Q_DECLARE_METATYPE(Vert)
Q_DECLARE_METATYPE(DisplayInfo)

namespace {

// The index order depends on which overload filled the grid: smoothed(level) is indexed by row and
// then along the chain, smoothed(level, before, own) by place along the chain and then across it.
typedef QVector<QVector<Vert> > Grid;

// Pivot, colour and size stay fixed, so the cases differ in position, angle and scale alone.
DisplayInfo transform(double x, double y, double angle, double scaleX = 1, double scaleY = 1)
{
    return DisplayInfo(x, y, angle, scaleX, scaleY, 0, 0, 1, Qt::white, 200, 200);
}

// Three columns, the middle one halfway between the ends (as resize leaves
// it), and rows that bow outward so the patch is curved across.
Segment curvedSegment()
{
    const QVector<Vert> first{Vert(0, -10, 0, 0), Vert(-6, 0, 0, 0.5), Vert(0, 10, 0, 1)};
    const QVector<Vert> last{Vert(40, -14, 1, 0), Vert(50, 2, 1, 0.5), Vert(44, 16, 1, 1)};
    Segment segment;
    // The middle point of the middle column becomes (22, 1, 0.5, 0.5), the mean of (-6, 0) and
    // (50, 2) with their texture coordinates.
    segment.columns = {first, Segment::lerpColumn(first, last, 0.5), last};
    return segment;
}

double wrapped(double angle)
{
    // fmod keeps the sign of its first argument, so -370 gives -10 and needs the extra turn to
    // become 350.
    angle = std::fmod(angle, 360.0);
    return angle < 0 ? angle + 360.0 : angle;
}

}

// QtTest calls the private slots in the order of their declaration and pairs each with its _data
// slot by name, so the two must be renamed together.
class TestMeshGeometry : public QObject
{
    Q_OBJECT

private slots:
    void columnEvaluation_data();
    void columnEvaluation();
    void smoothed_data();
    void smoothed();
    void bendWithEqualFramesIsUnmapped_data();
    void bendWithEqualFramesIsUnmapped();
    void bendEnds_data();
    void bendEnds();
    void bendTurnsTheShortWay();
    void outline_data();
    void outline();
    void tween();
    void frameOffsets_data();
    void frameOffsets();
    void boneFrame_data();
    void boneFrame();
    void textureFrame_data();
    void textureFrame();
};

// Expected points are weighted sums of the control points, with the same weights for x, y, u and
// v. For the quadratic at 0.5, x is 0 / 4 + 8 / 2 + 16 / 4 = 8.
void TestMeshGeometry::columnEvaluation_data()
{
    QTest::addColumn<QVector<Vert> >("column");
    QTest::addColumn<double>("t");
    QTest::addColumn<Vert>("expected");

    const Vert p0(0, 0, 0, 1);
    const Vert p1(8, 4, 1, 0);
    const Vert p2(16, -8, 0.5, 0.5);
    const Vert p3(4, 12, 1, 1);
    const Vert p4(-8, 0, 0, 0);
    QTest::newRow("empty") << QVector<Vert>() << 0.5 << Vert();
    // A lone point is a constant curve, so t has no effect on it, even outside 0 to 1.
    QTest::newRow("one point") << QVector<Vert>{p1} << 0.7 << p1;
    QTest::newRow("one point outside 0 to 1") << QVector<Vert>{p1} << -3.0 << p1;
    QTest::newRow("line, a quarter") << QVector<Vert>{p0, p1} << 0.25 << Vert(2, 1, 0.25, 0.75);
    // p0 / 4 + p1 / 2 + p2 / 4
    QTest::newRow("quadratic, half") << QVector<Vert>{p0, p1, p2} << 0.5 << Vert(8, 0, 0.625, 0.375);
    // The curve meets its first and last control points, while those between only pull on it.
    QTest::newRow("quadratic, start") << QVector<Vert>{p0, p1, p2} << 0.0 << p0;
    QTest::newRow("quadratic, end") << QVector<Vert>{p0, p1, p2} << 1.0 << p2;
    // (p0 + 3 p1 + 3 p2 + p3) / 8
    QTest::newRow("cubic, half") << QVector<Vert>{p0, p1, p2, p3} << 0.5 << Vert(9.5, 0, 0.6875, 0.4375);
    // 4-point cubic at t = 0.25: weights 27, 27, 9, 1 over 64
    QTest::newRow("cubic, a quarter") << QVector<Vert>{p0, p1, p2, p3} << 0.25
                                      << Vert((27 * 8 + 9 * 16 + 4) / 64.0, (27 * 4 - 9 * 8 + 12) / 64.0,
                                              (27 + 4.5 + 1) / 64.0, (27 + 4.5 + 1) / 64.0);
    // Five points: weights 1, 4, 6, 4, 1 over 16
    QTest::newRow("quartic, half") << QVector<Vert>{p0, p1, p2, p3, p4} << 0.5
                                   << Vert((32 + 96 + 16 - 8) / 16.0, (16 - 48 + 48) / 16.0, (4 + 3 + 4) / 16.0,
                                           (1 + 3 + 4) / 16.0);
    QTest::newRow("quartic, end") << QVector<Vert>{p0, p1, p2, p3, p4} << 1.0 << p4;
}

void TestMeshGeometry::columnEvaluation()
{
    QFETCH(QVector<Vert>, column);
    QFETCH(double, t);
    QFETCH(Vert, expected);

    const Vert actual(column, t);
    QVERIFY2(near(actual, expected, 1e-12), describe(actual) + " expected " + describe(expected));
}

// Levels below 1 must give an empty grid, level 1 a single point, and higher ones level x level
// points.
void TestMeshGeometry::smoothed_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("level 0") << 0;
    QTest::newRow("level -3") << -3;
    QTest::newRow("level 1") << 1;
    QTest::newRow("level 2") << 2;
    QTest::newRow("level 7") << 7;
}

void TestMeshGeometry::smoothed()
{
    QFETCH(int, level);

    // Columns of 2 and 3 rows: the outer index must run down the rows.
    Segment segment;
    const Vert topLeft(0, 0, 0, 0);
    const Vert bottomLeft(0, 30, 0, 1);
    const Vert topRight(60, 0, 1, 0);
    const Vert bottomRight(60, 30, 1, 1);
    segment.columns = {{topLeft, bottomLeft}, {topRight, Vert(70, 15, 1, 0.5), bottomRight}};

    const Grid grid = segment.smoothed(level);
    if (level < 1) {
        // Both overloads have to refuse such a level, the bending one even with usable frames.
        QVERIFY(grid.isEmpty());
        QVERIFY(segment.smoothed(level, transform(0, 0, 0), transform(50, 0, 30)).isEmpty());
        return;
    }
    QCOMPARE(grid.size(), level);
    for (const QVector<Vert>& row : grid)
        QCOMPARE(row.size(), level);
    // A single sample has no step between samples, so level 1 is pinned to the top left corner and
    // the other corners are not looked at.
    QVERIFY(grid.first().first() == topLeft);
    if (level == 1)
        return;
    QVERIFY(grid.first().last() == topRight);
    QVERIFY(grid.last().first() == bottomLeft);
    // With level 7 the middle row is index 3, at 3 / 6 = 0.5. The right column there gives x = (60
    // + 2 * 70 + 60) / 4 = 65, so the edge reaches only halfway to the control point at 70.
    QVERIFY(grid.last().last() == bottomRight);
    // Halfway down, the right edge bows out to the middle control point's side.
    if (level == 7)
        QVERIFY2(near(grid.at(3).last(), Vert(65, 15, 1, 0.5)), describe(grid.at(3).last()));
}

void TestMeshGeometry::bendWithEqualFramesIsUnmapped_data()
{
    QTest::addColumn<DisplayInfo>("frame");
    QTest::newRow("identity") << transform(0, 0, 0);
    QTest::newRow("moved, turned and scaled") << transform(40, -10, 30, 2, 0.5);
    QTest::newRow("mirrored") << transform(-5, 7, 200, -1, 1);
    // An angle of -1000 degrees equals 80 after three full turns, so whole turns must cancel out.
    QTest::newRow("large angle") << transform(3, 3, -1000, 1.5, 1.5);
}

// With the same frame at both ends there is nothing to blend, so bending must match mapping the
// control points through that frame first and smoothing afterwards.
void TestMeshGeometry::bendWithEqualFramesIsUnmapped()
{
    QFETCH(DisplayInfo, frame);

    const Segment segment = curvedSegment();
    const int level = 6;
    const Grid bent = segment.smoothed(level, frame, frame);
    const Grid plain = segment.unmapped(frame).smoothed(level);
    QCOMPARE(bent.size(), level);
    for (int i = 0; i < level; ++i) {
        QCOMPARE(bent.at(i).size(), level);
        // The indexes are swapped on one side because the bent grid runs along the chain first and
        // the plain one down the rows first.
        for (int j = 0; j < level; ++j)
            QVERIFY2(near(bent.at(i).at(j), plain.at(j).at(i)),
                     describe(bent.at(i).at(j)) + " expected " + describe(plain.at(j).at(i)));
    }
}

void TestMeshGeometry::bendEnds_data()
{
    QTest::addColumn<DisplayInfo>("before");
    QTest::addColumn<DisplayInfo>("own");

    QTest::newRow("bent joint") << transform(10, 20, 15, 1.2, 0.8) << transform(60, 45, 80, 0.5, 2);
    // From 340 to 25 degrees the short way is 45 degrees through zero.
    QTest::newRow("wrapping angles") << transform(0, 0, 340) << transform(50, -20, 25);
    // Dividing by a zero scale would give infinities or NaN, which the isfinite checks in
    // bendEnds() would catch.
    QTest::newRow("zero scales before") << transform(10, 20, 15, 0, 0) << transform(60, 45, 80);
    QTest::newRow("zero x scale before") << transform(10, 20, 15, 0, 1) << transform(60, 45, 80);
    QTest::newRow("zero own scale") << transform(10, 20, 15) << transform(60, 45, 80, 0, 1);
}

void TestMeshGeometry::bendEnds()
{
    QFETCH(DisplayInfo, before);
    QFETCH(DisplayInfo, own);

    // Column 0 reads in the bone before's frame, the last column in the own one.
    const Segment segment = curvedSegment();
    const int level = 5;
    const Grid bent = segment.smoothed(level, before, own);
    QCOMPARE(bent.size(), level);
    for (const QVector<Vert>& entry : bent) {
        for (const Vert& point : entry)
            QVERIFY(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.u)
                    && std::isfinite(point.v));
    }
    // The expected ends map each control point through its bone and then evaluate the curve. This
    // matches a curve mapped after evaluation, since scaling, turning and moving keep the weighted
    // sums of a Bezier curve intact.
    QVector<Vert> start;
    QVector<Vert> end;
    for (const Vert& point : segment.columns.first())
        start.append(Vert(point, before));
    for (const Vert& point : segment.columns.last())
        end.append(Vert(point, own));
    for (int j = 0; j < level; ++j) {
        // Level 5 samples s at 0, 0.25, 0.5, 0.75 and 1, both ends included.
        const double s = j / double(level - 1);
        QVERIFY2(near(bent.first().at(j), Vert(start, s), 1e-8), describe(bent.first().at(j)));
        QVERIFY2(near(bent.last().at(j), Vert(end, s), 1e-8), describe(bent.last().at(j)));
    }
}

// Between 350 and 10 degrees the chain has to turn 20 degrees forward through zero, not 340
// degrees back.
void TestMeshGeometry::bendTurnsTheShortWay()
{
    // Straight, upright end columns of 20 pixels: each cross-section is
    // (0, 20) turned by the angle reached at its place along the chain.
    Segment segment;
    segment.columns = {{Vert(0, -10, 0, 0), Vert(0, 10, 0, 1)}, {Vert(30, -10, 1, 0), Vert(30, 10, 1, 1)}};
    // Eleven samples make ten steps of 2 degrees, so entry 5 should stand at 360, which wraps to
    // 0.
    const int level = 11;
    const Grid bent = segment.smoothed(level, transform(0, 0, 350), transform(30, 0, 10));
    QCOMPARE(bent.size(), level);
    for (int i = 0; i < level; ++i) {
        const QPointF section = bent.at(i).last().pos() - bent.at(i).first().pos();
        // The width must hold all along the bend; blending the two mapped ends point by point
        // would narrow it in between.
        QVERIFY(qAbs(std::hypot(section.x(), section.y()) - 20) < 1e-9);
        // Turning (0, 20) by an angle a gives (-20 sin a, 20 cos a), so atan2(-x, y) recovers a.
        const double angle = wrapped(std::atan2(-section.x(), section.y()) * 180 / M_PI);
        const double expected = wrapped(350 + 20.0 * i / (level - 1));
        // Shifting by 180 before wrapping compares angles around the circle: 359.9999999 against 0
        // counts as almost no difference instead of nearly 360.
        const double off = qAbs(wrapped(angle - expected + 180) - 180);
        QVERIFY2(off < 1e-6, QByteArray::number(angle) + " expected " + QByteArray::number(expected));
    }
}

void TestMeshGeometry::outline_data()
{
    QTest::addColumn<int>("bones"); // 0 none, 1 own bone only, 2 own bone and the one before
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("points");

    // The ring has 4 * (level - 1) points plus the repeated first one, so level 8 gives 4 * 7 + 1
    // = 29.
    QTest::newRow("no bone") << 0 << 8 << 29;
    QTest::newRow("own bone") << 1 << 8 << 29;
    QTest::newRow("bent") << 2 << 8 << 29;
    QTest::newRow("level 2") << 0 << 2 << 5;
    QTest::newRow("level 1") << 0 << 1 << 1;
    QTest::newRow("level 0") << 2 << 0 << 0;
}

void TestMeshGeometry::outline()
{
    QFETCH(int, bones);
    QFETCH(int, level);
    QFETCH(int, points);

    const Segment segment = curvedSegment();
    const DisplayInfo own = transform(100, 50, 40, 1.5, 1);
    const DisplayInfo before = transform(20, 10, 350);
    // A null pointer stands for a bone that is not there.
    const DisplayInfo* ownBone = bones > 0 ? &own : nullptr;
    const DisplayInfo* boneBefore = bones > 1 ? &before : nullptr;

    const QPolygonF polygon = segment.canvasOutline(level, ownBone, boneBefore);
    QCOMPARE(polygon.size(), points);
    // An empty or single-point outline has no sides to walk.
    if (points < 2)
        return;
    QCOMPARE(polygon.first(), polygon.last());

    // Down the first points, along the last entry, up the last points, back along the first entry.
    const Grid grid = segment.canvasGrid(level, ownBone, boneBefore);
    // The four sides start at indexes 0, n - 1, 2n - 2 and 3n - 3; for n = 8 these are 0, 7, 14
    // and 21, and the ring closes at 28.
    const int n = level;
    // With its own bone alone the whole segment follows that bone, so nothing bends.
    if (bones == 1)
        QVERIFY(grid == segment.unmapped(own).smoothed(level));
    for (int i = 0; i < n; ++i)
        QCOMPARE(polygon.at(i), grid.at(i).first().pos());
    // From here on each side starts at 1, because its first corner was already added as the end of
    // the side before.
    for (int j = 1; j < n; ++j)
        QCOMPARE(polygon.at(n - 1 + j), grid.last().at(j).pos());
    for (int k = 1; k < n; ++k)
        QCOMPARE(polygon.at(2 * n - 2 + k), grid.at(n - 1 - k).last().pos());
    for (int k = 1; k < n; ++k)
        QCOMPARE(polygon.at(3 * n - 3 + k), grid.first().at(n - 1 - k).pos());
}

// Tweening pairs columns and points by index and drops what the other side lacks, while kind comes
// from the first segment. Here 3 and 2 columns leave 2, and the second column's 3 and 2 points
// also leave 2.
void TestMeshGeometry::tween()
{
    Segment a;
    a.kind = 1;
    a.columns = {{Vert(0, 0, 0, 0), Vert(0, 10, 0, 1)},
                 {Vert(10, 0, 1, 0), Vert(10, 10, 1, 1), Vert(10, 20, 1, 2)},
                 {Vert(20, 0, 2, 0), Vert(20, 10, 2, 1)}};
    Segment b;
    b.columns = {{Vert(4, 8, 1, 1), Vert(4, 18, 1, 2)}, {Vert(14, 8, 2, 1), Vert(14, 18, 2, 2)}};

    const Segment half(a, b, 0.25);
    QCOMPARE(half.kind, 1);
    QCOMPARE(half.columns.size(), 2);
    QCOMPARE(half.columns.at(1).size(), 2);
    // A quarter of the way from (0, 10, 0, 1) to (4, 18, 1, 2).
    QVERIFY(half.columns.at(0).at(1) == Vert(1, 12, 0.25, 1.25));
    QVERIFY(half.columns.at(1).at(0) == Vert(11, 2, 1.25, 0.25));
    QCOMPARE(Segment(b, a, 0.5).kind, 0);

    SkinInfo two;
    two.segments = {a, b};
    SkinInfo one;
    one.segments = {b};
    // Segments are paired the same way, so the shorter mesh sets the count whichever side it is
    // on, and an empty one leaves nothing.
    QCOMPARE(SkinInfo(two, one, 0.5).segments.size(), 1);
    QCOMPARE(SkinInfo(one, two, 0.5).segments.size(), 1);
    QVERIFY(SkinInfo(one, two, 0.0).segments.at(0).columns == b.columns);
    QVERIFY(SkinInfo(two, SkinInfo(), 0.5).segments.isEmpty());
}

// The expected offset is the vector between the points turned back by the angle. For the quarter
// turn, (0, 10) turned by -90 degrees is (10, 0).
void TestMeshGeometry::frameOffsets_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("quarter turn") << QPointF(0, 0) << 90.0 << QPointF(0, 10) << QPointF(10, 0);
    QTest::newRow("unturned") << QPointF(0, 0) << 0.0 << QPointF(3, 4) << QPointF(3, 4);
    // Both points coincide, so the vector has no direction and the result must still be exactly
    // zero within tolerance.
    QTest::newRow("zero vector") << QPointF(1, 1) << 45.0 << QPointF(1, 1) << QPointF(0, 0);
    QTest::newRow("moved origin") << QPointF(5, 5) << 180.0 << QPointF(8, 9) << QPointF(-3, -4);
    QTest::newRow("negative angle") << QPointF(0, 0) << -90.0 << QPointF(2, 0) << QPointF(0, 2);
}

void TestMeshGeometry::frameOffsets()
{
    QFETCH(QPointF, from);
    QFETCH(double, angle);
    QFETCH(QPointF, to);
    QFETCH(QPointF, expected);

    const double x = GetXOffset(from.x(), from.y(), angle, to.x(), to.y());
    const double y = GetYOffset(from.x(), from.y(), angle, to.x(), to.y());
    QVERIFY2(qAbs(x - expected.x()) < 1e-12, QByteArray::number(x));
    QVERIFY2(qAbs(y - expected.y()) < 1e-12, QByteArray::number(y));
    // The combined function has to agree with the two single-axis ones.
    const QPointF both = getOffset(from, angle, to);
    QCOMPARE(both.x(), x);
    QCOMPARE(both.y(), y);
}

// A point is taken relative to the bone, turned back and divided by the scale: (30 - 10) / 2 = 10
// and (50 - 10) / 4 = 10 in the first row. An axis that cannot be divided keeps its old value
// without affecting the other axis.
void TestMeshGeometry::boneFrame_data()
{
    QTest::addColumn<DisplayInfo>("bone");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected"); // with the old point (7, 9)

    QTest::newRow("scaled") << transform(10, 10, 0, 2, 4) << QPointF(30, 50) << QPointF(10, 10);
    QTest::newRow("turned") << transform(0, 0, 90, 1, 2) << QPointF(0, 10) << QPointF(10, 0);
    QTest::newRow("zero x scale") << transform(10, 10, 0, 0, 4) << QPointF(30, 50) << QPointF(7, 10);
    QTest::newRow("zero scales") << transform(10, 10, 0, 0, 0) << QPointF(30, 50) << QPointF(7, 9);
    // Dividing here would throw y out to 40 / 1e-12 = 4e13, so a scale this small counts as zero.
    // The negative x scale still divides.
    QTest::newRow("tiny y scale") << transform(10, 10, 0, -2, 1e-12) << QPointF(30, 50) << QPointF(-10, 9);
    QTest::newRow("not a number") << transform(0, 0, 0, qQNaN(), 1) << QPointF(30, 50) << QPointF(7, 50);
}

void TestMeshGeometry::boneFrame()
{
    QFETCH(DisplayInfo, bone);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);

    const QPointF mapped = mapToBoneFrame(bone, point, QPointF(7, 9));
    QVERIFY2(qAbs(mapped.x() - expected.x()) < 1e-9 && qAbs(mapped.y() - expected.y()) < 1e-9,
             QByteArray::number(mapped.x()) + ", " + QByteArray::number(mapped.y()));
    // The third argument is the value kept for a zero divisor; a negative divisor is used as it
    // is.
    QCOMPARE(divideOrKeep(6, 0, 5), 5.0);
    QCOMPARE(divideOrKeep(6, -3, 5), -2.0);
}

// The offset from the pivot is turned back, divided by scale times size, and added to the pivot.
// In the scaled row, 50 / (2 * 100) + 0.5 = 0.75.
void TestMeshGeometry::textureFrame_data()
{
    QTest::addColumn<DisplayInfo>("image");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected"); // with the old coordinates (0.3, 0.7)

    // A 100 x 50 image with its pivot in the middle, placed at (20, 30).
    const auto image = [](double angle, double scaleX, double width, double height) {
        return DisplayInfo(20, 30, angle, scaleX, 1, 0.5, 0.5, 1, Qt::white, width, height);
    };
    QTest::newRow("on the pivot") << image(0, 1, 100, 50) << QPointF(20, 30) << QPointF(0.5, 0.5);
    QTest::newRow("bottom right") << image(0, 1, 100, 50) << QPointF(70, 55) << QPointF(1, 1);
    QTest::newRow("turned") << image(90, 1, 100, 50) << QPointF(20, 80) << QPointF(1, 0.5);
    QTest::newRow("scaled") << image(0, 2, 100, 50) << QPointF(70, 30) << QPointF(0.75, 0.5);
    // An axis with no size or no scale keeps its old coordinate, while the other is still
    // computed: 25 / 50 + 0.5 = 1.
    QTest::newRow("no width") << image(0, 1, 0, 50) << QPointF(70, 55) << QPointF(0.3, 1);
    QTest::newRow("no height") << image(0, 1, 100, 0) << QPointF(70, 55) << QPointF(1, 0.7);
    QTest::newRow("zero scale") << image(0, 0, 100, 50) << QPointF(70, 55) << QPointF(0.3, 1);
}

void TestMeshGeometry::textureFrame()
{
    QFETCH(DisplayInfo, image);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);

    const QPointF uv = mapToTextureCoordinates(image, point, QPointF(0.3, 0.7));
    QVERIFY2(qAbs(uv.x() - expected.x()) < 1e-12 && qAbs(uv.y() - expected.y()) < 1e-12,
             QByteArray::number(uv.x()) + ", " + QByteArray::number(uv.y()));
}

// The class with Q_OBJECT is defined in a source file, so moc's output has to be included after
// it.
QTEST_MAIN(TestMeshGeometry)
#include "tst_meshgeometry.moc"
