#ifndef MESHDRAWING_H
#define MESHDRAWING_H

#include <QColor>
#include <QPointF>
#include <QTransform>
#include <QVector>

#include "mesh/vert.h"

class MeshSink;

typedef QVector<QVector<Vert> > VertSampleGrid;

// Feeds the sink one quad per cell of a sampled grid: (i, j), (i + 1, j),
// (i + 1, j + 1), (i, j + 1). Ragged entries give the cells both neighbours
// have. Answers the number of quads.
int feedGridQuads(const VertSampleGrid& grid, MeshSink& sink);

// The colour of the tessellation display at point (i, j) of a grid of
// count x innerCount points: red grows along i, green fades along j.
QColor tessellationColor(int i, int count, int j, int innerCount);

// The affine map that carries the triangle s0 s1 s2 onto d0 d1 d2; false
// when the source triangle has no area (or a value is not finite).
bool triangleMap(QPointF s0, QPointF s1, QPointF s2, QPointF d0, QPointF d1, QPointF d2, QTransform* map);

#endif
