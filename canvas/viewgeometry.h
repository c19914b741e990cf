#ifndef VIEWGEOMETRY_H
#define VIEWGEOMETRY_H

#include <QPointF>
#include <QRectF>

class QGraphicsScene;
class QGraphicsView;
class QPainter;

// The scene rectangle a view shows; aligned, grown to whole scene units with one to spare.
QRectF visibleSceneRect(const QGraphicsView* view, bool aligned);
// Scrolls a view by d pixels.
void scrollViewBy(QGraphicsView* view, QPointF d);
// Draws the scene's area through an image of one pixel per scene unit (the views' pixel-art pass).
void drawThroughImage(QPainter* painter, QGraphicsScene* scene, const QRectF& area);

#endif
