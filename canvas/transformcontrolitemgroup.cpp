#include "canvas/transformcontrolitemgroup.h"

void TransformControlItemGroup::setIdentityState(ObjectGraphicsProxy* item, bool)
{
    if (item)
        current = item;
}

void TransformControlItemGroup::addChild(ObjectGraphicsProxy* item)
{
    if (item && !childItems.contains(item))
        childItems.append(item);
}

void TransformControlItemGroup::removeChild(ObjectGraphicsProxy* item)
{
    childItems.removeAll(item);
    if (current == item)
        current = nullptr;
}

void TransformControlItemGroup::clearChildren()
{
    childItems.clear();
    current = nullptr;
}
