#include "canvas/entityinstance.h"

int EntityInstance::currentTime(bool curved) const
{
    Q_UNUSED(curved);
    return 0;
}

ObjectGraphicsProxy* EntityInstance::proxyFromObjectId(int objectId) const
{
    Q_UNUSED(objectId);
    return nullptr;
}

void EntityInstance::setCurrentTime(int time)
{
    Q_UNUSED(time);
}
