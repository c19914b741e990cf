#include "model/animation.h"

#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/timeline.h"

int Animation::currentAnimationId = 0;
int Animation::currentMainKeyId = 0;
int Animation::currentTimeKeyId = 0;

Animation::Animation(const QString& name) : animationId(currentAnimationId++), animationName(name) {}

Animation::~Animation()
{
    clearAllLinksAndChildren();
    if (parent())
        parent()->removeChildItem(this);
}

void Animation::clearAllLinksAndChildren()
{
    while (!timelines.isEmpty())
        delete timelines.takeFirst();
    while (!mainlineKeys.isEmpty())
        delete mainlineKeys.takeFirst();
}

void Animation::removeChildItem(KelvaneModelItem* child)
{
    if (!child)
        return;
    bool removed = false;
    if (MainlineKey* key = child->toMainlineKey())
        removed = mainlineKeys.removeOne(key);
    else if (Timeline* line = child->toTimeline())
        removed = timelines.removeOne(line);
    if (removed)
        child->setNewParentItem(nullptr);
}

int Animation::indexOfChild(const KelvaneModelItem* child) const
{
    if (!child)
        return -1;
    if (MainlineKey* key = child->toMainlineKey())
        return mainlineKeys.indexOf(key);
    if (Timeline* line = child->toTimeline())
        return timelines.indexOf(line);
    return -1;
}

Address Animation::address()
{
    Entity* owner = parentEntity();
    if (!owner)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{owner->id(), animationId}, this);
}

Entity* Animation::parentEntity() const
{
    return parent() ? parent()->toEntity() : nullptr;
}

MainlineKey* Animation::mainlineKey(int index) const
{
    return itemAt(mainlineKeys, index);
}

MainlineKey* Animation::mainlineKeyFromId(int id) const
{
    for (MainlineKey* key : mainlineKeys) {
        if (key->id() == id)
            return key;
    }
    return nullptr;
}

void Animation::appendMainlineKey(MainlineKey* key)
{
    mainlineKeys.append(key);
    key->setNewParentItem(this);
}

Timeline* Animation::timeline(int index) const
{
    return itemAt(timelines, index);
}

Timeline* Animation::timelineFromObjectId(int objectId) const
{
    for (Timeline* line : timelines) {
        if (line->objectId() == objectId)
            return line;
    }
    return nullptr;
}

void Animation::appendTimeline(Timeline* timeline, int index)
{
    insertAt(timelines, timeline, index);
    timeline->setNewParentItem(this);
}

Timeline* Animation::removeTimeline(int index)
{
    Timeline* line = itemAt(timelines, index);
    if (line)
        removeChildItem(line);
    return line;
}
