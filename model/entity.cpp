#include "model/entity.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/modellists.h"
#include "model/object.h"

int Entity::currentEntityId = 0;
int Entity::currentObjectId = 0;

Entity::Entity(bool withAnimation) : entityId(currentEntityId++)
{
    Q_UNUSED(withAnimation);
}

Entity::Entity(const Entity& other, bool keepId)
    : entityId(keepId ? other.entityId : currentEntityId++), entityName(other.entityName)
{
}

Entity::~Entity()
{
    clearAllLinksAndChildren();
    if (KelxData* document = parent() ? parent()->toModel() : nullptr)
        document->removeEntity(row());
}

void Entity::clearAllLinksAndChildren()
{
    while (!objects.isEmpty())
        delete objects.takeFirst();
    while (!animations.isEmpty())
        delete animations.takeFirst();
}

void Entity::removeChildItem(KelvaneModelItem* child)
{
    if (!child)
        return;
    bool removed = false;
    if (Animation* animation = child->toAnimation())
        removed = animations.removeOne(animation);
    else if (Object* object = child->toObject())
        removed = objects.removeOne(object);
    if (removed)
        child->setNewParentItem(nullptr);
}

int Entity::indexOfChild(const KelvaneModelItem* child) const
{
    if (!child)
        return -1;
    if (Animation* animation = child->toAnimation())
        return animations.indexOf(animation);
    if (Object* object = child->toObject())
        return objects.indexOf(object);
    return -1;
}

Address Entity::address()
{
    return Address(model(), QVector<int>{entityId}, this);
}

Object* Entity::object(int index) const
{
    return itemAt(objects, index);
}

Object* Entity::objectFromId(int id) const
{
    for (Object* candidate : objects) {
        if (candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

int Entity::appendObject(Object* object, int index, bool newId)
{
    if (!object)
        return -1;
    if (newId)
        object->setId(currentObjectId++);
    insertAt(objects, object, index);
    object->setNewParentItem(this);
    return object->id();
}

Animation* Entity::animation(int index) const
{
    return itemAt(animations, index);
}

Animation* Entity::animationFromId(int id) const
{
    for (Animation* candidate : animations) {
        if (candidate->id() == id)
            return candidate;
    }
    return nullptr;
}

void Entity::appendAnimation(Animation* animation, int index)
{
    if (!animation)
        return;
    insertAt(animations, animation, index);
    animation->setNewParentItem(this);
}
