#ifndef TRANSFORMPIXMAPITEM_H
#define TRANSFORMPIXMAPITEM_H

#include <QGraphicsPixmapItem>

// A cursor picture of the transform box.
class TransformPixmapItem : public QGraphicsPixmapItem
{
public:
    TransformPixmapItem(QPixmap pixmap, QGraphicsItem* parent);
    ~TransformPixmapItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The pictures, drawn here rather than loaded.
    static QPixmap resizeCursorPixmap();
    static QPixmap rotateCursorPixmap();
};

#endif
