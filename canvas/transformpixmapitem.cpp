#include "canvas/transformpixmapitem.h"

#include <QPainter>
#include <QPainterPath>

#include "canvas/transformcontrolitemgroup.h"

TransformPixmapItem::TransformPixmapItem(QPixmap pixmap, QGraphicsItem* parent) : QGraphicsPixmapItem(pixmap, parent)
{
}

TransformPixmapItem::~TransformPixmapItem() = default;

void TransformPixmapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (scene() && !TransformControlItemGroup::decorationsHidden(scene()))
        QGraphicsPixmapItem::paint(painter, option, widget);
}

namespace {

void strokeOutlined(QPainter& painter, const QPainterPath& path)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

}

QPixmap TransformPixmapItem::resizeCursorPixmap()
{
    QPixmap pixmap(32, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(4, 8);
    path.lineTo(28, 8);
    path.moveTo(9, 3);
    path.lineTo(4, 8);
    path.lineTo(9, 13);
    path.moveTo(23, 3);
    path.lineTo(28, 8);
    path.lineTo(23, 13);
    strokeOutlined(painter, path);
    return pixmap;
}

QPixmap TransformPixmapItem::rotateCursorPixmap()
{
    QPixmap pixmap(24, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.arcMoveTo(QRectF(-8, 4, 24, 24), 80);
    path.arcTo(QRectF(-8, 4, 24, 24), 80, -160);
    const QPointF end = path.currentPosition();
    path.moveTo(end + QPointF(-6, 1));
    path.lineTo(end);
    path.lineTo(end + QPointF(-1, -6));
    strokeOutlined(painter, path);
    return pixmap;
}
