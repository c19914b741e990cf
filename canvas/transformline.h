#ifndef TRANSFORMLINE_H
#define TRANSFORMLINE_H

#include <QGraphicsLineItem>

// The line from the transform box's pivot to its rotation handle.
class TransformLine : public QGraphicsLineItem
{
public:
    explicit TransformLine(QGraphicsItem* parent);
    ~TransformLine() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

#endif
