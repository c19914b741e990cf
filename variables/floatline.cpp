#include "variables/floatline.h"

double FloatLine::valFromTime(int time, bool looping, double defaultVal, int length) const
{
    const TweenableKey* keyA = nullptr;
    const TweenableKey* keyB = nullptr;
    double fraction = 0.0;
    valKeyAAndBFromTime(time, length, looping, keyA, keyB, fraction);
    if (!keyA)
        return defaultVal;
    const double valueA = static_cast<const FloatKey*>(keyA)->value();
    if (!keyB)
        return valueA;
    return valueA + (static_cast<const FloatKey*>(keyB)->value() - valueA) * fraction;
}

ValKey* FloatLine::createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal, int length) const
{
    if (time < 0 || time > length)
        return nullptr;
    FloatKey* key = new FloatKey(valFromTime(time, looping, defaultVal.toDouble(), length));
    placeKey(key, time);
    return key;
}
