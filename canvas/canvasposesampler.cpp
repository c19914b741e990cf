/*
 * Answers the pose sampler's calls from the main scene's current entity instance, fetched anew on
 * each call, so no pointer is kept between calls. Without an instance the setters do nothing and
 * the queries give null, 0 or false. objectInfo() copies the transform an item holds at that
 * moment, so pose() the wanted time first.
 */
#include "canvas/canvasposesampler.h"

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/displayinfo.h"
#include "model/kelvanesettings.h"

bool CanvasPoseSampler::hasInstance()
{
    return EditorContext::mainInstance() != nullptr;
}

Animation* CanvasPoseSampler::currentAnimation()
{
    EntityInstance* instance = EditorContext::mainInstance();
    return instance ? instance->currentAnimationIndex() : nullptr;
}

void CanvasPoseSampler::setCurrentAnimation(Animation* animation)
{
    if (EntityInstance* instance = EditorContext::mainInstance())
        instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
}

void CanvasPoseSampler::pose(int time)
{
    EntityInstance* instance = EditorContext::mainInstance();
    if (!instance)
        return;
    // The muter needs a name: an unnamed temporary would be gone before setCurrentTime() runs.
    const KelvaneSettings::SoundMuter muted;
    instance->setCurrentTime(time, false, false, false, false, KelvaneSettings::updateStamp(),
                             DisplayInfo(0, 0, 0, 1, 1, 0, 0, 1, QColor(Qt::white), 200, 200), nullptr, 0.0);
}

int CanvasPoseSampler::currentTime()
{
    EntityInstance* instance = EditorContext::mainInstance();
    return instance ? instance->currentTime(false) : 0;
}

bool CanvasPoseSampler::objectInfo(int objectId, DisplayInfo* info)
{
    EntityInstance* instance = EditorContext::mainInstance();
    ObjectGraphicsProxy* item = instance ? instance->proxyFromObjectId(objectId) : nullptr;
    if (!item)
        return false;
    // A null info turns the call into a plain test of whether the object has an item.
    if (info)
        *info = item->currentInfo;
    return true;
}
