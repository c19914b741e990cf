#ifndef ONIONSKINENTITYINSTANCE_H
#define ONIONSKINENTITYINSTANCE_H

#include "canvas/entityinstance.h"

// An instance drawn faintly at a neighbouring mainline key.
class OnionSkinEntityInstance : public EntityInstance
{
public:
    explicit OnionSkinEntityInstance(EntityInstance* owner = nullptr);
    ~OnionSkinEntityInstance() override;

    int kelvaneItemType() const override { return OnionSkinEntityInstanceItem; }
};

#endif
