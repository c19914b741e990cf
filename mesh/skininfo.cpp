/*
 * Keeps a skin mesh as a chain of segments, and reads, edits, tweens and saves its points.
 * Neighbouring segments both store the column they share, so setVertValues echoes an edit to the
 * twin, the writers leave out column 0 of later segments, and MeshAppender puts it back on
 * reading. An edit with tweening goes from storeVert to VertTweenToEdges, which lets EdgeTween
 * work on copied grids and then stores the result through the plain setters with tweening off. The
 * XML and JSON writers share the vertex getters, which give zeros for points that a ragged column
 * lacks.
 */
#include "mesh/skininfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "document/jsonwriter.h"
#include "document/xmlchildren.h"

SkinInfo::SkinInfo() {}

SkinInfo::SkinInfo(const SkinInfo& a, const SkinInfo& b, double t)
{
    // The result is as long as the shorter chain: 3 and 5 segments give 3. When both meshes have
    // the same grid sizes, twins that are equal in a and in b blend to equal twins, so no echo is
    // needed.
    const int count = std::min(a.segments.size(), b.segments.size());
    segments.reserve(count);
    for (int s = 0; s < count; ++s)
        segments.append(Segment(a.segments.at(s), b.segments.at(s), t));
}

SkinInfo::SkinInfo(const QPolygonF& corners, int columns, int rows)
{
    // Bad arguments leave a mesh without segments. The limit of 2 also keeps the divisions by
    // columns - 1 and rows - 1 away from zero.
    if (corners.size() < 4 || columns < 2 || rows < 2)
        return;
    // The corners are taken in the order top left, top right, bottom right, bottom left, and the
    // texture is stretched once over the whole patch. Another order would twist the grid or turn
    // the texture.
    const Vert topLeft(corners.at(0), QPointF(0.0, 0.0));
    const Vert topRight(corners.at(1), QPointF(1.0, 0.0));
    const Vert bottomRight(corners.at(2), QPointF(1.0, 1.0));
    const Vert bottomLeft(corners.at(3), QPointF(0.0, 1.0));
    Segment segment;
    segment.columns.reserve(columns);
    for (int i = 0; i < columns; ++i) {
        const double s = i / double(columns - 1);
        const Vert top(topLeft, topRight, s);
        const Vert bottom(bottomLeft, bottomRight, s);
        QVector<Vert> column;
        column.reserve(rows);
        for (int r = 0; r < rows; ++r)
            column.append(Vert(top, bottom, r / double(rows - 1)));
        segment.columns.append(column);
    }
    segments.append(segment);
}

int SkinInfo::segmentIndex(int segment) const
{
    // For an empty mesh this gives 0 - 1 = -1, which is also the answer for a segment that does
    // not exist, so callers need a single check.
    if (segment == -1)
        return segments.size() - 1;
    if (segment < 0 || segment >= segments.size())
        return -1;
    return segment;
}

int SkinInfo::segXSize(int segment) const
{
    // Accepts -1 for the last segment, unlike segYSize, where a negative index gives 0.
    const int s = segmentIndex(segment);
    return s < 0 ? 0 : segments.at(s).columns.size();
}

int SkinInfo::segYSize(int segment) const
{
    // The row count is that of column 0. In a ragged segment other columns may be longer or
    // shorter, so it is no bound for indexing them.
    if (segment < 0 || segment >= segments.size() || segments.at(segment).columns.isEmpty())
        return 0;
    return segments.at(segment).columns.first().size();
}

const Vert* SkinInfo::constVert(int segment, int column, int row) const
{
    const int s = segmentIndex(segment);
    if (s < 0 || column < -1 || row < -1)
        return nullptr;
    const QVector<QVector<Vert> >& grid = segments.at(s).columns;
    // In a segment without columns -1 stays -1 here, and the range check below catches it.
    if (column == -1)
        column = grid.size() - 1;
    if (column < 0 || column >= grid.size())
        return nullptr;
    // If column 0 has 4 points, -1 becomes row 3. A column with just 3 points then gives null, not
    // its own last point.
    if (row == -1)
        row = segYSize(s) - 1;
    // Rows count from column 0, but a ragged column may be shorter.
    const QVector<Vert>& points = grid.at(column);
    if (row < 0 || row >= points.size())
        return nullptr;
    return &points.at(row);
}

Vert* SkinInfo::vert(int segment, int column, int row)
{
    // constVert does the range checks, so the -1 indexes can be resolved again below without
    // repeating them. Writing through the returned pointer changes this one point: its seam twin
    // is not updated, as it would be by setVertXY or setVertUV.
    if (!constVert(segment, column, row))
        return nullptr;
    const int s = segmentIndex(segment);
    QVector<QVector<Vert> >& grid = segments[s].columns;
    if (column == -1)
        column = grid.size() - 1;
    if (row == -1)
        row = segYSize(s) - 1;
    return &grid[column][row];
}

QVector<Vert>* SkinInfo::vertColumn(int segment, int column)
{
    // Here each negative segment index means the last segment, while segmentIndex takes just -1
    // that way. The empty check must come first, or the index would become -1.
    if (segments.isEmpty() || segment >= segments.size())
        return nullptr;
    if (segment < 0)
        segment = segments.size() - 1;
    return segments[segment].vertColumn(column);
}

namespace {

// A point the mesh does not have reads as all zero.
const Vert& orZero(const Vert* point)
{
    // A static object, so the reference handed out is still valid after the call returns.
    static const Vert zero;
    return point ? *point : zero;
}

}

double SkinInfo::vertX(int segment, int column, int row) const
{
    return orZero(constVert(segment, column, row)).x;
}

double SkinInfo::vertY(int segment, int column, int row) const
{
    return orZero(constVert(segment, column, row)).y;
}

double SkinInfo::vertU(int segment, int column, int row) const
{
    return orZero(constVert(segment, column, row)).u;
}

double SkinInfo::vertV(int segment, int column, int row) const
{
    return orZero(constVert(segment, column, row)).v;
}

QPointF SkinInfo::vertXY(int segment, int column, int row) const
{
    return orZero(constVert(segment, column, row)).pos();
}

QPointF SkinInfo::vertUV(int segment, int column, int row) const
{
    return orZero(constVert(segment, column, row)).uv();
}

void SkinInfo::appendSegment()
{
    // The copied column is both the seam twin and the far end, so the new segment starts with no
    // width. It takes shape once its last column is moved; its column 0 has to stay equal to the
    // segment before.
    if (segments.isEmpty() || segments.first().columns.isEmpty())
        return;
    // A ragged chain may end in a segment without points: nothing to copy then.
    const QVector<QVector<Vert> >& lastColumns = segments.last().columns;
    if (lastColumns.isEmpty() || lastColumns.last().isEmpty())
        return;
    Segment segment;
    segment.columns.append(lastColumns.last());
    segment.columns.append(lastColumns.last());
    segments.append(segment);
}

void SkinInfo::moveSkinInfo(QPointF offset)
{
    // Both twins of a seam are visited in their own segments and move by the same offset, so the
    // points are written directly. Going through the echoing setters would move a seam twice.
    for (Segment& segment : segments) {
        for (QVector<Vert>& column : segment.columns) {
            for (Vert& point : column) {
                point.x += offset.x();
                point.y += offset.y();
            }
        }
    }
}

void SkinInfo::setSegXSize(int segment, int columns)
{
    if (segment < 0 || segment >= segments.size())
        return;
    // Passing the present row count makes resize keep the end columns, so the seams to both
    // neighbours hold. A segment without points has a row count of 0, which resize ignores.
    segments[segment].resize(columns, segYSize(segment));
}

void SkinInfo::setSegYSize(int rows)
{
    // The row count is changed for the whole chain at once, since seam twins must have equally
    // many points. Each side rebuilds its seam from the same corners.
    for (int s = 0; s < segments.size(); ++s)
        segments[s].resize(segXSize(s), rows);
}

bool SkinInfo::storeVert(int segment, int column, int row, double a, double b, bool texture, bool tweenToEdges)
{
    // Indexes are taken literally here: -1 does not mean the last one, as it does in the getters.
    if (segment < 0 || segment >= segments.size())
        return false;
    const QVector<QVector<Vert> >& grid = segments.at(segment).columns;
    if (column < 0 || column >= grid.size() || row < 0 || row >= grid.at(column).size())
        return false;
    // The tween needs a full vertex, so the pair that is not being edited is filled from the
    // present point. It runs before the plain store because it compares the wanted value with the
    // old one still in the mesh.
    if (tweenToEdges) {
        Vert moved = grid.at(column).at(row);
        if (texture)
            moved.setUV(a, b);
        else
            moved.setXY(a, b);
        VertTweenToEdges(segment, column, row, moved, !texture, texture);
    }
    // Looked up anew, since the tween may have written to the mesh. The store comes last so that
    // the edited pair ends up as exactly a and b, whatever the tween worked out for this point.
    Vert& point = segments[segment].columns[column][row];
    if (texture)
        point.setUV(a, b);
    else
        point.setXY(a, b);
    return true;
}

void SkinInfo::setVertValues(int segment, int column, int row, double a, double b, bool texture, bool skipPrevious,
                             bool skipNext, bool tweenToEdges)
{
    // If the point itself does not exist, nothing is echoed either.
    if (!storeVert(segment, column, row, a, b, texture, tweenToEdges))
        return;
    // Echo to the seam twins. A segment with a single column passes the echo
    // on, so walk in a loop rather than recursing once per segment.
    if (!skipNext) {
        int s = segment;
        int c = column;
        // Say segment 0 has 3 columns, segment 1 has one and segment 2 has 3. An edit to column 2
        // of segment 0 goes to column 0 of segment 1, which is also its last, and so on to column
        // 0 of segment 2, where the walk ends. A twin without this row also ends it.
        while (s < segments.size() - 1 && c == segXSize(s) - 1) {
            ++s;
            c = 0;
            if (!storeVert(s, c, row, a, b, texture, tweenToEdges))
                break;
        }
    }
    if (!skipPrevious) {
        int s = segment;
        int c = column;
        // The same walk toward the start of the chain. It goes on past a segment just when that
        // segment's last column is also column 0.
        while (s > 0 && c == 0) {
            --s;
            c = segXSize(s) - 1;
            if (!storeVert(s, c, row, a, b, texture, tweenToEdges))
                break;
        }
    }
}

void SkinInfo::setVertXY(int segment, int column, int row, double x, double y, bool skipPrevious, bool skipNext,
                         bool tweenToEdges)
{
    setVertValues(segment, column, row, x, y, false, skipPrevious, skipNext, tweenToEdges);
}

void SkinInfo::setVertXY(int segment, int column, int row, double x, double y, bool tweenToEdges)
{
    // Without skip flags the edit reaches the twins on both sides.
    setVertValues(segment, column, row, x, y, false, false, false, tweenToEdges);
}

void SkinInfo::setVertXY(int segment, int column, int row, QPointF xy, bool tweenToEdges)
{
    setVertValues(segment, column, row, xy.x(), xy.y(), false, false, false, tweenToEdges);
}

void SkinInfo::setVertUV(int segment, int column, int row, double u, double v, bool skipPrevious, bool skipNext,
                         bool tweenToEdges)
{
    setVertValues(segment, column, row, u, v, true, skipPrevious, skipNext, tweenToEdges);
}

void SkinInfo::setVertUV(int segment, int column, int row, double u, double v, bool tweenToEdges)
{
    setVertValues(segment, column, row, u, v, true, false, false, tweenToEdges);
}

void SkinInfo::setVertUV(int segment, int column, int row, QPointF uv, bool tweenToEdges)
{
    setVertValues(segment, column, row, uv.x(), uv.y(), true, false, false, tweenToEdges);
}

SkinInfo::VertGrid SkinInfo::as3dVector() const
{
    // Qt containers share their data until one side writes, so this copy is cheap, and changing
    // the grid later leaves the mesh as it was.
    VertGrid grid;
    grid.reserve(segments.size());
    for (const Segment& segment : segments)
        grid.append(segment.columns);
    return grid;
}

SkinInfo::SelectionGrid SkinInfo::as3dFalseVector() const
{
    SelectionGrid grid;
    grid.reserve(segments.size());
    // Each column gets the row count of column 0, so in a ragged segment these sizes can differ
    // from those of as3dVector. Code that uses both grids has to check its indexes in each, as
    // setIfInside and EdgeTween do.
    for (int s = 0; s < segments.size(); ++s)
        grid.append(QVector<QVector<bool> >(segXSize(s), QVector<bool>(segYSize(s), false)));
    return grid;
}

namespace {

// Sets grid[s][c][r] when that entry exists.
template <typename T>
bool setIfInside(QVector<QVector<QVector<T> > >& grid, int s, int c, int r, const T& value)
{
    if (s < 0 || s >= grid.size() || c < 0 || c >= grid.at(s).size() || r < 0 || r >= grid.at(s).at(c).size())
        return false;
    grid[s][c][r] = value;
    return true;
}

Vert difference(const Vert& a, const Vert& b)
{
    return Vert(a.x - b.x, a.y - b.y, a.u - b.u, a.v - b.v);
}

Vert sum(const Vert& a, const Vert& b)
{
    return Vert(a.x + b.x, a.y + b.y, a.u + b.u, a.v + b.v);
}

// The edge tween of one rectangular segment: M the old values from the mesh,
// G the wanted ones, S the points whose value is fixed.
class EdgeTween
{
public:
    EdgeTween(const Segment& segment, QVector<QVector<Vert> >& grid, const QVector<QVector<bool> >& selection)
        : X(segment.columns.size()), Y(segment.columns.first().size()), count(X * Y), M(count), G(count),
          offsets(count), S(count), rowExtents(Y), columnExtents(X), rowBrackets(count), columnBrackets(count)
    {
        // Needs a segment and grid that passed isTweenable, because each column is read up to the
        // row count of column 0. The selection may be smaller or empty; what it lacks counts as
        // not selected.
        for (int c = 0; c < X; ++c) {
            const QVector<bool>* selected = c < selection.size() ? &selection.at(c) : nullptr;
            for (int r = 0; r < Y; ++r) {
                M[at(c, r)] = segment.columns.at(c).at(r);
                G[at(c, r)] = grid.at(c).at(r);
                S[at(c, r)] = selected && r < selected->size() && selected->at(r);
            }
        }
    }

    void run()
    {
        // The first round treats the points that share a row or column with a selected one. The
        // offsets come from the old mesh and must be ready before followRowsAndColumns, which adds
        // them to the moved lines.
        findExtents();
        findBrackets();
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r)
                offsets[at(c, r)] = offsetAt(c, r);
        }
        followRowsAndColumns();

        // Points left free: blend them from both directions, the border held.
        std::vector<char> fixed = S;
        // S now also holds the points settled in the first round. The border is held as well, but
        // just in this copy, so border points that were not settled do not count as selected when
        // the extents are taken again.
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                if (c == 0 || c == X - 1 || r == 0 || r == Y - 1)
                    fixed[at(c, r)] = true;
            }
        }
        // Taken again because S has grown: a free point is now bracketed by whole rows and columns
        // that have moved, not just by the first selected points. Its offset has to be measured
        // against these new brackets.
        findExtents();
        findBrackets();
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                if (!fixed[at(c, r)])
                    offsets[at(c, r)] = offsetAt(c, r);
            }
        }
        // A bracket ends on a point in S, on the border or on the point itself, so free points
        // never read one another and the order of the loop does not matter. The row and column
        // results count half each.
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                if (!fixed[at(c, r)])
                    G[at(c, r)] = Vert(rowInterpolation(G, c, r), columnInterpolation(G, c, r), 0.5);
            }
        }
        // Adding the old distance from the interpolation keeps local bumps. Where the bracket ends
        // have not moved, this gives back the old point.
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                if (!fixed[at(c, r)])
                    G[at(c, r)] = sum(G[at(c, r)], offsets[at(c, r)]);
            }
        }
    }

    void writeTo(QVector<QVector<Vert> >& grid) const
    {
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r)
                grid[c][r] = G[at(c, r)];
        }
    }

private:
    // Whether a row (column) holds selected points, and the first and last of them.
    struct Extent
    {
        bool has;
        int first;
        int last;
    };
    // The two columns (rows) a point is interpolated between.
    struct Bracket
    {
        int a;
        int b;
    };

    // Points lie column after column in the flat vectors: with 4 rows, column 2 row 1 is entry 9.
    int at(int c, int r) const { return c * Y + r; }

    static double ratio(int i, const Bracket& bracket)
    {
        // A point that is its own bracket would otherwise divide 0 by 0.
        return bracket.a == bracket.b ? 0.0 : (i - bracket.a) / double(bracket.b - bracket.a);
    }

    void findExtents()
    {
        // A line without selected points gets an extent over its full length. No point lies
        // outside it, so findBrackets leaves each point of that line as its own bracket.
        for (int r = 0; r < Y; ++r)
            rowExtents[r] = {false, 0, X - 1};
        for (int c = 0; c < X; ++c)
            columnExtents[c] = {false, 0, Y - 1};
        // Both loops count upward, so the first hit in a row or column is its smallest index and
        // each later hit can simply replace last.
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                if (!S[at(c, r)])
                    continue;
                Extent& row = rowExtents[r];
                if (!row.has)
                    row = {true, c, c};
                else
                    row.last = c;
                Extent& column = columnExtents[c];
                if (!column.has)
                    column = {true, r, r};
                else
                    column.last = r;
            }
        }
    }

    void findBrackets()
    {
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                const Extent& row = rowExtents[r];
                const Extent& column = columnExtents[c];
                // A point at or between the outermost selected points is its own bracket, and
                // interpolating it gives the point back. Outside them the bracket runs from the
                // border to the nearest selected point: in a row of 5 with column 2 selected,
                // column 1 gets 0 and 2, and column 3 gets 2 and 4.
                Bracket across = {c, c};
                if (c < row.first && (column.has || c > 0))
                    across = {0, row.first};
                else if (c > row.last && (column.has || c < X - 1))
                    across = {row.last, X - 1};
                rowBrackets[at(c, r)] = across;
                Bracket down = {r, r};
                if (r < column.first && (row.has || r > 0))
                    down = {0, column.first};
                else if (r > column.last && (row.has || r < Y - 1))
                    down = {column.last, Y - 1};
                columnBrackets[at(c, r)] = down;
            }
        }
    }

    Vert rowInterpolation(const std::vector<Vert>& p, int c, int r) const
    {
        const Bracket& bracket = rowBrackets[at(c, r)];
        return Vert(p[at(bracket.a, r)], p[at(bracket.b, r)], ratio(c, bracket));
    }

    Vert columnInterpolation(const std::vector<Vert>& p, int c, int r) const
    {
        const Bracket& bracket = columnBrackets[at(c, r)];
        return Vert(p[at(c, bracket.a)], p[at(c, bracket.b)], ratio(r, bracket));
    }

    // How far the old point lies off the interpolation along its selected row or column.
    Vert offsetAt(int c, int r) const
    {
        const bool row = rowExtents[r].has;
        const bool column = columnExtents[c].has;
        // With selected points in both directions, or in neither, the two interpolations are
        // averaged, just as run blends the free points later. The offset must be measured the way
        // it is added back, or points would jump without any edit.
        Vert interpolated;
        if (row && !column)
            interpolated = rowInterpolation(M, c, r);
        else if (column && !row)
            interpolated = columnInterpolation(M, c, r);
        else
            interpolated = Vert(rowInterpolation(M, c, r), columnInterpolation(M, c, r), 0.5);
        return difference(M[at(c, r)], interpolated);
    }

    // Points in a row or column with selected points move with them, or take
    // a share of their movement that falls to nothing at the border.
    void followRowsAndColumns()
    {
        for (int c = 0; c < X; ++c) {
            for (int r = 0; r < Y; ++r) {
                const int i = at(c, r);
                const Extent& row = rowExtents[r];
                const Extent& column = columnExtents[c];
                // Selected points keep their wanted value. Points with no selection in their row
                // or column are left to the second half of run.
                if (S[i] || (!row.has && !column.has))
                    continue;
                // Strictly between two selected points of a row, a point moves along as part of a
                // block. If those two are the ends of the whole row, that rule is off; without a
                // selection in its column the point then keeps the value given in the grid.
                const bool inRow = row.first < c && c < row.last && !(row.first == 0 && row.last == X - 1);
                const bool inColumn =
                    column.first < r && r < column.last && !(column.first == 0 && column.last == Y - 1);
                if (inRow) {
                    // The movement of the first selected point is added to the old place: if that
                    // point went from 0 to 5, a point at 10 goes to 15.
                    G[i] = difference(sum(M[i], G[at(row.first, r)]), M[at(row.first, r)]);
                } else if (inColumn || (row.has && column.has)) {
                    // Where a row and a column with selected points cross, the movement of the
                    // column's first selected point is taken.
                    G[i] = difference(sum(M[i], G[at(c, column.first)]), M[at(c, column.first)]);
                } else if (row.has) {
                    // Outside the selected points the movement fades toward the border. Take old x
                    // values 0, 12 and 20 in columns 0 to 2, with column 2 moved to 26: halfway
                    // between 0 and 26 is 13, and the old offset of 2 makes it 15. An end on the
                    // border that is not selected counts at its old place, which holds the border
                    // still.
                    const Bracket& bracket = rowBrackets[i];
                    Vert a = G[at(bracket.a, r)];
                    Vert b = G[at(bracket.b, r)];
                    if (bracket.a == 0 && !S[at(0, r)])
                        a = M[at(0, r)];
                    if (bracket.b == X - 1 && !S[at(X - 1, r)])
                        b = M[at(X - 1, r)];
                    G[i] = sum(Vert(a, b, ratio(c, bracket)), offsets[i]);
                } else {
                    // The same fading along a column, toward its first or last row.
                    const Bracket& bracket = columnBrackets[i];
                    Vert a = G[at(c, bracket.a)];
                    Vert b = G[at(c, bracket.b)];
                    if (bracket.a == 0 && !S[at(c, 0)])
                        a = M[at(c, 0)];
                    if (bracket.b == Y - 1 && !S[at(c, Y - 1)])
                        b = M[at(c, Y - 1)];
                    G[i] = sum(Vert(a, b, ratio(r, bracket)), offsets[i]);
                }
                // Marks the point as settled for run. The extents were taken before this loop, so
                // the mark does not draw further rows or columns into it.
                S[i] = true;
            }
        }
    }

    // These three must stay ahead of the vectors: members are initialised in the order of
    // declaration, and the vectors take their sizes from them.
    const int X;
    const int Y;
    const int count;
    std::vector<Vert> M;
    std::vector<Vert> G;
    std::vector<Vert> offsets;
    std::vector<char> S;
    std::vector<Extent> rowExtents;
    std::vector<Extent> columnExtents;
    std::vector<Bracket> rowBrackets;
    std::vector<Bracket> columnBrackets;
};

// Whether the segment and its grid entry are full rectangles of one shape,
// the only grids the tween can work on.
bool isTweenable(const Segment& segment, const QVector<QVector<Vert> >& grid)
{
    if (segment.columns.isEmpty() || segment.columns.first().isEmpty() || grid.size() != segment.columns.size())
        return false;
    const int rows = segment.columns.first().size();
    // Each column is compared, since EdgeTween indexes them all with the row count of column 0 and
    // a shorter one would be read past its end.
    for (int c = 0; c < segment.columns.size(); ++c) {
        if (segment.columns.at(c).size() != rows || grid.at(c).size() != rows)
            return false;
    }
    return true;
}

}

void SkinInfo::VertTweenToEdges(int segment, int column, int row, Vert vert, bool positionEdited, bool textureEdited)
{
    Q_UNUSED(positionEdited)
    Q_UNUSED(textureEdited)
    VertGrid grid = as3dVector();
    SelectionGrid selected = as3dFalseVector();
    // The vertex is marked as selected just where it could be stored, so a wrong index selects
    // nothing.
    if (setIfInside(grid, segment, column, row, vert)) {
        setIfInside(selected, segment, column, row, true);
        // On a seam the twin gets the same value and mark, so both segments tween around the moved
        // point. Otherwise the neighbour would keep the old value in its grid, and writing that
        // grid back would echo the old value over the edit.
        if (segment > 0 && column == 0) {
            const int last = grid.at(segment - 1).size() - 1;
            if (setIfInside(grid, segment - 1, last, row, vert))
                setIfInside(selected, segment - 1, last, row, true);
        }
        if (segment < grid.size() - 1 && column == grid.at(segment).size() - 1) {
            if (setIfInside(grid, segment + 1, 0, row, vert))
                setIfInside(selected, segment + 1, 0, row, true);
        }
    }
    VertTweenToEdges(grid, selected, true);
}

void SkinInfo::VertTweenToEdges(VertGrid grid, SelectionGrid selected, bool tween)
{
    if (tween) {
        // Every segment reads the mesh as it was; the mesh changes only below.
        const QVector<QVector<bool> > none;
        for (int s = 0; s < segments.size() && s < grid.size(); ++s) {
            // Ragged segments are not tweened; the values in their grid are stored as they were
            // given.
            if (!isTweenable(segments.at(s), grid.at(s)))
                continue;
            EdgeTween edgeTween(segments.at(s), grid[s], s < selected.size() ? selected.at(s) : none);
            edgeTween.run();
            edgeTween.writeTo(grid[s]);
        }
    }
    // Without tween this is the whole job. Each store is echoed, so on a seam the later segment is
    // written last and its column 0 sets both twins. Points that the mesh does not have are
    // ignored by the setters.
    for (int s = 0; s < grid.size(); ++s) {
        const QVector<QVector<Vert> >& columns = grid.at(s);
        for (int c = 0; c < columns.size(); ++c) {
            const QVector<Vert>& points = columns.at(c);
            for (int r = 0; r < points.size(); ++r) {
                // The last argument has to be false: with tweening on, the setter would come back
                // to this method through storeVert without end.
                setVertXY(s, c, r, points.at(r).pos(), false);
                setVertUV(s, c, r, points.at(r).uv(), false);
            }
        }
    }
}

namespace {

QString vertText(double value)
{
    // Six significant digits, so 1234.5678 is written as 1234.57. Infinite and undefined values
    // become 0, which keeps the file readable as numbers.
    return QString::number(std::isfinite(value) ? value : 0.0, 'g', 6);
}

QVariant vertNumber(double value)
{
    // JSON has no notation for infinite or undefined numbers, so they are replaced by 0 here too.
    return QVariant(std::isfinite(value) ? value : 0.0);
}

// A vertex value from a file; text or values that are no finite number give 0.
double vertValue(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// Appends read segments, columns and vertices to a mesh and refuses, as a
// whole, a mesh read beyond the bounds: the segments read are taken out again.
class MeshAppender
{
public:
    // Segments already in the mesh count neither toward the limits nor among those taken out on a
    // refusal. The calls must come in the order startSegment, startColumn, addVert: a vertex added
    // straight after startSegment would land in the copied seam column.
    explicit MeshAppender(QVector<Segment>& segments) : segments(segments), firstRead(segments.size()) {}

    // With the seam: a copy of the last column of the segment before.
    void startSegment()
    {
        if (refused)
            return;
        if (segments.size() - firstRead >= SkinInfo::MAX_READ_SEGMENTS) {
            refuse();
            return;
        }
        Segment segment;
        // The first segment read takes its seam from the last one already in the mesh, if there is
        // one. The copied points count toward the vertex limit. spend may refuse and shrink
        // segments, which ends the life of seam, so a failure has to return at once.
        if (!segments.isEmpty() && !segments.last().columns.isEmpty()) {
            const QVector<Vert>& seam = segments.last().columns.last();
            if (!spend(seam.size()))
                return;
            segment.columns.append(seam);
        }
        segments.append(segment);
    }

    void startColumn()
    {
        if (refused || segments.size() == firstRead)
            return;
        QVector<QVector<Vert> >& columns = segments.last().columns;
        // The copied seam column is included in this count.
        if (columns.size() >= SkinInfo::MAX_READ_COLUMNS) {
            refuse();
            return;
        }
        columns.append(QVector<Vert>());
    }

    void addVert(const Vert& vert)
    {
        // Without a segment started in this read nothing is added, so segments that were there
        // before stay untouched.
        if (refused || segments.size() == firstRead || segments.last().columns.isEmpty())
            return;
        QVector<Vert>& column = segments.last().columns.last();
        if (column.size() >= SkinInfo::MAX_READ_ROWS) {
            refuse();
            return;
        }
        // Spending comes first: if it refuses, column belongs to a segment that has just been
        // removed and must not be used.
        if (spend(1))
            column.append(vert);
    }

    bool isRefused() const { return refused; }

private:
    bool spend(int verts)
    {
        // Comparing with what is left, not with the sum, keeps a large count from overflowing the
        // int.
        if (verts > SkinInfo::MAX_READ_VERTS - spent) {
            refuse();
            return false;
        }
        spent += verts;
        return true;
    }

    void refuse()
    {
        // The refusal is final. Later calls do nothing, so a reader may go on to the end of its
        // input without checking.
        refused = true;
        segments.resize(firstRead);
    }

    QVector<Segment>& segments;
    const int firstRead;
    int spent = 0;
    bool refused = false;
};

Vert vertFromAttributes(const QXmlStreamAttributes& attributes)
{
    // Attributes that are missing or empty leave their value at 0.
    Vert vert(0.0, 0.0, 0.0, 0.0);
    const QStringRef x = attributes.value(QLatin1String("x"));
    const QStringRef y = attributes.value(QLatin1String("y"));
    const QStringRef u = attributes.value(QLatin1String("u"));
    const QStringRef v = attributes.value(QLatin1String("v"));
    if (!x.isEmpty())
        vert.setX(vertValue(x.toString()));
    if (!y.isEmpty())
        vert.setY(vertValue(y.toString()));
    if (!u.isEmpty())
        vert.setU(vertValue(u.toString()));
    if (!v.isEmpty())
        vert.setV(vertValue(v.toString()));
    return vert;
}

Vert vertFromMap(const QMap<QString, QVariant>& fields)
{
    Vert vert(0.0, 0.0, 0.0, 0.0);
    if (fields.contains(QStringLiteral("x")))
        vert.setX(vertValue(fields.value(QStringLiteral("x"))));
    if (fields.contains(QStringLiteral("y")))
        vert.setY(vertValue(fields.value(QStringLiteral("y"))));
    if (fields.contains(QStringLiteral("u")))
        vert.setU(vertValue(fields.value(QStringLiteral("u"))));
    if (fields.contains(QStringLiteral("v")))
        vert.setV(vertValue(fields.value(QStringLiteral("v"))));
    return vert;
}

// From an "x" start element to the token after its end element.
void readColumn(QXmlStreamReader* reader, MeshAppender& mesh)
{
    mesh.startColumn();
    readChildElements(reader, [&](const QStringRef& name) {
        // The attributes belong to the start element the reader stands on, so they are taken
        // before it moves on.
        if (name == QLatin1String("y"))
            mesh.addVert(vertFromAttributes(reader->attributes()));
        return XmlChild::Enter;
    });
}

// From an "s" start element to the token after its end element.
void readSegment(QXmlStreamReader* reader, MeshAppender& mesh)
{
    mesh.startSegment();
    readChildElements(reader, [&](const QStringRef& name) {
        // Other elements are entered, so an "x" nested deeper is found too. For an "x" itself
        // readColumn has already gone past the end, and Read says so.
        if (name != QLatin1String("x"))
            return XmlChild::Enter;
        readColumn(reader, mesh);
        return XmlChild::Read;
    });
}

}

void SkinInfo::writeInfo(QXmlStreamWriter* writer, int wrap) const
{
    if (!writer)
        return;
    if (wrap)
        writer->writeStartElement(QStringLiteral("skin"));
    for (int s = 0; s < segments.size(); ++s) {
        writer->writeStartElement(QStringLiteral("s"));
        // Each column is written with the row count of column 0: shorter columns are filled up
        // with zeros, and longer ones lose their extra points.
        const int rows = segYSize(s);
        // Later segments start at column 1, because column 0 repeats the seam and reading restores
        // it. A second segment with 3 columns is written with 2; writing all 3 would give it 4
        // when read back.
        for (int c = s == 0 ? 0 : 1; c < segXSize(s); ++c) {
            writer->writeStartElement(QStringLiteral("x"));
            for (int r = 0; r < rows; ++r) {
                writer->writeStartElement(QStringLiteral("y"));
                writer->writeAttribute(QStringLiteral("x"), vertText(vertX(s, c, r)));
                writer->writeAttribute(QStringLiteral("y"), vertText(vertY(s, c, r)));
                writer->writeAttribute(QStringLiteral("u"), vertText(vertU(s, c, r)));
                writer->writeAttribute(QStringLiteral("v"), vertText(vertV(s, c, r)));
                writer->writeEndElement();
            }
            writer->writeEndElement();
        }
        writer->writeEndElement();
    }
    if (wrap)
        writer->writeEndElement();
}

void SkinInfo::appendXml(QByteArray& out, const QByteArray& indent, const QByteArray& step) const
{
    // An element without children is closed in its start tag, as the writer closes it.
    out.append(indent);
    out.append("<skin");
    if (segments.isEmpty()) {
        out.append("/>");
        return;
    }
    out.append('>');
    const QByteArray segmentIndent = indent + step;
    const QByteArray columnIndent = segmentIndent + step;
    const QByteArray vertIndent = columnIndent + step;
    for (int s = 0; s < segments.size(); ++s) {
        out.append(segmentIndent);
        const int first = s == 0 ? 0 : 1;
        // True for an empty segment and for a later one that has nothing but its seam column.
        if (first >= segXSize(s)) {
            out.append("<s/>");
            continue;
        }
        out.append("<s>");
        const int rows = segYSize(s);
        for (int c = first; c < segXSize(s); ++c) {
            out.append(columnIndent);
            if (rows <= 0) {
                out.append("<x/>");
                continue;
            }
            out.append("<x>");
            for (int r = 0; r < rows; ++r) {
                out.append(vertIndent);
                out.append("<y x=\"");
                // Number text is plain ASCII without characters that XML would need escaped, so it
                // can go straight between the quotes.
                out.append(vertText(vertX(s, c, r)).toLatin1());
                out.append("\" y=\"");
                out.append(vertText(vertY(s, c, r)).toLatin1());
                out.append("\" u=\"");
                out.append(vertText(vertU(s, c, r)).toLatin1());
                out.append("\" v=\"");
                out.append(vertText(vertV(s, c, r)).toLatin1());
                out.append("\"/>");
            }
            out.append(columnIndent);
            out.append("</x>");
        }
        out.append(segmentIndent);
        out.append("</s>");
    }
    out.append(indent);
    out.append("</skin>");
}

QMap<QString, QVariant> SkinInfo::toJson() const
{
    QList<QVariant> segmentList;
    for (int s = 0; s < segments.size(); ++s) {
        const int rows = segYSize(s);
        QList<QVariant> columnList;
        // Skips the seam column, which readSkinFromJson copies from the segment before.
        for (int c = s == 0 ? 0 : 1; c < segXSize(s); ++c) {
            QList<QVariant> column;
            for (int r = 0; r < rows; ++r) {
                QMap<QString, QVariant> vert;
                vert.insert(QStringLiteral("x"), vertNumber(vertX(s, c, r)));
                vert.insert(QStringLiteral("y"), vertNumber(vertY(s, c, r)));
                vert.insert(QStringLiteral("u"), vertNumber(vertU(s, c, r)));
                vert.insert(QStringLiteral("v"), vertNumber(vertV(s, c, r)));
                column.append(vert);
            }
            // The explicit QVariant keeps the column together as one entry. Appending the list
            // itself would pick the QList overload that adds its elements one by one.
            columnList.append(QVariant(column));
        }
        QMap<QString, QVariant> segment;
        segment.insert(QStringLiteral("xy"), columnList);
        segmentList.append(segment);
    }
    QMap<QString, QVariant> skin;
    skin.insert(QStringLiteral("s"), segmentList);
    return skin;
}

void SkinInfo::appendJson(JsonWriter& out, int level) const
{
    // text is the writer's own buffer, so direct appends and calls on out mix in the order they
    // are made.
    QByteArray& text = out.out();
    const bool pretty = out.pretty();
    const auto indent = [pretty](int at) -> QByteArray { return pretty ? '\n' + QByteArray(at, '\t') : QByteArray(); };
    // A map of one list member at level, its entries one level further in.
    const auto open = [&](int at, const char* key) {
        text.append('{');
        out.newLine(at + 1);
        text.append(key);
        out.writeColon();
        text.append('[');
    };
    // any tells whether the list has entries. An empty one is closed with no line break between
    // its brackets.
    const auto close = [&](int at, bool any) {
        if (any)
            out.newLine(at + 1);
        text.append(']');
        out.newLine(at);
        text.append('}');
    };
    // A vertex's map is put down whole: its layout is the same for every vertex.
    const QByteArray vertStart = indent(level + 5) + '{';
    const QByteArray vertEnd = indent(level + 5) + '}';
    // Levels grow by two for each list inside a map: segments sit at level + 2, columns at level +
    // 4, vertices at level + 5 as the columns are bare lists, and their members at level + 6.
    const QByteArray memberStart = indent(level + 6);
    // An upper bound for one vertex: a comma, the braces with their indents, and four members with
    // an indent, 6 bytes for comma, quotes, name, colon and space, and 32 for the number. Compact
    // output gives 1 + 1 + 1 + 4 * 38 = 155. A number text longer than 32 bytes would break this
    // bound.
    const int vertBytes = 1 + vertStart.size() + vertEnd.size() + 4 * (memberStart.size() + 6 + 32);
    const auto copy = [](char* p, const QByteArray& bytes) {
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        return p + bytes.size();
    };
    open(level, "\"s\"");
    for (int s = 0; s < segments.size(); ++s) {
        if (s > 0)
            text.append(',');
        out.newLine(level + 2);
        open(level + 2, "\"xy\"");
        const int first = s == 0 ? 0 : 1;
        const int rows = segYSize(s);
        for (int c = first; c < segXSize(s); ++c) {
            if (c > first)
                text.append(',');
            out.newLine(level + 4);
            text.append('[');
            for (int r = 0; r < rows; ++r) {
                const int at = text.size();
                // Room for the largest vertex is made first and the pointer taken after that,
                // since resizing may move the buffer. Nothing else may change text until the
                // vertex is done.
                text.resize(at + vertBytes);
                char* p = text.data() + at;
                if (r > 0)
                    *p++ = ',';
                p = copy(p, vertStart);
                // u, v, x, y is the sorted key order of the QMap that toJson builds, so both list
                // the members alike.
                const double values[4] = {vertU(s, c, r), vertV(s, c, r), vertX(s, c, r), vertY(s, c, r)};
                const char names[4] = {'u', 'v', 'x', 'y'};
                for (int i = 0; i < 4; ++i) {
                    if (i > 0)
                        *p++ = ',';
                    p = copy(p, memberStart);
                    *p++ = '"';
                    *p++ = names[i];
                    *p++ = '"';
                    *p++ = ':';
                    if (pretty)
                        *p++ = ' ';
                    p += JsonWriter::numberText(std::isfinite(values[i]) ? values[i] : 0.0, p);
                }
                p = copy(p, vertEnd);
                // Cuts off the part of the reserved room that was not used, so the next append
                // follows directly.
                text.resize(int(p - text.constData()));
            }
            if (rows > 0)
                out.newLine(level + 4);
            text.append(']');
        }
        close(level + 2, first < segXSize(s));
    }
    close(level, !segments.isEmpty());
}

void SkinInfo::readSkin(QXmlStreamReader* reader)
{
    if (!reader)
        return;
    // Segments are added behind those already there; the mesh is not cleared first. After a
    // refusal the reading goes on to the end element without storing, so the reader stands in the
    // right place for what follows.
    MeshAppender mesh(segments);
    // Ends past the end element that closes the one started on; "s" counts
    // at any depth below it.
    readChildElements(reader, [&](const QStringRef& name) {
        if (name != QLatin1String("s"))
            return XmlChild::Enter;
        readSegment(reader, mesh);
        return XmlChild::Read;
    });
}

void SkinInfo::readSkinFromJson(const QMap<QString, QVariant>& skin)
{
    const auto found = skin.constFind(QStringLiteral("s"));
    if (found == skin.constEnd())
        return;
    MeshAppender mesh(segments);
    const QList<QVariant> segmentList = found->toList();
    for (const QVariant& segment : segmentList) {
        if (mesh.isRefused())
            break;
        // Started before the columns are looked up, so an entry without "xy" still becomes a
        // segment with its seam column and the chain goes on from there.
        mesh.startSegment();
        const QMap<QString, QVariant> fields = segment.toMap();
        const auto columns = fields.constFind(QStringLiteral("xy"));
        if (columns == fields.constEnd())
            continue;
        for (const QVariant& column : columns->toList()) {
            mesh.startColumn();
            for (const QVariant& vert : column.toList())
                mesh.addVert(vertFromMap(vert.toMap()));
        }
    }
}
