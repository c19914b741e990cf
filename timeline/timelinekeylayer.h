#ifndef TIMELINEKEYLAYER_H
#define TIMELINEKEYLAYER_H

#include <QGraphicsItem>

class QGraphicsView;

// Holds one row's key items as its children, over the row's strip and the whole width. A paint
// or a look-up that misses the strip skips the row's keys without looking at each: the scene's
// linear index would otherwise walk every key of every row for each paint. It draws nothing
// and takes no event of its own.
class TimelineKeyLayer : public QGraphicsItem
{
public:
    enum { Type = 1014 };

    TimelineKeyLayer();

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Covers the strip of a row whose top is at y.
    void setRowTop(int y);

    // The topmost item under the view's point, as QGraphicsView::itemAt, past the layers.
    static QGraphicsItem* itemAt(const QGraphicsView* view, const QPoint& viewPos);

private:
    QRectF strip;
};

#endif
