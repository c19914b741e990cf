/*
 * Shows a cursor picture as a scene item and draws the two pictures it can show. Each picture is a
 * path of an arrow's shaft and head, which outlinedPicture strokes twice onto a transparent
 * pixmap.
 */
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
    // An item outside a scene paints nothing, and decorationsHidden is not asked about a null
    // scene.
    if (scene() && !TransformControlItemGroup::decorationsHidden(scene()))
        QGraphicsPixmapItem::paint(painter, option, widget);
}

namespace {

// A transparent picture of the path, stroked white under black so that it shows on any canvas.
QPixmap outlinedPicture(int width, int height, const QPainterPath& path)
{
    QPixmap pixmap(width, height);
    // A new pixmap holds undefined pixels, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The 5 wide white stroke leaves a rim of 1.5 on either side of the 2 wide black one.
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    return pixmap;
}

}

QPixmap TransformPixmapItem::resizeCursorPixmap()
{
    QPainterPath path;
    path.moveTo(4, 8);
    path.lineTo(28, 8);
    path.moveTo(9, 3);
    path.lineTo(4, 8);
    path.lineTo(9, 13);
    path.moveTo(23, 3);
    path.lineTo(28, 8);
    path.lineTo(23, 13);
    return outlinedPicture(32, 16, path);
}

QPixmap TransformPixmapItem::rotateCursorPixmap()
{
    QPainterPath path;
    path.arcMoveTo(QRectF(-8, 4, 24, 24), 80);
    // Positive angles run counter-clockwise in Qt, so -160 sweeps clockwise from 80 to -80,
    // bulging right around the centre (4, 16).
    path.arcTo(QRectF(-8, 4, 24, 24), 80, -160);
    // Read before the next moveTo changes the current position; the arrow head is placed relative
    // to it.
    const QPointF end = path.currentPosition();
    path.moveTo(end + QPointF(-6, 1));
    path.lineTo(end);
    path.lineTo(end + QPointF(-1, -6));
    return outlinedPicture(24, 32, path);
}
