/*
 * Draws the timeline's red marker, a triangle with a line item as its child, and confines it to
 * one horizontal track: itemChange() fixes its height, and mouseMoveEvent() keeps x within the
 * animation's length in pixels.
 */
#include "timeline/timelinehandle.h"

#include <QBrush>
#include <QGraphicsSceneMouseEvent>
#include <QPen>

#include "canvas/topz.h"
#include "model/animation.h"
#include "timeline/timelineview.h"

TimelineHandle::TimelineHandle(TimelineView* view) : timelineView(view)
{
    setPolygon(QPolygonF({QPointF(-5, -25), QPointF(5, -25), QPointF(0, -5)}));
    setZValue(TopZ);
    setPen(Qt::NoPen);
    setBrush(QBrush(QColor(200, 50, 50, 255)));
    cursorLine = new QGraphicsLineItem(this);
    cursorLine->setPen(QPen(QBrush(QColor(200, 50, 50, 255)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    cursorLine->setPos(0, -7);
    cursorLine->setZValue(60000);
    setFlags(ItemSendsScenePositionChanges | ItemSendsGeometryChanges);
}

QVariant TimelineHandle::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt uses the value returned for ItemPositionChange as the new position, so a move to (120,
    // 40) ends at (120, -12).
    if (change == ItemPositionChange || change == ItemPositionHasChanged)
        return QPointF(value.toPointF().x(), -12);
    return QGraphicsPolygonItem::itemChange(change, value);
}

void TimelineHandle::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void TimelineHandle::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    Animation* animation = timelineView ? timelineView->animation() : nullptr;
    if (!animation)
        return;
    QGraphicsPolygonItem::mouseMoveEvent(event);
    // At zoom 0.5 a length of 3000 puts the rightmost x at 1500.
    const int end = int(timelineView->zoomFactor() * animation->length());
    const int x = qBound(0, int(pos().x()), qMax(0, end));
    setPos(x, -12);
}
