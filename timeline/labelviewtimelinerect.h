#ifndef LABELVIEWTIMELINERECT_H
#define LABELVIEWTIMELINERECT_H

#include "timeline/timelinerect.h"

// A row's band in the label view: hovering it highlights the row's object on
// the canvas, clicking it selects the object there.
class LabelViewTimelineRect : public TimelineRect
{
public:
    explicit LabelViewTimelineRect(QGraphicsScene* scene);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
