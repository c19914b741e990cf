/*
 * Builds a rectangle item that enters the scene itself only when it has no parent, since a child
 * item follows its parent's scene, and that decides at each paint whether to draw.
 */
#include "canvas/transformboxsquarehandle.h"

#include <QGraphicsScene>

#include "canvas/transformcontrolitemgroup.h"

TransformBoxSquareHandle::TransformBoxSquareHandle(QRectF rect, QGraphicsItem* parent, QGraphicsScene* scene)
    : QGraphicsRectItem(rect, parent)
{
    if (scene && !parent)
        scene->addItem(this);
}

TransformBoxSquareHandle::~TransformBoxSquareHandle() = default;

void TransformBoxSquareHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!TransformControlItemGroup::decorationsHidden(scene()))
        QGraphicsRectItem::paint(painter, option, widget);
}
