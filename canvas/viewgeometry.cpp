#include "canvas/viewgeometry.h"

#include <QGraphicsView>
#include <QScrollBar>

#include <cmath>

QRectF visibleSceneRect(const QGraphicsView* view, bool aligned)
{
    const QRectF r = view->mapToScene(view->viewport()->rect()).boundingRect();
    if (!aligned)
        return r;
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right());
    const double y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void scrollViewBy(QGraphicsView* view, QPointF d)
{
    view->verticalScrollBar()->setValue(int(view->verticalScrollBar()->value() + d.y()));
    view->horizontalScrollBar()->setValue(int(view->horizontalScrollBar()->value() + d.x()));
}
