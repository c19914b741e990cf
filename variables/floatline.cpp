/*
 * Computes the line's value at a time by linear blending and wraps it in a temporary key on
 * request.
 */
#include "variables/floatline.h"

double FloatLine::valFromTime(int time, bool looping, double defaultVal, int length) const
{
    // From 10 to 20 at fraction 0.25 this gives 12.5.
    return tweenedValue<FloatKey>(time, looping, defaultVal, length,
                                  [](double a, double b, double fraction) { return a + (b - a) * fraction; });
}

ValKey* FloatLine::createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal, int length) const
{
    if (time < 0 || time > length)
        return nullptr;
    FloatKey* key = new FloatKey(valFromTime(time, looping, defaultVal.toDouble(), length));
    placeKey(key, time);
    return key;
}
