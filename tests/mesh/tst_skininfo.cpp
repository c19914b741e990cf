/*
 * Checks how a skin mesh is built, read, resized and moved, where a mesh is a chain of segments
 * made of columns of points. Neighbouring segments each hold their own copy of the column they
 * share, so many checks ask whether those copies stay equal after a change. labelledMesh() gives
 * points that name their own indexes for the lookup tests, while chainMesh() gives joined segments
 * for the seam tests. Tables in the _data functions feed the tests of the same name.
 */
#include <QtTest>

#include <QPolygonF>

#include "mesh/meshtesthelpers.h"
#include "mesh/skininfo.h"
#include "model/displayinfo.h"

Q_DECLARE_METATYPE(Vert)

namespace {

// Every point names its place: x = 100 segment + 10 column + row.
SkinInfo labelledMesh(const QVector<int>& columnCounts, int rows)
{
    SkinInfo mesh;
    for (int s = 0; s < columnCounts.size(); ++s) {
        Segment segment;
        for (int c = 0; c < columnCounts.at(s); ++c) {
            QVector<Vert> column;
            // Segment 1, column 2, row 1 gets x = 121. y is its negative, so mixed-up axes show,
            // and u and v hold the column and row.
            for (int r = 0; r < rows; ++r)
                column.append(Vert(100 * s + 10 * c + r, -(100 * s + 10 * c + r), c, r));
            segment.columns.append(column);
        }
        mesh.segments.append(segment);
    }
    return mesh;
}

// A chain of up to 7 columns in all whose seams hold equal points. No
// column is straight, and u is chosen so that a + (b - a) * 1 differs from b
// in the last bit for the ends of each segment: a seam rebuilt by
// interpolating toward it would no longer equal its twin.
SkinInfo chainMesh(const QVector<int>& columnCounts, int rows)
{
    // Indexed by the column's place in the whole chain, which limits the chain to 7 columns with
    // shared ones counted once. Counts of 3, 2 and 4 use exactly 7.
    const double u[] = {0.2, 0.45, 0.93, 0.2, 0.5, 0.6, 0.93};
    SkinInfo mesh;
    int start = 0;
    for (int count : columnCounts) {
        Segment segment;
        for (int c = 0; c < count; ++c) {
            const int g = start + c;
            QVector<Vert> column;
            // Needs at least two rows, as v divides by rows - 1.
            for (int r = 0; r < rows; ++r)
                column.append(Vert(0.1 * g * g + 30.03 * g + (r == 1 ? 4 : 0), 20.3 * r + 0.7 * g * g,
                                   u[g], r / double(rows - 1)));
            segment.columns.append(column);
        }
        mesh.segments.append(segment);
        // The next segment starts on this one's last column. Both copies come from the same g and
        // so are equal to the last bit; counts 3, 2, 4 start at 0, 2 and 3.
        start += count - 1;
    }
    return mesh;
}

}

class TestSkinInfo : public QObject
{
    Q_OBJECT

private slots:
    void vertConstruction();
    void accessors_data();
    void accessors();
    void sizes();
    void pointersUnshare();
    void appendSegment();
    void resize_data();
    void resize();
    void seamsStayEqual();
    void moveSkinInfo();
    void fromCorners_data();
    void fromCorners();
};

void TestSkinInfo::vertConstruction()
{
    const QPointF turned = rotatePoint(QPointF(1, 0), 90, QPointF(0, 0));
    QVERIFY(qAbs(turned.x()) < 1e-12);
    QVERIFY(qAbs(turned.y() - 1) < 1e-12);
    // The third argument is added after the turn and is not a pivot: (2, 0) turned by 180 degrees
    // is (-2, 0), and adding (5, 5) gives (3, 5).
    QCOMPARE(rotatePoint(QPointF(2, 0), 180, QPointF(5, 5)), QPointF(3, 5));

    const Vert a(1, 2, 0, 1);
    const Vert b(5, -2, 1, 0);
    QVERIFY(Vert(a, b, 0.25) == Vert(2, 1, 0.25, 0.75));
    // The factor is not clamped, so 2 runs past the second point: x = 1 + 2 * 4 = 9.
    QVERIFY(Vert(a, b, 2) == Vert(9, -6, 2, -1));
    QVERIFY(Vert(QPointF(3, 4), QPointF(0.5, 0.25)) == Vert(3, 4, 0.5, 0.25));
    QVERIFY(Vert() == Vert(0, 0, 0, 0));

    // Scaled by (2, 3), turned by 90 degrees, moved to (10, 20); texture kept.
    const DisplayInfo frame(10, 20, 90, 2, 3, 0, 0, 1, Qt::white, 200, 200);
    // The order matters: (1, 1) scales to (2, 3), turns to (-3, 2) and moves to (7, 22). Turning
    // before scaling would end at (8, 23).
    const Vert mapped(Vert(1, 1, 0.3, 0.4), frame);
    QVERIFY2(near(mapped, Vert(7, 22, 0.3, 0.4)), describe(mapped));

    // As in rotatePoint(), the point is an offset added after the turn: (1, 0) becomes (0, 1),
    // then (1, 2).
    const Vert rotated = Vert(1, 0, 0.5, 0.5).rotated(QPointF(1, 1), 90);
    QVERIFY2(near(rotated, Vert(1, 2, 0.5, 0.5)), describe(rotated));
}

// An index of -1 means the last segment, column or row; anything lower or past the end finds no
// point. The labels start at 0, so -1 is free to mark a missing point.
void TestSkinInfo::accessors_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("expected"); // x of the point, or -1 for none

    // Segments of 2 and 3 columns, 2 rows each.
    QTest::newRow("first") << 0 << 0 << 0 << 0.0;
    QTest::newRow("last of all") << -1 << -1 << -1 << 121.0;
    QTest::newRow("last column of segment 0") << 0 << -1 << 0 << 10.0;
    QTest::newRow("last row") << 1 << 1 << -1 << 111.0;
    QTest::newRow("column below -1") << 0 << -2 << 0 << -1.0;
    QTest::newRow("segment below -1") << -2 << 0 << 0 << -1.0;
    QTest::newRow("row below -1") << 0 << 0 << -2 << -1.0;
    QTest::newRow("column beyond") << 0 << 9 << 0 << -1.0;
    // Column 2 exists in segment 1 but not in segment 0, so the limit has to come from the chosen
    // segment.
    QTest::newRow("column just beyond") << 0 << 2 << 0 << -1.0;
    QTest::newRow("segment beyond") << 2 << 0 << 0 << -1.0;
    QTest::newRow("row beyond") << 1 << 2 << 2 << -1.0;
}

void TestSkinInfo::accessors()
{
    QFETCH(int, segment);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(double, expected);

    SkinInfo mesh = labelledMesh({2, 3}, 2);
    const SkinInfo& constMesh = mesh;
    Vert* point = mesh.vert(segment, column, row);
    if (expected < 0) {
        // The readers give 0 for a missing point, which is also the x of the first point, so only
        // the null pointer tells the two apart.
        QVERIFY(!point);
        QCOMPARE(constMesh.vertX(segment, column, row), 0.0);
        QCOMPARE(constMesh.vertV(segment, column, row), 0.0);
        QCOMPARE(constMesh.vertXY(segment, column, row), QPointF());
        QCOMPARE(constMesh.vertUV(segment, column, row), QPointF());
        return;
    }
    QVERIFY(point);
    QCOMPARE(point->x, expected);
    QCOMPARE(constMesh.vertX(segment, column, row), expected);
    QCOMPARE(constMesh.vertY(segment, column, row), -expected);
    QCOMPARE(constMesh.vertXY(segment, column, row), point->pos());
    QCOMPARE(constMesh.vertUV(segment, column, row), point->uv());
    QCOMPARE(constMesh.vertU(segment, column, row), point->u);
    QCOMPARE(constMesh.vertV(segment, column, row), point->v);
}

// The lookups treat negative indexes differently, and callers have to know which rule applies:
// segXSize() takes -1 as the last segment, segYSize() gives 0 for it, and vertColumn() takes even
// -5 as the last one.
void TestSkinInfo::sizes()
{
    SkinInfo mesh = labelledMesh({2, 3}, 4);
    QCOMPARE(mesh.segXSize(0), 2);
    QCOMPARE(mesh.segXSize(-1), 3);
    QCOMPARE(mesh.segXSize(-2), 0);
    QCOMPARE(mesh.segXSize(2), 0);
    QCOMPARE(mesh.segYSize(1), 4);
    QCOMPARE(mesh.segYSize(-1), 0);
    QCOMPARE(mesh.segYSize(2), 0);

    QVERIFY(mesh.vertColumn(-1, -1) == &mesh.segments[1].columns[2]);
    QVERIFY(mesh.vertColumn(-5, 0) == &mesh.segments[1].columns[0]);
    QVERIFY(!mesh.vertColumn(2, 0));
    QVERIFY(!mesh.vertColumn(0, 2));
    QVERIFY(mesh.segments[0].vertColumn(-3) == &mesh.segments[0].columns[1]);

    // With no segments or columns, -1 has nothing to refer to and gives 0 or null.
    SkinInfo empty;
    QCOMPARE(empty.segXSize(-1), 0);
    QCOMPARE(empty.segYSize(0), 0);
    QVERIFY(!empty.vert(-1, -1, -1));
    QVERIFY(!empty.vertColumn(-1, -1));
    QVERIFY(!Segment().vertColumn(-1));
    QVERIFY(Segment().isSpline());
}

void TestSkinInfo::pointersUnshare()
{
    SkinInfo mesh = labelledMesh({2}, 2);
    // The copy shares its data with the mesh until one of them is written to. The pointers below
    // are taken after the copy, so getting them must first detach the mesh; otherwise the writes
    // would show up in the copy too.
    const SkinInfo copy = mesh;
    mesh.vert(0, 1, 1)->setX(-7);
    (*mesh.vertColumn(0, 0))[0].setU(9);
    QCOMPARE(mesh.vertX(0, 1, 1), -7.0);
    QCOMPARE(mesh.vertU(0, 0, 0), 9.0);
    QCOMPARE(copy.vertX(0, 1, 1), 11.0);
    QCOMPARE(copy.vertU(0, 0, 0), 0.0);
}

// The new segment is two copies of the last column, so it starts with no width and its seam
// matches. Its kind is 0 and not taken over from the segment before.
void TestSkinInfo::appendSegment()
{
    SkinInfo mesh = labelledMesh({3}, 2);
    mesh.segments[0].kind = 1;
    mesh.appendSegment();
    QCOMPARE(mesh.segments.size(), 2);
    const Segment& added = mesh.segments.at(1);
    QCOMPARE(added.kind, 0);
    QCOMPARE(added.columns.size(), 2);
    QVERIFY(added.columns.at(0) == mesh.segments.at(0).columns.at(2));
    QVERIFY(added.columns.at(1) == mesh.segments.at(0).columns.at(2));

    // Without a last column to copy, nothing is added, whether the segments or just the columns
    // are missing.
    SkinInfo empty;
    empty.appendSegment();
    QVERIFY(empty.segments.isEmpty());

    SkinInfo noColumns;
    noColumns.segments.append(Segment());
    noColumns.appendSegment();
    QCOMPARE(noColumns.segments.size(), 1);
}

// Changing only the column count spaces the columns evenly between the first and last, row by row.
// Changing the row count keeps just the four corners and fills in between them. An unchanged size,
// or one below 2 either way, leaves the segment as it was.
void TestSkinInfo::resize_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("expect"); // "same", "straight" or "bilinear"

    // From a 3 x 3 segment whose middle column is bent.
    QTest::newRow("same size") << 3 << 3 << "same";
    QTest::newRow("more columns") << 4 << 3 << "straight";
    QTest::newRow("fewer columns") << 2 << 3 << "straight";
    QTest::newRow("more rows") << 3 << 4 << "bilinear";
    QTest::newRow("both") << 2 << 2 << "bilinear";
    QTest::newRow("one column") << 1 << 3 << "same";
    QTest::newRow("one row") << 3 << 1 << "same";
    QTest::newRow("no columns") << 0 << 0 << "same";
    QTest::newRow("negative") << -4 << 3 << "same";
}

void TestSkinInfo::resize()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QString, expect);

    Segment segment;
    segment.kind = 1;
    segment.columns = {{Vert(0, 0, 0, 0), Vert(1, 10, 0, 0.5), Vert(0, 20, 0, 1)},
                       {Vert(13, -3, 0.4, 0.1), Vert(25, 9, 0.5, 0.6), Vert(16, 27, 0.6, 0.9)},
                       {Vert(40, 5, 1, 0), Vert(42, 15, 1, 0.5), Vert(40, 25, 1, 1)}};
    const Segment before = segment;
    segment.resize(columns, rows);
    QCOMPARE(segment.kind, 1);

    if (expect == "same") {
        QVERIFY(segment.columns == before.columns);
        return;
    }
    QCOMPARE(segment.columns.size(), columns);
    for (const QVector<Vert>& column : segment.columns)
        QCOMPARE(column.size(), rows);

    const QVector<Vert>& first = before.columns.first();
    const QVector<Vert>& last = before.columns.last();
    for (int c = 0; c < columns; ++c) {
        // Sizes below 2 have already returned, so neither this division nor the one by rows - 1
        // meets zero.
        const double s = c / double(columns - 1);
        for (int r = 0; r < rows; ++r) {
            Vert expected;
            if (expect == "straight") {
                expected = Vert(first.at(r), last.at(r), s);
            } else {
                // Interpolates along the top and bottom edges, then between them. For 3 x 4,
                // column 1 and row 1, top is (20, 2.5) and bottom (20, 22.5), so y = 2.5 + 20 / 3,
                // about 9.17.
                const Vert top(first.first(), last.first(), s);
                const Vert bottom(first.last(), last.last(), s);
                expected = Vert(top, bottom, r / double(rows - 1));
            }
            const Vert& actual = segment.columns.at(c).at(r);
            QVERIFY2(near(actual, expected), describe(actual) + " at " + QByteArray::number(c) + ", "
                                                  + QByteArray::number(r) + " expected " + describe(expected));
        }
    }
    // The end columns are compared exactly, without a tolerance, since a neighbouring segment may
    // hold a copy of them.
    if (expect == "straight") {
        QVERIFY(segment.columns.first() == first);
        QVERIFY(segment.columns.last() == last);
    }
}

void TestSkinInfo::seamsStayEqual()
{
    SkinInfo mesh = chainMesh({3, 2, 4}, 3);
    // Confirms that the seams match to begin with, so a later failure points to the resize before
    // it.
    checkSeams(mesh);

    mesh.setSegXSize(0, 4);
    QCOMPARE(mesh.segXSize(0), 4);
    checkSeams(mesh);
    mesh.setSegXSize(2, 2);
    QCOMPARE(mesh.segXSize(2), 2);
    checkSeams(mesh);

    // Rows are set for the whole mesh at once, because segments with different row counts could
    // not share a column.
    mesh.setSegYSize(4);
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(mesh.segYSize(s), 4);
        QCOMPARE(mesh.segments.at(s).columns.last().size(), 4);
    }
    checkSeams(mesh);
    mesh.setSegYSize(2);
    QCOMPARE(mesh.segYSize(1), 2);
    checkSeams(mesh);

    // A segment past the end, a segment of -1 and a single row are all ignored. Here -1 does not
    // mean the last segment, although segXSize() reads it that way.
    const SkinInfo before = mesh;
    mesh.setSegXSize(5, 3);
    mesh.setSegXSize(-1, 3);
    mesh.setSegYSize(1);
    QCOMPARE(mesh.segments.size(), before.segments.size());
    for (int s = 0; s < mesh.segments.size(); ++s)
        QVERIFY(mesh.segments.at(s).columns == before.segments.at(s).columns);
}

void TestSkinInfo::moveSkinInfo()
{
    SkinInfo mesh = chainMesh({2, 3}, 2);
    const SkinInfo before = mesh;
    // Both copies of a shared column must move, each exactly once, or the seam would split.
    // Texture coordinates stay where they were.
    mesh.moveSkinInfo(QPointF(5, -2));
    for (int s = 0; s < 2; ++s) {
        for (int c = 0; c < mesh.segXSize(s); ++c) {
            for (int r = 0; r < 2; ++r) {
                QCOMPARE(mesh.vertXY(s, c, r), before.vertXY(s, c, r) + QPointF(5, -2));
                QCOMPARE(mesh.vertUV(s, c, r), before.vertUV(s, c, r));
            }
        }
    }
    checkSeams(mesh);
}

void TestSkinInfo::fromCorners_data()
{
    QTest::addColumn<QPolygonF>("corners");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVector<Vert> >("expected"); // column by column; empty for no mesh

    // A polygon made from a rectangle repeats its first point at the end; mid(0, 4) leaves the
    // four corners, starting at the top left and going by way of the top right.
    const QPolygonF rectangle(QPolygonF(QRectF(10, 20, 100, 50)).mid(0, 4));
    QTest::newRow("2 x 2") << rectangle << 2 << 2
                           << QVector<Vert>{Vert(10, 20, 0, 0), Vert(10, 70, 0, 1), Vert(110, 20, 1, 0),
                                            Vert(110, 70, 1, 1)};
    QTest::newRow("3 x 2") << rectangle << 3 << 2
                           << QVector<Vert>{Vert(10, 20, 0, 0), Vert(10, 70, 0, 1), Vert(60, 20, 0.5, 0),
                                            Vert(60, 70, 0.5, 1), Vert(110, 20, 1, 0), Vert(110, 70, 1, 1)};
    // A square turned by 90 degrees: the image's top edge runs down the canvas.
    const QPolygonF turned = QPolygonF() << QPointF(0, 0) << QPointF(0, 10) << QPointF(-10, 10) << QPointF(-10, 0);
    // The corners keep their order, so u runs from (0, 0) to (0, 10) and v toward negative x,
    // which puts the middle row at x = -5.
    QTest::newRow("turned") << turned << 2 << 3
                            << QVector<Vert>{Vert(0, 0, 0, 0), Vert(-5, 0, 0, 0.5), Vert(-10, 0, 0, 1),
                                             Vert(0, 10, 1, 0), Vert(-5, 10, 1, 0.5), Vert(-10, 10, 1, 1)};
    // Fewer than two columns or rows, or a polygon without four corners, gives a mesh with no
    // segments.
    QTest::newRow("one column") << rectangle << 1 << 2 << QVector<Vert>();
    QTest::newRow("one row") << rectangle << 2 << 1 << QVector<Vert>();
    QTest::newRow("three corners") << QPolygonF(rectangle.mid(0, 3)) << 2 << 2 << QVector<Vert>();
}

void TestSkinInfo::fromCorners()
{
    QFETCH(QPolygonF, corners);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QVector<Vert>, expected);

    const SkinInfo mesh(corners, columns, rows);
    if (expected.isEmpty()) {
        QVERIFY(mesh.segments.isEmpty());
        return;
    }
    QCOMPARE(mesh.segments.size(), 1);
    QCOMPARE(mesh.segments.at(0).kind, 0);
    QCOMPARE(mesh.segXSize(0), columns);
    for (int c = 0; c < columns; ++c) {
        QCOMPARE(mesh.segments.at(0).columns.at(c).size(), rows);
        for (int r = 0; r < rows; ++r) {
            const Vert& actual = mesh.segments.at(0).columns.at(c).at(r);
            // The expected list runs column by column: with 2 rows, column 2 and row 1 is entry 2
            // * 2 + 1 = 5.
            QVERIFY2(near(actual, expected.at(c * rows + r)), describe(actual));
        }
    }
}

QTEST_MAIN(TestSkinInfo)
#include "tst_skininfo.moc"
