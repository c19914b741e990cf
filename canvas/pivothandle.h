#ifndef PIVOTHANDLE_H
#define PIVOTHANDLE_H

#include <QGraphicsEllipseItem>
#include <QObject>

class QTimer;

// The transform box's pivot point. It grows while the pointer is on it together with a size or
// rotation handle, and shrinks back when the pointer leaves or the box is pressed.
class PivotHandle : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT
public:
    PivotHandle(QGraphicsItem* parent, QGraphicsScene* scene, int size);
    ~PivotHandle() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void startGrow();
    void startShrink(bool afterPress);
    QGraphicsItem* parentItem() const { return QGraphicsEllipseItem::parentItem(); }
    QGraphicsScene* scene() const { return QGraphicsEllipseItem::scene(); }

    int sizeState = 1;  // 0 shrinking, 1 resting, 2 growing
    QTimer* sizeTimer = nullptr;
    double sizeStep = 0.3;

public slots:
    void updateSize();
};

#endif
