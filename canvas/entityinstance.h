#ifndef ENTITYINSTANCE_H
#define ENTITYINSTANCE_H

#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"

class Animation;
class Entity;
class MainlineKey;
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

    // The animation posed, its mainline key in force and the items of its timelines (not owned).
    Animation* animation() const;
    void setAnimation(Animation* animation);
    MainlineKey* mainlineKey(bool curved) const;
    int timelineProxyCount() const { return proxies.size(); }
    ObjectGraphicsProxy* timelineProxyFromIndex(int index) const;
    void appendTimelineProxy(ObjectGraphicsProxy* proxy);

private:
    AddressWrapper animationAddress;
    int time = 0;
    QVector<ObjectGraphicsProxy*> proxies;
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
