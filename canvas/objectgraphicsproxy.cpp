#include "canvas/objectgraphicsproxy.h"

ObjectGraphicsProxy::ObjectGraphicsProxy(QGraphicsItem* parent) : QGraphicsPixmapItem(parent) {}

void ObjectGraphicsProxy::refresh(DisplayInfo* info, File* file, bool, bool, bool, Timeline* timeline, double, bool,
                                  MainlineKey* mainKey)
{
    Q_UNUSED(info);
    Q_UNUSED(file);
    Q_UNUSED(timeline);
    Q_UNUSED(mainKey);
    update();
}

void ObjectGraphicsProxy::setSpriteAlpha(double value)
{
    alpha = value;
    update();
}
