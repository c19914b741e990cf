#ifndef TIMELINEHANDLE_H
#define TIMELINEHANDLE_H

#include <QGraphicsPolygonItem>

class TimelineView;

// The time cursor: a red triangle on the ruler with a line down through the rows.
class TimelineHandle : public QGraphicsPolygonItem
{
public:
    enum { Type = 1006 };

    explicit TimelineHandle(TimelineView* view);

    int type() const override { return Type; }

    TimelineView* timelineView = nullptr;
    QGraphicsLineItem* cursorLine = nullptr;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
};

#endif
