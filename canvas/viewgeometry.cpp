/*
 * Works out which part of a scene a view shows, scrolls the view, and draws a scene area through
 * an intermediate image.
 */
#include "canvas/viewgeometry.h"

#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

QRectF visibleSceneRect(const QGraphicsView* view, bool aligned)
{
    const QRectF r = view->mapToScene(view->viewport()->rect()).boundingRect();
    if (!aligned)
        return r;
    // Edges from 2.3 to 7.6 become 2 and 8, and the spare unit makes the width 7.
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right());
    const double y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void drawThroughImage(QPainter* painter, QGraphicsScene* scene, const QRectF& area)
{
    const QSize size(int(area.width()), int(area.height()));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn, so the rendering is
        // complete by then.
        QPainter imagePainter(&image);
        scene->render(&imagePainter, QRectF(QPointF(), QSizeF(size)), area, Qt::KeepAspectRatio);
    }
    painter->drawImage(area, image);
}

void scrollViewBy(QGraphicsView* view, QPointF d)
{
    view->verticalScrollBar()->setValue(int(view->verticalScrollBar()->value() + d.y()));
    view->horizontalScrollBar()->setValue(int(view->horizontalScrollBar()->value() + d.x()));
}
