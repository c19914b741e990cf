#ifndef TRANSFORMELLIPSE_H
#define TRANSFORMELLIPSE_H

#include <QGraphicsEllipseItem>

// A part of the transform box; paints nothing while the canvas hides its decorations.
class TransformEllipse : public QGraphicsEllipseItem
{
public:
    TransformEllipse(QRectF rect, QGraphicsItem* parent, QGraphicsScene* scene);
    ~TransformEllipse() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

#endif
