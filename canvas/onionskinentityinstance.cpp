/*
 * Ties an onion skin to its owning instance; the destructor finds the owner through parent(), so
 * removeOnion() must precede setNewParentItem(nullptr).
 */
#include "canvas/onionskinentityinstance.h"
#include "canvas/canvasitems.h"

OnionSkinEntityInstance::OnionSkinEntityInstance(EntityInstance* owner) : EntityInstance(nullptr, nullptr, owner) {}

OnionSkinEntityInstance::~OnionSkinEntityInstance()
{
    clearAllLinksAndChildren();
    if (EntityInstance* owner = parent() ? CanvasItems::entityInstance(parent(), false) : nullptr)
        owner->removeOnion(this);
    setNewParentItem(nullptr);
}
