/*
 * Declares an ordered container of entity instances that plugs into the model tree as one item.
 * Its parent-side calls, such as removeChildItem and indexOfChild, work on the same vector as the
 * typed ones.
 */
#ifndef ENTITYINSTANCECOLLECTION_H
#define ENTITYINSTANCECOLLECTION_H

#include <QVector>

#include "model/kelvanemodelitem.h"

class EntityInstance;

// The scene's plain instances, the last one current; owns them.
class EntityInstanceCollection : public KelvaneModelItem
{
public:
    EntityInstanceCollection() = default;
    ~EntityInstanceCollection() override;

    int kelvaneItemType() const override { return EntityInstanceCollectionItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* item) override;
    int indexOfChild(const KelvaneModelItem* item) const override;
    // Links are not tracked here, so both link calls do nothing.
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    int entityInstanceCount() const { return instances.size(); }
    EntityInstance* entityInstance(int index) const;
    EntityInstance* appendEntityInstance(EntityInstance* instance);
    void removeInstance(EntityInstance* instance);

private:
    QVector<EntityInstance*> instances;
};

#endif
