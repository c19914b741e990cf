#ifndef SEGMENT_H
#define SEGMENT_H

#include <QPointF>
#include <QPolygonF>
#include <QVector>

#include "mesh/vert.h"

class DisplayInfo;
class ObjectRef;

// One segment of a mesh: a grid of Bezier control points that follows one
// bone. The outer index of columns runs along the bone chain, the inner one
// (rows) across it. Column 0 of every segment after the first repeats the
// last column of the segment before it.
class Segment
{
public:
    Segment();
    // Tween: the columns and rows both segments have, blended at t; a's kind.
    Segment(const Segment& a, const Segment& b, double t);

    bool isSpline() const { return kind == 0; }

    // A negative index means the last column; null when there is no such column.
    QVector<Vert>* vertColumn(int column);
    // A copy of a with every element that b also has blended toward b at t.
    static QVector<Vert> lerpColumn(const QVector<Vert>& a, const QVector<Vert>& b, double t);
    // Rebuilds the grid with columnCount columns of rowCount rows. Keeping the
    // rows keeps the end columns and straightens the middle ones; changing
    // them makes the whole segment bilinear between its corners. Counts below
    // 2 and segments without a first row do nothing.
    void resize(int columnCount, int rowCount);

    // Every vertex turned by angle degrees about the origin, then moved by offset.
    QVector<Vert> rotatedVertColumn(QVector<Vert> column, QPointF offset, double angle) const;
    // The segment carried out of the given bone frame.
    Segment unmapped(const DisplayInfo& frame) const;

    // The patch sampled level x level in the segment's own coordinates:
    // outer index down the rows, inner index across the columns.
    QVector<QVector<Vert> > smoothed(int level) const;
    // The segment bent across the joint between the bone before it and its
    // own bone (both canvas transforms), sampled on the canvas: outer index
    // along the chain, inner index down the cross-section.
    QVector<QVector<Vert> > smoothed(int level, const DisplayInfo& before, const DisplayInfo& own) const;

    // The canvas grid used for drawing and hit shapes: the raw patch without
    // own bone, the patch mapped out of own without a distinct bone before,
    // otherwise the bent patch.
    QVector<QVector<Vert> > canvasGrid(int level, const DisplayInfo* own, const DisplayInfo* before) const;
    // The closed border of canvasGrid.
    QPolygonF canvasOutline(int level, const DisplayInfo* own, const DisplayInfo* before) const;
    // The closed border of a grid: down the first points of its entries, along
    // the last entry, back up the last points and back along the first entry.
    static QPolygonF gridOutline(const QVector<QVector<Vert> >& grid);
    // The canvas outline of this segment of the skin reference, bent by the
    // canvas items of its bone and the bone before; empty for a null
    // reference or one outside a mainline key.
    QPolygonF outline(ObjectRef* ref, int segment, int level) const;

    bool operator==(const Segment& other) const { return kind == other.kind && columns == other.columns; }
    bool operator!=(const Segment& other) const { return !(*this == other); }

    QVector<QVector<Vert> > columns;
    int kind;
};

#endif
