#include "canvas/glmarkerwarmup.h"

#include <QPainter>

#include "canvas/transformpixmapitem.h"

void GlMarkerWarmUp::draw(QPainter* painter, QPoint at)
{
    if (!painter)
        return;
    painter->save();
    painter->resetTransform();
    painter->setClipRect(QRect(at, QSize(1, 1)), Qt::IntersectClip);
    const QRectF box(QPointF(at) - QPointF(5, 5), QSizeF(10, 10));
    const QPen handle(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (double opacity : {1.0, 0.5}) {
        painter->setOpacity(opacity);
        painter->setPen(handle);
        painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
        painter->drawEllipse(box);
        painter->drawRect(box.adjusted(2, 2, -2, -2));
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawPixmap(box.topLeft(), TransformPixmapItem::rotateCursorPixmap());
    }
    painter->setOpacity(1.0);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter->drawRect(box);
    painter->restore();
}
