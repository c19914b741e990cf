/*
 * Turns a grid of Bezier control points into sampled grids and border polygons, and tweens or
 * resizes the grid itself. outline looks up the bones of a segment and hands their transforms to
 * canvasOutline, which samples through canvasGrid and walks the border with gridOutline.
 * canvasGrid chooses between sampling the raw points, mapping them out of one bone's frame first,
 * and bending them between two bones. Columns may differ in length or be empty, so the sampling
 * and border code steps over empty ones before it takes a first or last point.
 */
#include "mesh/segment.h"

#include <QVarLengthArray>

#include <algorithm>

#include "model/anglemath.h"
#include "model/displayinfo.h"
#include "model/editorqueries.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"

namespace {

// Parameter i of count evenly spaced ones from 0 to 1; a single sample sits at 0.
inline double sampleParameter(int i, int count)
{
    return count > 1 ? i / double(count - 1) : 0.0;
}

// The bilinear column i of a columns x rows grid between four corners. The
// end columns use the corners as they are, so that a seam rebuilt from the
// same corners on both sides stays bit for bit equal.
QVector<Vert> bilinearColumn(const Vert& topLeft, const Vert& topRight, const Vert& bottomRight,
                             const Vert& bottomLeft, int i, int columns, int rows)
{
    Vert top = topLeft;
    Vert bottom = bottomLeft;
    if (i == columns - 1) {
        top = topRight;
        bottom = bottomRight;
    } else if (i > 0) {
        const double s = i / double(columns - 1);
        top = Vert(topLeft, topRight, s);
        bottom = Vert(bottomLeft, bottomRight, s);
    }
    QVector<Vert> column;
    column.reserve(rows);
    // rows must be at least 2, which resize checks, or the step below divides by zero. Three rows
    // give the parameters 0, 0.5 and 1.
    for (int r = 0; r < rows; ++r)
        column.append(Vert(top, bottom, r / double(rows - 1)));
    return column;
}

}

Segment::Segment() : kind(0) {}

Segment::Segment(const Segment& a, const Segment& b, double t) : kind(a.kind)
{
    const int columnCount = std::min(a.columns.size(), b.columns.size());
    columns.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const QVector<Vert>& from = a.columns.at(c);
        const QVector<Vert>& to = b.columns.at(c);
        const int rowCount = std::min(from.size(), to.size());
        QVector<Vert> column;
        column.reserve(rowCount);
        for (int r = 0; r < rowCount; ++r)
            column.append(Vert(from.at(r), to.at(r), t));
        columns.append(column);
    }
}

QVector<Vert>* Segment::vertColumn(int column)
{
    // The empty check has to come first: a negative index on an empty grid would otherwise become
    // -1 below. The pointer handed back points into columns, so it must not be kept across a
    // change to the number of columns.
    if (columns.isEmpty() || column >= columns.size())
        return nullptr;
    if (column < 0)
        column = columns.size() - 1;
    return &columns[column];
}

QVector<Vert> Segment::lerpColumn(const QVector<Vert>& a, const QVector<Vert>& b, double t)
{
    QVector<Vert> result = a;
    const int common = std::min(a.size(), b.size());
    for (int i = 0; i < common; ++i)
        result[i] = Vert(a.at(i), b.at(i), t);
    return result;
}

void Segment::resize(int columnCount, int rowCount)
{
    if (columnCount < 2 || rowCount < 2 || columns.isEmpty() || columns.first().isEmpty())
        return;
    // Column 0 stands for the row count of the whole grid. A matching size returns here, before
    // the rebuild would straighten curved middle columns.
    const int currentRows = columns.first().size();
    if (columnCount == columns.size() && rowCount == currentRows)
        return;

    // Ragged grids read from files may end in empty columns: use the last one with points.
    int lastIndex = columns.size() - 1;
    // Stops at column 0 at the latest, since the check above made sure that it has points.
    while (columns.at(lastIndex).isEmpty())
        --lastIndex;
    const QVector<Vert> first = columns.first();
    const QVector<Vert> last = columns.at(lastIndex);

    QVector<QVector<Vert> > grid;
    grid.reserve(columnCount);
    // The row count stays, so whole columns are blended: with 5 columns the middle ones sit at
    // 0.25, 0.5 and 0.75. If the last column is shorter than the first, the rows it lacks come
    // from the first.
    if (rowCount == currentRows) {
        // lerpColumn at 1, but exact, so that a seam stays equal to its twin.
        QVector<Vert> end = first;
        const int common = std::min(first.size(), last.size());
        for (int r = 0; r < common; ++r)
            end[r] = last.at(r);
        grid.append(first);
        for (int i = 1; i < columnCount - 1; ++i)
            grid.append(lerpColumn(first, last, i / double(columnCount - 1)));
        grid.append(end);
    } else {
        // With a new row count the old rows no longer line up, so just the four corners survive.
        // Two segments that share a seam share two corners, and so get equal seam columns when
        // both are resized to the same row count.
        for (int i = 0; i < columnCount; ++i)
            grid.append(bilinearColumn(first.first(), last.first(), last.last(), first.last(), i, columnCount,
                                       rowCount));
    }
    columns = grid;
}

QVector<Vert> Segment::rotatedVertColumn(QVector<Vert> column, QPointF offset, double angle) const
{
    for (Vert& vert : column)
        vert = vert.rotated(offset, angle);
    return column;
}

Segment Segment::unmapped(const DisplayInfo& frame) const
{
    Segment result = *this;
    for (QVector<Vert>& column : result.columns) {
        for (Vert& vert : column)
            vert = Vert(vert, frame);
    }
    return result;
}

QVector<QVector<Vert> > Segment::smoothed(int level) const
{
    QVector<QVector<Vert> > grid;
    if (level < 1)
        return grid;
    // Columns without points take no part.
    QVarLengthArray<const QVector<Vert>*, 8> used;
    for (const QVector<Vert>& column : columns) {
        if (!column.isEmpty())
            used.append(&column);
    }
    if (used.isEmpty())
        return grid;

    QVarLengthArray<Vert, 8> across(used.size());
    grid.reserve(level);
    for (int i = 0; i < level; ++i) {
        // The patch is evaluated in two steps: each used column is reduced to its point at s, then
        // those points serve as the control points of a curve across the columns. As each column
        // is reduced by itself, columns of different lengths still work together.
        const double s = sampleParameter(i, level);
        for (int k = 0; k < used.size(); ++k)
            across[k] = Vert::bezier(used.at(k)->constData(), used.at(k)->size(), s);
        QVector<Vert> row;
        row.reserve(level);
        for (int j = 0; j < level; ++j)
            row.append(Vert::bezier(across.constData(), across.size(), sampleParameter(j, level)));
        grid.append(row);
    }
    return grid;
}

QVector<QVector<Vert> > Segment::smoothed(int level, const DisplayInfo& before, const DisplayInfo& own) const
{
    QVector<QVector<Vert> > grid;
    if (level < 1)
        return grid;
    // The first and last columns that hold points; the middle ones take no part.
    int firstIndex = 0;
    while (firstIndex < columns.size() && columns.at(firstIndex).isEmpty())
        ++firstIndex;
    if (firstIndex == columns.size())
        return grid;
    int lastIndex = columns.size() - 1;
    while (columns.at(lastIndex).isEmpty())
        --lastIndex;
    const QVector<Vert>& first = columns.at(firstIndex);
    const QVector<Vert>& last = columns.at(lastIndex);

    // Work in the bone before's turned frame, lengths in canvas pixels. The
    // joint is the own bone's position there; taking it without dividing by
    // the bone before's scales keeps zero scales harmless.
    const double sx = before.scaleX();
    const double sy = before.scaleY();
    const QPointF joint = rotatePoint(own.pos() - before.pos(), -before.angle(), QPointF());
    const double jx = joint.x();
    const double jy = joint.y();
    double relativeAngle = own.angle() - before.angle();
    // Exactly one negative scale mirrors the frame, so the turn is taken the other way round: 30
    // degrees becomes 330. A zero scale makes the product 0 and leaves the turn as it is.
    if (sx * sy < 0.0)
        relativeAngle = 360.0 - relativeAngle;
    relativeAngle = wrapAngle360(relativeAngle);

    // m is the mean x of the first column after scaling, and d the distance from there to the
    // joint. The spine's last control point is set the same d beyond the joint: a mean of 20 and a
    // joint at 100 give 80 on either side.
    double m = 0.0;
    for (const Vert& vert : first)
        m += vert.x * sx;
    m /= first.size();
    const double d = jx - m;

    // Cross-sections relative to the spine's start and end.
    QVarLengthArray<Vert, 8> left;
    // Taking the spine's position out of both cross-sections lets the loop below turn each blended
    // section about its own spine point. With d = 80, a last-column point at a scaled x of 83 is
    // kept as 3.
    for (const Vert& vert : first)
        left.append(Vert(vert.x * sx - m, vert.y * sy - jy, vert.u, vert.v));
    QVarLengthArray<Vert, 8> right;
    for (const Vert& vert : last)
        right.append(Vert(vert.x * own.scaleX() - d, vert.y * own.scaleY(), vert.u, vert.v));
    const int common = std::min(left.size(), right.size());

    // Control points of a quadratic Bezier spine: its start, the joint and its end. The curve is
    // drawn toward the joint without having to pass through it, which rounds the bend.
    const QPointF w0 = rotatePoint(QPointF(m, jy), before.angle(), before.pos());
    const QPointF w1 = rotatePoint(QPointF(jx, jy), before.angle(), before.pos());
    const QPointF w2 =
        rotatePoint(rotatePoint(QPointF(d, 0.0), relativeAngle, QPointF(jx, jy)), before.angle(), before.pos());

    QVarLengthArray<Vert, 8> section(left.size());
    grid.reserve(level);
    for (int i = 0; i < level; ++i) {
        const double t = sampleParameter(i, level);
        // Blending twice and then blending the results gives the spine point. At t = 0 that is w0,
        // at t = 1 it is w2, and at 0.5 it is a quarter of w0, half of w1 and a quarter of w2.
        const QPointF a = w0 + (w1 - w0) * t;
        const QPointF b = w1 + (w2 - w1) * t;
        const QPointF spine = a + (b - a) * t;
        const double angle = interpolateAngle(before.angle(), own.angle(), t);
        // Rows that the last column lacks keep the first column's offset unblended; rows it has
        // beyond the first column are dropped.
        for (int k = 0; k < left.size(); ++k) {
            const Vert blended = k < common ? Vert(left.at(k), right.at(k), t) : left.at(k);
            section[k] = blended.rotated(spine, angle);
        }
        QVector<Vert> entry;
        entry.reserve(level);
        for (int j = 0; j < level; ++j)
            entry.append(Vert::bezier(section.constData(), section.size(), sampleParameter(j, level)));
        grid.append(entry);
    }
    return grid;
}

QVector<QVector<Vert> > Segment::canvasGrid(int level, const DisplayInfo* own, const DisplayInfo* before) const
{
    // The routes do not index alike: the bent grid runs along the chain first, the other two down
    // the rows first. A caller has to cope with either order, as gridOutline does by walking just
    // the border.
    if (!own)
        return smoothed(level);
    if (!before)
        return unmapped(*own).smoothed(level);
    return smoothed(level, *before, *own);
}

QPolygonF Segment::canvasOutline(int level, const DisplayInfo* own, const DisplayInfo* before) const
{
    return gridOutline(canvasGrid(level, own, before));
}

QPolygonF Segment::gridOutline(const QVector<QVector<Vert> >& grid)
{
    QPolygonF outline;
    // Entries without points are stepped over.
    int first = 0;
    while (first < grid.size() && grid.at(first).isEmpty())
        ++first;
    if (first == grid.size())
        return outline;
    int last = grid.size() - 1;
    while (grid.at(last).isEmpty())
        --last;

    // Entries AB and CD give A, C, then D, then B, then A. The later loops start one point in so
    // that corners are not doubled, and the last one returns to the first point, which closes the
    // polygon when the first entry has two or more points.
    for (int i = first; i <= last; ++i) {
        if (!grid.at(i).isEmpty())
            outline.append(grid.at(i).first().pos());
    }
    const QVector<Vert>& lastEntry = grid.at(last);
    for (int j = 1; j < lastEntry.size(); ++j)
        outline.append(lastEntry.at(j).pos());
    for (int i = last - 1; i >= first; --i) {
        if (!grid.at(i).isEmpty())
            outline.append(grid.at(i).last().pos());
    }
    const QVector<Vert>& firstEntry = grid.at(first);
    for (int j = firstEntry.size() - 2; j >= 0; --j)
        outline.append(firstEntry.at(j).pos());
    return outline;
}

QPolygonF Segment::outline(ObjectRef* ref, int segment, int level) const
{
    MainlineKey* key = ref ? ref->parentMainlineKey() : nullptr;
    if (!key)
        return QPolygonF();
    ObjectRef* bone = key->refFromId(ref->segmentParentBoneId(segment), -1);
    if (!bone)
        return canvasOutline(level, nullptr, nullptr);
    ObjectRef* boneBefore = key->refFromId(ref->segmentParentBoneId(segment - 1), -1);
    DisplayInfo own(0, 0, 0, 1, 1, 0, 0, 1, QColor(Qt::white), 200, 200);
    EditorQueries::current().shownInfo(bone, &own);
    if (!boneBefore || boneBefore == bone)
        return canvasOutline(level, &own, nullptr);
    // Starting from own gives before defined values even if shownInfo writes nothing into it.
    DisplayInfo before = own;
    EditorQueries::current().shownInfo(boneBefore, &before);
    return canvasOutline(level, &own, &before);
}
