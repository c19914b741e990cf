/*
 * Adds an instance count, detaching on destruction and speed-scaled time to EntityInstance, for
 * instances played by a sub-entity object.
 */
#include "canvas/subentityinstance.h"

#include <cmath>

#include "canvas/canvasitems.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"

int SubEntityInstance::liveInstances = 0;

SubEntityInstance::SubEntityInstance(Entity* entity, Animation* animation, EntityInstance* onionParent)
    : EntityInstance(entity, animation, onionParent)
{
    ++liveInstances;
}

SubEntityInstance::~SubEntityInstance()
{
    --liveInstances;
    clearAllLinksAndChildren();
    // The owner is found through parent(), so it must be told to forget this instance before the
    // parent link is cut below.
    if (EntityInstance* owner = parent() ? CanvasItems::entityInstance(parent(), false) : nullptr)
        owner->removeSubProx(this);
    setNewParentItem(nullptr);
}

void SubEntityInstance::advanceTime(double ms)
{
    if (ms == 0.0)
        return;
    double step = ms;
    ObjectGraphicsProxy* carrier = subEntityProx();
    if (carrier && carrier->currentEntityInfo.isUsingSpeed() && currentAnimationIndex()) {
        const double ratio = carrier->currentEntityInfo.speedRatio();
        // A ratio of -0.5 turns 16 ms into -8; a ratio that isn't finite counts as 0.
        step = ms * (std::isfinite(ratio) ? ratio : 0.0);
        stepTime(step);
    }
    // The limits keep the value within int, since converting a larger double would be undefined.
    EntityInstance::advanceTime(static_cast<int>(std::trunc(qBound(-1e9, step, 1e9))));
}
