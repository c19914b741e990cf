#include "canvas/onionskinentityinstance.h"

OnionSkinEntityInstance::OnionSkinEntityInstance(EntityInstance* owner) : EntityInstance(nullptr, nullptr, owner) {}

OnionSkinEntityInstance::~OnionSkinEntityInstance()
{
    clearAllLinksAndChildren();
    if (EntityInstance* owner = parent() ? parent()->toEntityInstance(false) : nullptr)
        owner->removeOnion(this);
    setNewParentItem(nullptr);
}
