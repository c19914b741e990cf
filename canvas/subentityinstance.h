#ifndef SUBENTITYINSTANCE_H
#define SUBENTITYINSTANCE_H

#include "canvas/entityinstance.h"

// An instance that a sub-entity object of another instance plays.
class SubEntityInstance : public EntityInstance
{
public:
    explicit SubEntityInstance(Entity* entity = nullptr, Animation* animation = nullptr,
                               EntityInstance* onionParent = nullptr);
    ~SubEntityInstance() override;

    int kelvaneItemType() const override { return SubEntityInstanceItem; }
    void advanceTime(double ms);
    // How many sub-entity instances exist.
    static int instanceCount() { return liveInstances; }

private:
    static int liveInstances;
};

#endif
