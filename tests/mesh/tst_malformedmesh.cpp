/*
 * Sends badly shaped meshes through smoothing, outlines, blending, accessors, resizing and edits.
 * One table of shapes, built from the small helpers below, feeds all three tests, so a row added
 * in geometry_data reaches each of them. The finite overloads build on each other from vertex to
 * grid to skin and are the main check after an operation. Beyond that the tests pin down only
 * shape: what an edit must leave unchanged and what an index out of range returns.
 */
#include <QtTest>

#include <QPolygonF>

#include <cmath>

#include "mesh/skininfo.h"
#include "model/displayinfo.h"

// Lets a SkinInfo travel in a QVariant, which the data table and QFETCH rely on.
Q_DECLARE_METATYPE(SkinInfo)

namespace {

typedef QVector<QVector<Vert> > Grid;

// Points lie 10 apart in y, with u taken from x and v from the row: row 2 at x = 20 is (20, 20,
// 0.2, 0.5). Zero rows give an empty column.
QVector<Vert> column(int rows, double x)
{
    QVector<Vert> result;
    for (int r = 0; r < rows; ++r)
        result.append(Vert(x, 10 * r, x / 100, r / 4.0));
    return result;
}

// Each entry is the number of points in one column, with columns 20 apart. {2, 0, 2} gives columns
// at x = 0, 20 and 40, the middle one empty. Every segment starts again at x = 0, so segments
// chained by mesh() do not meet at their seams.
Segment segment(const QVector<int>& rowCounts)
{
    Segment result;
    for (int c = 0; c < rowCounts.size(); ++c)
        result.columns.append(column(rowCounts.at(c), 20 * c));
    return result;
}

SkinInfo mesh(const QVector<Segment>& segments)
{
    SkinInfo result;
    result.segments = segments;
    return result;
}

bool finite(const Vert& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

bool finite(const Grid& grid)
{
    for (const QVector<Vert>& entry : grid) {
        for (const Vert& v : entry) {
            if (!finite(v))
                return false;
        }
    }
    return true;
}

bool finite(const SkinInfo& skin)
{
    for (const Segment& s : skin.segments) {
        if (!finite(s.columns))
            return false;
    }
    return true;
}

bool finite(const QPolygonF& polygon)
{
    for (const QPointF& p : polygon) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    return true;
}

DisplayInfo transform(double x, double y, double angle, double scaleX, double scaleY)
{
    return DisplayInfo(x, y, angle, scaleX, scaleY, 0, 0, 1, Qt::white, 200, 200);
}

}

// Meshes read from files can have any shape; nothing may crash, read out of
// bounds or produce a value that is not finite.
class TestMalformedMesh : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    // Qt Test calls the function named after the test plus _data, so this forward is what gives
    // the test its rows.
    void accessorsAndSizes_data() { geometry_data(); }
    void accessorsAndSizes();
    void edits_data() { geometry_data(); }
    void edits();
};

void TestMalformedMesh::geometry_data()
{
    QTest::addColumn<SkinInfo>("skin");

    const Segment good = segment({3, 3});
    QTest::newRow("segment without columns") << mesh({Segment()});
    QTest::newRow("empty segment inside a chain") << mesh({good, Segment(), good});
    QTest::newRow("empty first column") << mesh({segment({0, 3, 3})});
    QTest::newRow("empty middle column") << mesh({segment({2, 0, 2})});
    QTest::newRow("empty last column") << mesh({segment({2, 2, 0})});
    QTest::newRow("only empty columns") << mesh({segment({0, 0})});
    QTest::newRow("ragged columns") << mesh({segment({3, 1, 2})});
    QTest::newRow("longer later column") << mesh({segment({2, 5})});
    QTest::newRow("over-long columns") << mesh({segment({7, 7, 7, 7, 7, 7})});
    QTest::newRow("single column") << mesh({segment({3})});
    QTest::newRow("single row") << mesh({segment({1, 1, 1})});
    QTest::newRow("single point") << mesh({segment({1})});
    // The first segment ends in a column of 3 points, the next begins with one of 2.
    QTest::newRow("seam of another length") << mesh({segment({2, 3}), segment({2, 2})});
    QTest::newRow("segments of different rows") << mesh({segment({2, 2}), segment({4, 4, 4})});
    QTest::newRow("single-column segments") << mesh({segment({2, 2}), segment({2}), segment({2}), segment({2, 2})});
    QTest::newRow("empty mesh") << SkinInfo();
}

void TestMalformedMesh::geometry()
{
    QFETCH(SkinInfo, skin);

    // Besides a plain frame these hold a scale of zero on both axes and on one, which cannot be
    // inverted, a mirrored axis and a huge angle.
    const DisplayInfo frames[] = {transform(10, 20, 30, 1, 1), transform(-5, 5, 350, 0, 0),
                                  transform(40, 0, 10, 0, 2), transform(0, 0, 1e300, -1, 1)};
    for (const Segment& s : skin.segments) {
        for (int level = -1; level <= 5; ++level) {
            QVERIFY(finite(s.smoothed(level)));
            for (const DisplayInfo& before : frames) {
                QVERIFY(finite(s.unmapped(before).smoothed(level)));
                for (const DisplayInfo& own : frames) {
                    const Grid bent = s.smoothed(level, before, own);
                    // Bending may give up with an empty grid, otherwise it returns exactly level
                    // columns. For levels -1 and 0 the expected size is 0, so only an empty grid
                    // passes.
                    QVERIFY(bent.isEmpty() || bent.size() == qMax(level, 0));
                    QVERIFY(finite(bent));
                    QVERIFY(finite(s.canvasOutline(level, &own, &before)));
                }
                QVERIFY(finite(s.canvasOutline(level, &before, nullptr)));
            }
            QVERIFY(finite(s.canvasOutline(level, nullptr, nullptr)));
        }
    }

    const SkinInfo good = mesh({segment({3, 3, 3}), segment({3, 3})});
    // The malformed mesh takes each side of the two-mesh constructor in turn, then both, because
    // the two shapes need not match.
    QVERIFY(finite(SkinInfo(skin, good, 0.3)));
    QVERIFY(finite(SkinInfo(good, skin, 0.3)));
    QVERIFY(finite(SkinInfo(skin, skin, 0.5)));
}

void TestMalformedMesh::accessorsAndSizes()
{
    QFETCH(SkinInfo, skin);

    // The largest shapes in the table have 4 segments, 6 columns or 7 points in a column, so these
    // ranges run past both ends of every list.
    for (int s = -3; s < 6; ++s) {
        QVERIFY(skin.segXSize(s) >= 0);
        QVERIFY(skin.segYSize(s) >= 0);
        for (int c = -3; c < 9; ++c) {
            if (QVector<Vert>* points = skin.vertColumn(s, c))
                QVERIFY(points->size() >= 0);
            for (int r = -3; r < 9; ++r) {
                const Vert* point = skin.vert(s, c, r);
                QVERIFY(!point || finite(*point));
                // The value accessors must agree with vert(): where it returns null they return
                // the default point (0, 0).
                QCOMPARE(skin.vertXY(s, c, r), point ? point->pos() : QPointF());
                QCOMPARE(skin.vertUV(s, c, r), point ? point->uv() : QPointF());
            }
        }
    }

    for (int count = -1; count <= 5; ++count) {
        SkinInfo resized = skin;
        // Runs from one index before the first segment to one past the last, so indexes out of
        // range are tried with each count.
        for (int s = -1; s <= resized.segments.size(); ++s)
            resized.setSegXSize(s, count);
        QVERIFY(finite(resized));
        resized.setSegYSize(count);
        QVERIFY(finite(resized));
        // Counts of -1, 0 and 1 must leave all columns as they were, whatever shape they had.
        if (count < 2) {
            for (int s = 0; s < skin.segments.size(); ++s)
                QVERIFY(resized.segments.at(s).columns == skin.segments.at(s).columns);
        }
    }

    SkinInfo grown = skin;
    // The second append has to build on the segment made by the first, which also covers starting
    // from an empty mesh.
    grown.appendSegment();
    grown.appendSegment();
    grown.moveSkinInfo(QPointF(3, 4));
    QVERIFY(finite(grown));
}

void TestMalformedMesh::edits()
{
    QFETCH(SkinInfo, skin);

    SkinInfo edited = skin;
    // All edits pile up on the same copy, so later ones meet points already moved by earlier ones.
    // The bounds reach past the longest column and row in the table.
    for (int s = -1; s <= skin.segments.size(); ++s) {
        for (int c = -1; c <= 7; ++c) {
            for (int r = -1; r <= 7; ++r) {
                edited.setVertXY(s, c, r, QPointF(s + c, r), true);
                edited.setVertUV(s, c, r, 0.5, 0.25, true);
                edited.setVertXY(s, c, r, c, s, false);
                edited.VertTweenToEdges(s, c, r, Vert(1, 2, 3, 4), true, false);
            }
        }
    }
    QVERIFY(finite(edited));
    // Moving points must not add or remove any, not even for indexes that do not exist.
    QCOMPARE(edited.segments.size(), skin.segments.size());
    for (int s = 0; s < skin.segments.size(); ++s) {
        QCOMPARE(edited.segXSize(s), skin.segXSize(s));
        for (int c = 0; c < skin.segXSize(s); ++c)
            QCOMPARE(edited.segments.at(s).columns.at(c).size(), skin.segments.at(s).columns.at(c).size());
    }

    // Grids of the mesh's own shape with every point selected, and grids of another shape.
    SkinInfo::VertGrid grid = skin.as3dVector();
    SkinInfo::SelectionGrid selected = skin.as3dFalseVector();
    // Both loops take references; with copies the fill would be lost and nothing would be
    // selected.
    for (auto& segmentSelection : selected) {
        for (auto& columnSelection : segmentSelection)
            columnSelection.fill(true);
    }
    edited = skin;
    edited.VertTweenToEdges(grid, selected, true);
    QVERIFY(finite(edited));

    const SkinInfo other = mesh({segment({4, 4, 4, 4}), segment({2, 2})});
    SkinInfo::SelectionGrid otherSelection = other.as3dFalseVector();
    // Valid because the first segment of this mesh is 4 x 4.
    otherSelection[0][1][1] = true;
    edited = skin;
    edited.VertTweenToEdges(other.as3dVector(), otherSelection, true);
    QVERIFY(finite(edited));
    edited = other;
    // Here the selection fits the mesh but the grid comes from the malformed one; the next call
    // takes both grid and selection from the malformed one.
    edited.VertTweenToEdges(grid, otherSelection, true);
    QVERIFY(finite(edited));
    edited.VertTweenToEdges(grid, selected, true);
    QVERIFY(finite(edited));
}

QTEST_MAIN(TestMalformedMesh)
#include "tst_malformedmesh.moc"
