#ifndef VIEWGEOMETRY_H
#define VIEWGEOMETRY_H

#include <QPointF>
#include <QRectF>

class QGraphicsView;

// The scene rectangle a view shows; aligned, grown to whole scene units with one to spare.
QRectF visibleSceneRect(const QGraphicsView* view, bool aligned);
// Scrolls a view by d pixels.
void scrollViewBy(QGraphicsView* view, QPointF d);

#endif
