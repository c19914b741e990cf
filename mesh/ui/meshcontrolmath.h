#ifndef MESHCONTROLMATH_H
#define MESHCONTROLMATH_H

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class DisplayInfo;

// The arithmetic of the mesh editing controls, kept apart from the items.

// p turned about the origin by degrees (clockwise on the canvas).
QPointF rotatePointz(QPointF p, double degrees);
// A point of a bone's frame carried onto the canvas: scaled, turned, moved.
QPointF placeInFrame(QPointF point, const DisplayInfo& frame);

// The direction from b to a in degrees.
double directionDegrees(QPointF from, QPointF to);
// The extend arrow beside a segment's last column, from its first-row handle
// h0 and its last-row handle h1: rotation, and the point 15 units off the
// column's middle at right angles to it.
double extendArrowRotation(QPointF h0, QPointF h1);
QPointF extendArrowPos(QPointF h0, QPointF h1);

// Where along a to b the point m projects, as a fraction of |b - a| kept
// within 0 to 1; 0 when a and b meet.
double splitParameter(QPointF m, QPointF a, QPointF b);

// The texture coordinate and the position of a control point put back on the
// regular grid of columns x rows (over an image of the given size).
QPointF regularTextureCoordinate(int column, int row, int columns, int rows);
QPointF regularPosition(int column, int row, int columns, int rows, QSizeF image);

// The texture-coordinate editor's size for its scene rectangle: 40 more each
// way, at most 500.
QSize uvDialogSize(QRectF sceneRect);

// A displacement measured in one bone's frame expressed in another's, by the
// ratio of their scales (no turn); an axis with a zero scale keeps its value.
QPointF rescaleBetweenBones(QPointF d, const DisplayInfo& from, const DisplayInfo& to);

#endif
