#ifndef SECONDVIEW_H
#define SECONDVIEW_H

#include <QGraphicsView>

class KelvaneGraphicsView;

// Shows the canvas scene a second time; nothing in it can be selected or edited. A left drag
// scrolls the main view, with Space held the second view itself.
class SecondView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit SecondView(QWidget* parent = nullptr);

    QRectF viewportRect(bool aligned) const;
    void scrollBy(QPointF d);

    bool suspended = false;
    KelvaneGraphicsView* mainView = nullptr;
    QPoint lastDragPos;
    bool spaceHeld = false;

signals:
    void wheelRolled(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                   const QStyleOptionGraphicsItem options[]) override;
};

#endif
