#include "variables/intline.h"

#include <algorithm>
#include <cmath>
#include <limits>

int IntLine::interpolate(int valueA, int valueB, double fraction)
{
    const double span = double(valueB) - double(valueA);
    const double exact = valueA + span * fraction;
    if (!std::isfinite(exact))
        return valueA;
    // Far above the rounding error of the line above, far below the distance
    // from a whole number of any true value with a time step of 1 ms.
    const double nearest = std::round(exact);
    const double tolerance = 1e-12 * (1.0 + std::abs(double(valueA)) + std::abs(span));
    const double result = std::abs(exact - nearest) <= tolerance ? nearest : std::trunc(exact);
    const double lowest = std::numeric_limits<int>::min();
    const double highest = std::numeric_limits<int>::max();
    return int(std::min(highest, std::max(lowest, result)));
}

int IntLine::valFromTime(int time, bool looping, int defaultVal, int length) const
{
    if (time < 0 || time > length)
        return defaultVal;
    return tweenedValue<IntKey>(time, looping, defaultVal, length, &IntLine::interpolate);
}

ValKey* IntLine::createTempKeyFromTime(int time, bool looping, const QVariant& defaultVal, int length) const
{
    if (time < 0 || time > length)
        return nullptr;
    IntKey* key = new IntKey(valFromTime(time, looping, defaultVal.toInt(), length));
    placeKey(key, time);
    return key;
}
