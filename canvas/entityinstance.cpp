#include "canvas/entityinstance.h"

#include "model/animation.h"

int EntityInstance::currentTime(bool curved) const
{
    Q_UNUSED(curved);
    return time;
}

ObjectGraphicsProxy* EntityInstance::proxyFromObjectId(int objectId) const
{
    Q_UNUSED(objectId);
    return nullptr;
}

void EntityInstance::setCurrentTime(int newTime)
{
    time = newTime;
}

Animation* EntityInstance::animation() const
{
    return animationAddress.isEmpty() ? nullptr : animationAddress->animation();
}

void EntityInstance::setAnimation(Animation* posed)
{
    animationAddress = posed ? posed->address() : Address();
}

MainlineKey* EntityInstance::mainlineKey(bool curved) const
{
    Q_UNUSED(curved);
    Animation* posed = animation();
    return posed ? posed->mainlineKeyFromTime(time, false) : nullptr;
}

ObjectGraphicsProxy* EntityInstance::timelineProxyFromIndex(int index) const
{
    return index >= 0 && index < proxies.size() ? proxies.at(index) : nullptr;
}

void EntityInstance::appendTimelineProxy(ObjectGraphicsProxy* proxy)
{
    if (proxy)
        proxies.append(proxy);
}
