/*
 * Keeps an ordered list of entity instances and the parent link that goes with each entry.
 * Appending fills the list before setting the parent, and removal empties the slot before clearing
 * it, so the list is already up to date whenever setNewParentItem runs. Removal only detaches an
 * instance, while clearing and destruction delete what is still listed.
 */
#include "canvas/entityinstancecollection.h"

#include "canvas/canvasitems.h"
#include "canvas/entityinstance.h"

EntityInstanceCollection::~EntityInstanceCollection()
{
    clearAllLinksAndChildren();
}

void EntityInstanceCollection::clearAllLinksAndChildren()
{
    // Restarts from the front each time because a deletion may itself change the list. The entry
    // is dropped here only if it is still first, so an instance that has already taken itself out
    // does not cost its successor its place.
    while (!instances.isEmpty()) {
        EntityInstance* first = instances.first();
        if (!first) {
            instances.removeFirst();
            continue;
        }
        delete first;
        if (!instances.isEmpty() && instances.first() == first)
            instances.removeFirst();
    }
}

void EntityInstanceCollection::removeChildItem(KelvaneModelItem* item)
{
    if (!item || item->kelvaneItemType() != EntityInstanceItem)
        return;
    removeInstance(static_cast<EntityInstance*>(item));
}

int EntityInstanceCollection::indexOfChild(const KelvaneModelItem* item) const
{
    EntityInstance* instance = item ? CanvasItems::entityInstance(item, false) : nullptr;
    return instance ? instances.indexOf(instance) : -1;
}

EntityInstance* EntityInstanceCollection::entityInstance(int index) const
{
    // -1 asks for the current instance: with three entries it gives index 2, while 3 or -2 gives
    // nullptr.
    if (index == -1)
        return instances.isEmpty() ? nullptr : instances.last();
    return index >= 0 && index < instances.size() ? instances.at(index) : nullptr;
}

EntityInstance* EntityInstanceCollection::appendEntityInstance(EntityInstance* instance)
{
    if (!instance)
        return nullptr;
    instances.append(instance);
    instance->setNewParentItem(this);
    return instance;
}

void EntityInstanceCollection::removeInstance(EntityInstance* instance)
{
    const int index = instances.indexOf(instance);
    if (index < 0)
        return;
    instances.remove(index);
    // An instance that already has another parent keeps it.
    if (instance->parent() == this)
        instance->setNewParentItem(nullptr);
}
