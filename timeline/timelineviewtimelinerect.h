/*
 * Gives the band its own item type number, by which qgraphicsitem_cast and type() checks tell it
 * apart, and its own double-click handling.
 */
#ifndef TIMELINEVIEWTIMELINERECT_H
#define TIMELINEVIEWTIMELINERECT_H

#include "timeline/timelinerect.h"

// A row's band in the timeline view.
class TimelineViewTimelineRect : public TimelineRect
{
public:
    enum { Type = 1013 };

    explicit TimelineViewTimelineRect(QGraphicsScene* scene);

    int type() const override { return Type; }

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
