#ifndef ENTITYINSTANCE_H
#define ENTITYINSTANCE_H

#include "model/kelvanemodelitem.h"

class Entity;
class ObjectGraphicsProxy;

// One entity's animation posed at a time.
class EntityInstance : public KelvaneModelItem
{
public:
    EntityInstance() = default;

    int kelvaneItemType() const override { return EntityInstanceItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Entity* entity() const { return nullptr; }
    int currentTime(bool curved) const;
    void setCurrentTime(int time);
    ObjectGraphicsProxy* proxyFromObjectId(int objectId) const;
};

// An instance drawn faintly before or after the current time.
class OnionSkinEntityInstance : public EntityInstance
{
public:
    int kelvaneItemType() const override { return OnionSkinEntityInstanceItem; }
};

// An instance that a sub-entity object of another instance shows.
class SubEntityInstance : public EntityInstance
{
public:
    int kelvaneItemType() const override { return SubEntityInstanceItem; }
};

#endif
