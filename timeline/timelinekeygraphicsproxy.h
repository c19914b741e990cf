#ifndef TIMELINEKEYGRAPHICSPROXY_H
#define TIMELINEKEYGRAPHICSPROXY_H

#include <QGraphicsRectItem>
#include <QPair>

#include <memory>

#include "model/address.h"
#include "model/tweeninfo.h"

class AnimMainlineGraphicsProxy;
class Object;
class Timeline;
class TimelineGraphicsProxy;
class TimelineKey;
class TimelineView;

// One key of one row of the timeline view: drawn, selected and dragged in time.
class TimelineKeyGraphicsProxy : public QGraphicsRectItem
{
public:
    enum { Type = 1011 };

    explicit TimelineKeyGraphicsProxy(TimelineView* view);
    ~TimelineKeyGraphicsProxy() override;

    int type() const override { return Type; }
    // As the rectangle's; counted as a look at the key.
    QRectF boundingRect() const override;

    void setCurrentTime(int t, int y, int width, TimelineGraphicsProxy* row);
    void setCurrentTime(int t);
    int originalTime() const { return keyTime; }
    int currentTime() const { return keyTime; }
    int positionalTime() const { return dragTime; }
    void setPositionalTime(int time) { dragTime = time; }
    QPair<int, int> oldNewTime() const { return qMakePair(keyTime, dragTime); }

    Timeline* timeline() const;
    TimelineKey* key() const;
    TimelineKeyGraphicsProxy* mainProx() const;
    void changeTweenInfoCommand(TweenInfo curve);

    // The time a drag of the item to scene x lands on: to the nearest ms,
    // clamped to the animation, snapped when snapping is on.
    int dragTimeFromX(double x) const;

    bool clicked = true;
    TimelineView* view = nullptr;
    TimelineGraphicsProxy* row = nullptr;
    // The row's address, one copy shared by the row's keys; null where the row gives none.
    std::shared_ptr<AddressWrapper> rowAddress;
    Address* lineAddress() const { return rowAddress && !rowAddress->isEmpty() ? rowAddress->address() : nullptr; }
    bool positioned = true;
    bool selectingFromRow = false;
    bool hasCursorPen = false;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // The tip names the key's time; made when the mouse comes over the key, not for every key.
    void setTimeTip();
    // Whether a drag may move the item (and the row's other selected keys) by the offset.
    bool moveAllowed(int offset, int length);
    // Takes t, kept within the animation, as the key's time; the x it is drawn at.
    double timeKept(int t);
    // The sound of a sound timeline's key item, which is drawn as the sound's box.
    Object* soundObject() const;

    int keyTime = 0;
    int dragTime = 0;
};

#endif
