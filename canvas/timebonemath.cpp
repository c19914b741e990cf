/*
 * Finds the pair of neighbouring keys whose shorter arc holds the bone's angle and interpolates
 * between their times; outside the pairs it picks the nearer end of the key range. Side tests go
 * through wrappedDifference, so that 350 and 10 count as 20 degrees apart, not 340. The functions
 * keep no state between calls.
 */
#include "canvas/timebonemath.h"

#include <cmath>

namespace TimeBoneMath {

double wrappedDifference(double a, double b)
{
    double d = b - a;
    if (!std::isfinite(d))
        return 0.0;
    d = std::fmod(d, 360.0);
    while (d < -180.0)
        d += 360.0;
    while (d > 180.0)
        d -= 360.0;
    return d;
}

bool liesAbove(double a, double b)
{
    return wrappedDifference(a, b) > 0.0;
}

double normalizedAngle(double angle)
{
    if (!std::isfinite(angle))
        return 0.0;
    if (std::fabs(angle) > 3600.0)
        angle = std::fmod(angle, 360.0);
    while (angle < 0.0)
        angle += 360.0;
    while (angle > 360.0)
        angle -= 360.0;
    return angle;
}

Result timeRatio(const QVector<AngleKey>& keys, double cur, int length)
{
    Result result;
    if (keys.size() < 2 || !std::isfinite(cur))
        return result;
    const double first = keys.first().angle;
    const double last = keys.last().angle;
    const bool upward = liesAbove(first, keys.at(1).angle);
    const double upper = upward ? last : first;
    const double lower = upward ? first : last;

    for (int i = 0; i + 1 < keys.size(); ++i) {
        double a = keys.at(i).angle;
        double b = keys.at(i + 1).angle;
        if (!std::isfinite(a) || !std::isfinite(b))
            continue;
        // Far-off angles are brought near first so that the unwrapping below stays short.
        if (std::fabs(a) > 3600.0)
            a = std::fmod(a, 360.0);
        if (std::fabs(b) > 3600.0)
            b = std::fmod(b, 360.0);
        const bool aAbove = liesAbove(cur, a);
        const bool bAbove = liesAbove(cur, b);
        // The pair must straddle cur, and its own shorter way from a to b must pass through cur;
        // without the second test, keys around the far side of the circle would match as well.
        if (aAbove == bAbove || liesAbove(a, b) != bAbove)
            continue;
        if (bAbove) {
            while (cur < a)
                a -= 360.0;
            while (b < cur)
                b += 360.0;
        } else {
            while (cur < b)
                b -= 360.0;
            while (a < cur)
                a += 360.0;
        }
        // Keys at 350 (0 ms) and 10 (1000 ms) with cur at 5: a is unwrapped to -10, f is 15 / 20 =
        // 0.75, and a length of 1000 gives a ratio of 0.75.
        const double f = a == b ? 0.0 : (cur - a) / (b - a);
        const double ta = keys.at(i).time, tb = keys.at(i + 1).time;
        result.inPair = true;
        result.ratio = length == 0 ? 0.0 : (ta + (tb - ta) * f) / length;
        if (!std::isfinite(result.ratio))
            result.ratio = 0.0;
        return result;
    }

    double toUpper, toLower;
    if (upper <= cur) {
        toUpper = cur - upper;
        // With ends at 10 and 90 and cur at 200, the upper end is 110 away and the lower 160 + 10
        // = 170, so the upper one wins.
        toLower = (360.0 - cur) + lower;
    } else if (lower < cur) {
        toUpper = toLower = 0.0;
    } else {
        // Below the lower end: the way to the upper end runs back through 360.
        toUpper = cur + (360.0 - upper);
        toLower = lower - cur;
    }
    const bool toUpperEnd = toUpper < toLower;
    result.endAngle = toUpperEnd ? upper : lower;
    if (!std::isfinite(result.endAngle))
        result.endAngle = 0.0;
    // The upper end is the last key when the keys run upward, the first otherwise.
    const bool lastEnd = toUpperEnd == upward;
    result.ratio = lastEnd ? 1.0 : 0.0;
    return result;
}

}
