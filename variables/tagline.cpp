#include "variables/tagline.h"

TagState TagLine::valFromTime(int time, bool looping) const
{
    if (lineKeys.isEmpty())
        return TagState();
    if (time < lineKeys.first().time())
        return looping ? lineKeys.last().state() : TagState();
    return static_cast<const TagKey*>(currentKeyFromTime(time, looping))->state();
}

ValKey* TagLine::createTempKeyFromTime(int time, bool looping, const QVariant&, int length) const
{
    if (time < 0 || time > length)
        return nullptr;
    const ValKey* inForce = currentKeyFromTime(time, looping);
    ValKey* key = inForce ? inForce->clone(true) : new TagKey();
    placeKey(key, time);
    return key;
}
