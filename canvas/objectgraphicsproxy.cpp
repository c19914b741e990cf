#include "canvas/objectgraphicsproxy.h"

ObjectGraphicsProxy::ObjectGraphicsProxy(QGraphicsItem* parent) : QGraphicsPixmapItem(parent) {}

void ObjectGraphicsProxy::setSpriteAlpha(double value)
{
    alpha = value;
    update();
}
