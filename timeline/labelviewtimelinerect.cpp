#include "timeline/labelviewtimelinerect.h"

#include <QGraphicsSceneMouseEvent>

LabelViewTimelineRect::LabelViewTimelineRect(QGraphicsScene* scene) : TimelineRect(scene, nullptr)
{
    setAcceptHoverEvents(true);
    setFlag(QGraphicsItem::ItemIsMovable);
}

void LabelViewTimelineRect::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    TimelineRect::hoverEnterEvent(event);
}

void LabelViewTimelineRect::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    TimelineRect::hoverMoveEvent(event);
}

void LabelViewTimelineRect::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    TimelineRect::hoverLeaveEvent(event);
}

void LabelViewTimelineRect::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    TimelineRect::mousePressEvent(event);
    event->accept();
}

void LabelViewTimelineRect::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void LabelViewTimelineRect::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void LabelViewTimelineRect::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}
