/*
 * Lets packing code drive the program's main entity instance: choose an animation, pose it at a
 * time and read an object's display info in that pose. The instance is fetched afresh on each
 * call, and without one the methods return null, 0 or false or do nothing. Changes stay on that
 * shared instance, so a caller that wants the earlier animation and time back must read them
 * first.
 */
#include "packing/ui/canvasposesampler.h"

#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/displayinfo.h"
#include "model/kelvanesettings.h"

bool CanvasPoseSampler::hasInstance()
{
    return KelvaneSettings::mainInstance() != nullptr;
}

Animation* CanvasPoseSampler::currentAnimation()
{
    EntityInstance* instance = KelvaneSettings::mainInstance();
    return instance ? instance->currentAnimationIndex() : nullptr;
}

void CanvasPoseSampler::setCurrentAnimation(Animation* animation)
{
    if (EntityInstance* instance = KelvaneSettings::mainInstance())
        instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
}

void CanvasPoseSampler::pose(int time)
{
    EntityInstance* instance = KelvaneSettings::mainInstance();
    if (!instance)
        return;
    // Lives until the method returns, so it covers the time change below.
    const KelvaneSettings::SoundMuter muted;
    instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::updateStamp(),
                             DisplayInfo(0, 0, 0, 1, 1, 0, 0, 1, QColor(Qt::white), 200, 200), nullptr, 0.0);
}

int CanvasPoseSampler::currentTime()
{
    EntityInstance* instance = KelvaneSettings::mainInstance();
    return instance ? instance->currentTime(false) : 0;
}

bool CanvasPoseSampler::objectInfo(int objectId, DisplayInfo* info)
{
    EntityInstance* instance = KelvaneSettings::mainInstance();
    ObjectGraphicsProxy* item = instance ? instance->proxyFromObjectId(objectId) : nullptr;
    if (!item)
        return false;
    // A null info just asks whether the object exists.
    if (info)
        *info = item->currentInfo;
    return true;
}
