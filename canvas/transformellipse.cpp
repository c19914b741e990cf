/*
 * Paints an ellipse only while TransformControlItemGroup reports that the item's scene shows
 * decorations.
 */
#include "canvas/transformellipse.h"

#include <QGraphicsScene>

#include "canvas/transformcontrolitemgroup.h"

TransformEllipse::TransformEllipse(QRectF rect, QGraphicsItem* parent, QGraphicsScene* scene)
    : QGraphicsEllipseItem(rect, parent)
{
    // A parented item joins its parent's scene by itself, so only a parentless one is added.
    if (scene && !parent)
        scene->addItem(this);
}

TransformEllipse::~TransformEllipse() = default;

void TransformEllipse::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!TransformControlItemGroup::decorationsHidden(scene()))
        QGraphicsEllipseItem::paint(painter, option, widget);
}
