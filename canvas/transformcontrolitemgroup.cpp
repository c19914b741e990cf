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

// --- Stand-ins used by the canvas scene's mouse and keyboard handlers; replaced by the
// box's own members.
bool TransformControlItemGroup::handleBeingHovered(bool) const
{
    return false;
}

void TransformControlItemGroup::setPivotPointRatio(double rx, double ry)
{
    boxInfo.setPivot(rx, ry, false);
}
// --- end of stand-ins
