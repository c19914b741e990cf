#ifndef ANGLEMATH_H
#define ANGLEMATH_H

#include <cmath>

// Degrees per radian; angles are turned into radians by dividing by it.
constexpr double DegreesPerRadian = 57.29577951308232;

// Wraps into 0 ... 360 as "add 360 while below 0, then subtract 360 while
// above 360" would, so 0 and 360 both stay. Non-finite angles become 0.
inline double wrapAngle360(double angle)
{
    if (!std::isfinite(angle))
        return 0.0;
    if (angle < 0.0) {
        // fmod is exact; -0.0 becomes 0.0 through the addition.
        const double rest = std::fmod(angle, 360.0);
        return rest < 0.0 ? rest + 360.0 : rest + 0.0;
    }
    if (angle > 360.0) {
        const double rest = std::fmod(angle, 360.0);
        return rest == 0.0 ? 360.0 : rest;
    }
    return angle;
}

// The angle at t between a (t = 0) and b (t = 1), turning the short way,
// wrapped into 0 ... 360. A difference of exactly 180 turns through
// increasing angles, -180 through decreasing ones. Non-finite ends count as 0.
double interpolateAngle(double a, double b, double t);

#endif
