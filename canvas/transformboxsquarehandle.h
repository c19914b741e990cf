#ifndef TRANSFORMBOXSQUAREHANDLE_H
#define TRANSFORMBOXSQUAREHANDLE_H

#include <QGraphicsRectItem>

// A part of the transform box; paints nothing while the canvas hides its decorations.
class TransformBoxSquareHandle : public QGraphicsRectItem
{
public:
    TransformBoxSquareHandle(QRectF rect, QGraphicsItem* parent, QGraphicsScene* scene);
    ~TransformBoxSquareHandle() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

#endif
