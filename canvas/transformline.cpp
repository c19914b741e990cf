/*
 * Paints the line only if decorationsHidden says no for the item's current scene, leaving the
 * item's own visibility untouched.
 */
#include "canvas/transformline.h"

#include "canvas/transformcontrolitemgroup.h"

TransformLine::TransformLine(QGraphicsItem* parent) : QGraphicsLineItem(parent) {}

TransformLine::~TransformLine() = default;

void TransformLine::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!TransformControlItemGroup::decorationsHidden(scene()))
        QGraphicsLineItem::paint(painter, option, widget);
}
