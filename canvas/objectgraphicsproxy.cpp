#include "canvas/objectgraphicsproxy.h"

#include "canvas/entityinstance.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"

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

void ObjectGraphicsProxy::setTimeline(Timeline* shown, EntityInstance* instance)
{
    timelineAddress = shown ? shown->address() : Address();
    owner = instance;
}

Timeline* ObjectGraphicsProxy::timeline() const
{
    return timelineAddress.isEmpty() ? nullptr : timelineAddress->timeline();
}

Object* ObjectGraphicsProxy::object() const
{
    Timeline* shown = timeline();
    return shown ? shown->object() : nullptr;
}

ObjectRef* ObjectGraphicsProxy::ref() const
{
    Timeline* shown = timeline();
    MainlineKey* key = owner ? owner->mainlineKey(false) : nullptr;
    return shown && key ? key->refFromTimeline(shown, -1) : nullptr;
}

TimelineKey ObjectGraphicsProxy::currentKey() const
{
    TimelineKey key;
    if (Timeline* shown = timeline())
        shown->keyFromTime(&key, owner ? owner->currentTime(false) : 0, false, nullptr);
    return key;
}
