/*
 * Blends the sub-entity playback of two keys and turns positions read from a project file into an
 * animation address. Positions stored by setLoadPositions() don't affect animation() until
 * resolve() looks them up.
 */
#include "model/entityinfo.h"

#include "document/kelxdata.h"
#include "model/animation.h"

// The animation switches to b's only once t reaches 1, while the method stays a's even then. With
// Speed, ratios 0.5 and 1.5 at t = 0.25 give 0.75.
EntityInfo::EntityInfo(const EntityInfo& a, const EntityInfo& b, double t)
    : animationAddr(t >= 1.0 ? b.animationAddr : a.animationAddr),
      timeRatioValue(a.timeRatioValue),
      speedRatioValue(a.speedRatioValue),
      method(a.method)
{
    // Only the ratio that drives the time is blended; the other keeps a's value.
    if (method == Speed)
        speedRatioValue = a.speedRatioValue + (b.speedRatioValue - a.speedRatioValue) * t;
    else if (method == AbsoluteTime)
        timeRatioValue = a.timeRatioValue + (b.timeRatioValue - a.timeRatioValue) * t;
}

Animation* EntityInfo::animation() const
{
    return animationAddr.isEmpty() ? nullptr : animationAddr->animation();
}

void EntityInfo::setLoadPositions(int entityPosition, int animationPosition)
{
    loadEntity = entityPosition < 0 ? -1 : entityPosition;
    loadAnimation = animationPosition < 0 ? -1 : animationPosition;
}

void EntityInfo::resolve(KelxData* document)
{
    // Without a complete pair the address stays as it is, so a second call changes nothing.
    if (!hasLoadPositions())
        return;
    Animation* found = document ? document->animationFromNumericIndexes(loadEntity, loadAnimation) : nullptr;
    if (found)
        animationAddr = found->address();
    else
        animationAddr = AddressWrapper();
    loadEntity = -1;
    loadAnimation = -1;
}
