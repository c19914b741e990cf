#include "model/timeline.h"

#include "model/animation.h"
#include "model/entity.h"
#include "model/modellists.h"
#include "model/timelinekey.h"

Timeline::Timeline(int objectId) : objectIdentifier(objectId) {}

Timeline::~Timeline()
{
    clearAllLinksAndChildren();
    if (parent())
        parent()->removeChildItem(this);
}

void Timeline::clearAllLinksAndChildren()
{
    while (!keys.isEmpty())
        delete keys.takeFirst();
}

void Timeline::removeChildItem(KelvaneModelItem* child)
{
    TimelineKey* key = child ? child->toTimelineKey() : nullptr;
    if (key && keys.removeOne(key))
        child->setNewParentItem(nullptr);
}

int Timeline::indexOfChild(const KelvaneModelItem* child) const
{
    TimelineKey* key = child ? child->toTimelineKey() : nullptr;
    return key ? keys.indexOf(key) : -1;
}

Address Timeline::address()
{
    Animation* animation = parentAnimation();
    Entity* entity = animation ? animation->parentEntity() : nullptr;
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{entity->id(), animation->id(), objectIdentifier}, this);
}

Animation* Timeline::parentAnimation() const
{
    return parent() ? parent()->toAnimation() : nullptr;
}

Object* Timeline::object() const
{
    Animation* animation = parentAnimation();
    Entity* entity = animation ? animation->parentEntity() : nullptr;
    return entity ? entity->objectFromId(objectIdentifier) : nullptr;
}

TimelineKey* Timeline::key(int index) const
{
    return itemAt(keys, index);
}

void Timeline::appendKey(TimelineKey* key, int index)
{
    insertAt(keys, key, index);
    key->setNewParentItem(this);
}

TimelineKey* Timeline::removeKey(int index)
{
    TimelineKey* key = itemAt(keys, index);
    if (key)
        removeChildItem(key);
    return key;
}
