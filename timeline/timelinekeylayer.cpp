#include "timeline/timelinekeylayer.h"

#include <QGraphicsView>

namespace {

// Wider than any time the keys reach, and a few pixels above and below the strip for the pens.
const qreal REACH = 1.0e7;
const int MARGIN = 4;
const int STRIP_HEIGHT = 20;

}

TimelineKeyLayer::TimelineKeyLayer()
{
    // The keys lie in the strip: a paint or a look-up that misses it skips them all.
    setFlag(ItemContainsChildrenInShape);
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(2000);
    setRowTop(0);
}

QRectF TimelineKeyLayer::boundingRect() const
{
    return strip;
}

void TimelineKeyLayer::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void TimelineKeyLayer::setRowTop(int y)
{
    const QRectF next(-REACH, y - MARGIN, 2 * REACH, STRIP_HEIGHT + 2 * MARGIN);
    if (next == strip)
        return;
    prepareGeometryChange();
    strip = next;
}

QGraphicsItem* TimelineKeyLayer::itemAt(const QGraphicsView* view, const QPoint& viewPos)
{
    for (QGraphicsItem* item : view->items(viewPos))
        if (item->type() != Type)
            return item;
    return nullptr;
}
