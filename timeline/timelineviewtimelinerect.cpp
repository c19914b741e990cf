/*
 * Accepts double clicks on the band, so they do not pass on to items beneath it.
 */
#include "timeline/timelineviewtimelinerect.h"

#include <QGraphicsSceneMouseEvent>

TimelineViewTimelineRect::TimelineViewTimelineRect(QGraphicsScene* scene) : TimelineRect(scene, nullptr) {}

void TimelineViewTimelineRect::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}
