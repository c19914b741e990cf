#include "canvas/transformcontrolitemgroup.h"

void TransformControlItemGroup::setIdentityState(ObjectGraphicsProxy* item, bool)
{
    current = item;
}

void TransformControlItemGroup::setBoxToChildren(bool) {}
