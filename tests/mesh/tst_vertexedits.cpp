/*
 * Checks vertex edits on a SkinInfo whose neighbouring segments share a seam column, stored once
 * in each of them. The tests build a mesh with regularMesh, edit it, and compare the points with
 * values taken from an untouched copy or from an edited grid. The cases cover the echo of a seam
 * edit into the next segment, indices outside the mesh, the grid overload of VertTweenToEdges, and
 * the tween that spreads a move toward a segment's borders. Expected spreads are flat lists of
 * shares, so the data function and the checking loop must agree on the order segment, column, row.
 */
#include <QtTest>

#include "mesh/meshtesthelpers.h"
#include "mesh/skininfo.h"

namespace {

struct Place
{
    int segment;
    int column;
    int row;
};

// A chain of segments with closed seams; column g of the whole chain lies
// on a sheared, evenly spaced grid, so that every interpolation is exact.
SkinInfo regularMesh(const QVector<int>& columnCounts, int rows)
{
    // Counts distinct columns, with each seam counted once: {2, 3} gives 1 + 1 + 2 = 4. The
    // texture coordinate divides by total - 1 and rows - 1, so a mesh needs at least two distinct
    // columns and two rows.
    int total = 1;
    for (int count : columnCounts)
        total += count - 1;
    SkinInfo mesh;
    int start = 0;
    for (int count : columnCounts) {
        Segment segment;
        for (int c = 0; c < count; ++c) {
            // The column's index in the whole chain. Position and texture depend only on this and
            // the row, which is why the two copies of a seam column come out identical.
            const int g = start + c;
            QVector<Vert> column;
            for (int r = 0; r < rows; ++r)
                column.append(Vert(10 * g + 3 * r, 10 * r + 2 * g, g / double(total - 1), r / double(rows - 1)));
            segment.columns.append(column);
        }
        mesh.segments.append(segment);
        // Steps back by one so that the next segment starts on this one's last column. With {2, 1,
        // 2} the segments cover 0 to 1, 1 and 1 to 2, so the single column lies on both seams.
        start += count - 1;
    }
    return mesh;
}

// Products f[c] * g[r], column by column.
QVector<double> factors(const QVector<double>& f, const QVector<double>& g)
{
    // The rows of one column stay together, the order in which edgeTween walks the points. {0, 1}
    // and {1, 0.5} give 0, 0, 1, 0.5.
    QVector<double> result;
    for (double across : f) {
        for (double down : g)
            result.append(across * down);
    }
    return result;
}

// Names a point in failure messages, so segment 1, column 0, row 2 reads 1/0/2.
QByteArray placeName(int s, int c, int r)
{
    return QByteArray::number(s) + "/" + QByteArray::number(c) + "/" + QByteArray::number(r);
}

}

class TestVertexEdits : public QObject
{
    Q_OBJECT

private slots:
    void seamEcho_data();
    void seamEcho();
    void outOfRange_data();
    void outOfRange();
    void gridTweenWritesGrid();
    void edgeTween_data();
    void edgeTween();
    void selectedRowEnds();
};

void TestVertexEdits::seamEcho_data()
{
    QTest::addColumn<QVector<int> >("columnCounts");
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("texture");
    QTest::addColumn<QVector<int> >("changed"); // segment, column pairs, all at row 0

    const QVector<int> chain{2, 3};
    // Column 1 of segment 0 and column 0 of segment 1 are the same seam, so this row and the next
    // expect the same two places whichever side is edited.
    QTest::newRow("last column of segment 0") << chain << 0 << 1 << false << QVector<int>{0, 1, 1, 0};
    QTest::newRow("column 0 of segment 1") << chain << 1 << 0 << false << QVector<int>{0, 1, 1, 0};
    QTest::newRow("texture at the seam") << chain << 1 << 0 << true << QVector<int>{0, 1, 1, 0};
    // The outer ends of the chain have no neighbour and the chain does not wrap around, so only
    // the edited point may change.
    QTest::newRow("last of the chain") << chain << 1 << 2 << false << QVector<int>{1, 2};
    QTest::newRow("first of the chain") << chain << 0 << 0 << true << QVector<int>{0, 0};
    QTest::newRow("middle column") << chain << 1 << 1 << false << QVector<int>{1, 1};
    // A single-column segment is both ends of itself and passes the echo on.
    const QVector<int> thin{2, 1, 2};
    QTest::newRow("through a single column") << thin << 0 << 1 << false << QVector<int>{0, 1, 1, 0, 2, 0};
    QTest::newRow("back through a single column") << thin << 2 << 0 << true << QVector<int>{0, 1, 1, 0, 2, 0};
}

void TestVertexEdits::seamEcho()
{
    QFETCH(QVector<int>, columnCounts);
    QFETCH(int, segment);
    QFETCH(int, column);
    QFETCH(bool, texture);
    QFETCH(QVector<int>, changed);

    SkinInfo mesh = regularMesh(columnCounts, 2);
    const SkinInfo before = mesh;
    // The values 5 and 7 occur at no point of the regular mesh, where texture coordinates stay
    // within 0 to 1, so a write to a wrong place cannot go unnoticed.
    if (texture)
        mesh.setVertUV(segment, column, 0, 5, 7, false);
    else
        mesh.setVertXY(segment, column, 0, 5, 7, false);

    // Visits the whole mesh, not just the changed places, to catch an echo that goes too far. Both
    // position and texture are compared, since an edit of one must leave the other alone.
    for (int s = 0; s < mesh.segments.size(); ++s) {
        for (int c = 0; c < mesh.segXSize(s); ++c) {
            for (int r = 0; r < 2; ++r) {
                bool written = false;
                for (int i = 0; i < changed.size(); i += 2)
                    written = written || (r == 0 && changed.at(i) == s && changed.at(i + 1) == c);
                const QPointF xy = mesh.vertXY(s, c, r);
                const QPointF uv = mesh.vertUV(s, c, r);
                const QByteArray place = placeName(s, c, r);
                QVERIFY2(xy == (written && !texture ? QPointF(5, 7) : before.vertXY(s, c, r)), place);
                QVERIFY2(uv == (written && texture ? QPointF(5, 7) : before.vertUV(s, c, r)), place);
            }
        }
    }
}

void TestVertexEdits::outOfRange_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("tween");

    // The mesh has two segments of three columns and three rows, so the valid indices are 0 to 1,
    // 0 to 2 and 0 to 2. The rows named beyond use the first index past the end, such as segment
    // 2.
    QTest::newRow("segment -1") << -1 << 0 << 0 << true;
    QTest::newRow("column -1") << 0 << -1 << 0 << true;
    QTest::newRow("row -1") << 0 << 0 << -1 << false;
    QTest::newRow("segment beyond") << 2 << 0 << 0 << true;
    QTest::newRow("column beyond") << 0 << 3 << 0 << true;
    QTest::newRow("row beyond") << 1 << 0 << 3 << false;
    QTest::newRow("far beyond") << 1000 << 1000 << 1000 << true;
}

void TestVertexEdits::outOfRange()
{
    QFETCH(int, segment);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, tween);

    SkinInfo mesh = regularMesh({3, 3}, 3);
    const SkinInfo before = mesh;
    mesh.setVertXY(segment, column, row, QPointF(-50, 50), tween);
    mesh.setVertUV(segment, column, row, QPointF(-5, 5), tween);
    // The tween flag of the data row goes to the two setters only; this call tweens in every case.
    mesh.VertTweenToEdges(segment, column, row, Vert(1, 2, 3, 4), true, false);
    // Comes before the loop because the loop uses the edited mesh's segment count to index the
    // copy.
    QCOMPARE(mesh.segments.size(), before.segments.size());
    for (int s = 0; s < mesh.segments.size(); ++s)
        QVERIFY(mesh.segments.at(s).columns == before.segments.at(s).columns);
}

void TestVertexEdits::gridTweenWritesGrid()
{
    SkinInfo mesh = regularMesh({3, 2}, 3);
    const SkinInfo before = mesh;

    SkinInfo::VertGrid grid = mesh.as3dVector();
    SkinInfo::SelectionGrid selected = mesh.as3dFalseVector();
    QCOMPARE(grid.size(), 2);
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(0).size(), 3);
    QCOMPARE(selected.at(1).size(), 2);
    // The grid carries both copies of the seam column, as the mesh does: last column of segment 0
    // and column 0 of segment 1.
    QVERIFY(grid.at(1).at(0) == grid.at(0).at(2));
    for (const QVector<QVector<bool> >& segment : selected) {
        for (const QVector<bool>& column : segment)
            QCOMPARE(column, QVector<bool>(3, false));
    }

    // The grid as it is: nothing moves.
    mesh.VertTweenToEdges(grid, selected, true);
    for (int s = 0; s < 2; ++s)
        QVERIFY(mesh.segments.at(s).columns == before.segments.at(s).columns);

    // Without selected points, or without tweening, the grid is taken as it is.
    grid[0][1][1] = Vert(100, 100, 9, 9);
    // The seam point is changed in both copies, here and on the next line, so the grid keeps its
    // seam closed.
    grid[0][2][0] = Vert(-1, -1, -1, -1);
    grid[1][0][0] = Vert(-1, -1, -1, -1);
    mesh.VertTweenToEdges(grid, selected, true);
    for (int s = 0; s < 2; ++s)
        QVERIFY(mesh.segments.at(s).columns == grid.at(s));

    // Starts again from the untouched mesh, while the grid keeps the edits made above. Otherwise
    // the mesh would already match most of the grid before the call.
    mesh = before;
    // Now a selected point exists but tweening is off, so that flag alone must keep the grid's
    // values from being spread.
    selected[0][1][1] = true;
    grid[0][0][0] = Vert(7, 7, 7, 7);
    mesh.VertTweenToEdges(grid, selected, false);
    for (int s = 0; s < 2; ++s)
        QVERIFY(mesh.segments.at(s).columns == grid.at(s));
}

void TestVertexEdits::edgeTween_data()
{
    QTest::addColumn<QVector<int> >("columnCounts");
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QVector<double> >("shares"); // of the move, per point, segment by segment

    const QVector<int> single{4};
    const QVector<double> none{0, 0, 0, 0};
    // Shares along one axis for a move at index 1 of 4. The far border at index 3 is two steps
    // away and stays, so index 2 gets half; index 0 is a border and stays too.
    const QVector<double> inner{0, 1, 0.5, 0};
    // A moved border point has three steps to the opposite border, so the share drops by a third
    // at each step. The next list is its mirror image.
    const QVector<double> fromStart{1, 2 / 3.0, 1 / 3.0, 0};
    const QVector<double> fromEnd{0, 1 / 3.0, 2 / 3.0, 1};

    // Neighbours move by d / 2, the diagonal one by d / 4, nothing else.
    QTest::newRow("inner point") << single << 0 << 1 << 1 << "position" << factors(inner, inner);
    QTest::newRow("inner point, texture") << single << 0 << 1 << 1 << "texture" << factors(inner, inner);
    QTest::newRow("inner point, direct") << single << 0 << 1 << 1 << "direct" << factors(inner, inner);
    // The mirror case: from index 2 the border two steps away is index 0, so index 1 gets the
    // half.
    QTest::newRow("other inner point") << single << 0 << 2 << 2 << "position"
                                       << factors({0, 0.5, 1, 0}, {0, 0.5, 1, 0});
    // The row and column bend toward the opposite borders; the other corners stay.
    QTest::newRow("corner") << single << 0 << 0 << 0 << "position" << factors(fromStart, fromStart);
    QTest::newRow("far corner, texture") << single << 0 << 3 << 3 << "texture" << factors(fromEnd, fromEnd);
    // Each axis has its own falloff. The point at column 2, row 1 gets 0.5 * 2/3, a third of the
    // move.
    QTest::newRow("border point") << single << 0 << 1 << 0 << "position" << factors(inner, fromStart);
    // Both copies of a seam point move; each segment bends toward its own far border.
    QTest::newRow("seam point") << QVector<int>{4, 4} << 0 << 3 << 1 << "position"
                                << factors(fromEnd, inner) + factors(fromStart, inner);
    QTest::newRow("seam point from the later segment")
        << QVector<int>{4, 4} << 1 << 0 << 1 << "texture" << factors(fromEnd, inner) + factors(fromStart, inner);
    // Column 1 of the middle segment is no seam, so nothing is passed on and both outer segments
    // get zero shares.
    QTest::newRow("other segments stay") << QVector<int>{4, 4, 4} << 1 << 1 << 1 << "position"
                                         << factors(none, none) + factors(inner, inner) + factors(none, none);
}

void TestVertexEdits::edgeTween()
{
    QFETCH(QVector<int>, columnCounts);
    QFETCH(int, segment);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, edit);
    QFETCH(QVector<double>, shares);

    SkinInfo mesh = regularMesh(columnCounts, 4);
    const SkinInfo before = mesh;
    const bool texture = edit == "texture";
    // With the position move (6, -4) and an inner point, a neighbour at share 0.5 moves by (3, -2)
    // and the diagonal one at 0.25 by (1.5, -1).
    const QPointF move = texture ? QPointF(0.25, -0.125) : QPointF(6, -4);
    if (edit == "position") {
        mesh.setVertXY(segment, column, row, before.vertXY(segment, column, row) + move, true);
    } else if (texture) {
        mesh.setVertUV(segment, column, row, before.vertUV(segment, column, row) + move, true);
    } else {
        // The direct edit passes a whole Vert, so it is copied from the mesh and only its position
        // changed; the texture coordinates are expected to stay as they were.
        Vert moved = *mesh.vert(segment, column, row);
        moved.setXY(moved.pos() + move);
        mesh.VertTweenToEdges(segment, column, row, moved, true, false);
    }

    // Runs through shares in step with the three loops and is never reset between segments.
    int i = 0;
    for (int s = 0; s < mesh.segments.size(); ++s) {
        for (int c = 0; c < mesh.segXSize(s); ++c) {
            for (int r = 0; r < 4; ++r, ++i) {
                const Vert& old = before.segments.at(s).columns.at(c).at(r);
                const Vert& now = mesh.segments.at(s).columns.at(c).at(r);
                const QPointF moved = shares.at(i) * move;
                const Vert expected = texture ? Vert(old.pos(), old.uv() + moved) : Vert(old.pos() + moved, old.uv());
                // Thirds are not exact in binary, so the comparison allows a small error, tighter
                // for texture coordinates because they are at most about 1 while positions reach
                // tens.
                const bool close = qAbs(now.x - expected.x) < 1e-9 && qAbs(now.y - expected.y) < 1e-9
                    && qAbs(now.u - expected.u) < 1e-12 && qAbs(now.v - expected.v) < 1e-12;
                QVERIFY2(close, placeName(s, c, r) + ": " + describe(now) + " expected " + describe(expected));
            }
        }
    }
    // Catches a list of shares longer than the mesh has points, which the loop alone would not
    // notice.
    QCOMPARE(i, shares.size());
    checkSeams(mesh);
}

void TestVertexEdits::selectedRowEnds()
{
    // Both ends of a row selected: the points between keep the grid's values.
    SkinInfo mesh = regularMesh({4}, 4);
    SkinInfo::VertGrid grid = mesh.as3dVector();
    SkinInfo::SelectionGrid selected = mesh.as3dFalseVector();
    selected[0][0][1] = true;
    selected[0][3][1] = true;
    grid[0][0][1].setXY(grid[0][0][1].pos() + QPointF(5, 5));
    grid[0][3][1].setXY(grid[0][3][1].pos() + QPointF(5, 5));
    // Far from anything a tween between the ends would give. The ends move to (8, 15) and (38,
    // 21), so an interpolated column 1 would be at (18, 17) and not at (100, 200).
    grid[0][1][1] = Vert(100, 200, 0.5, 0.5);
    grid[0][2][1] = Vert(300, 400, 0.5, 0.5);

    mesh.VertTweenToEdges(grid, selected, true);
    QVERIFY(*mesh.vert(0, 0, 1) == grid[0][0][1]);
    QVERIFY(*mesh.vert(0, 3, 1) == grid[0][3][1]);
    QVERIFY(*mesh.vert(0, 1, 1) == grid[0][1][1]);
    QVERIFY(*mesh.vert(0, 2, 1) == grid[0][2][1]);
}

QTEST_MAIN(TestVertexEdits)
#include "tst_vertexedits.moc"
