#include "model/anglemath.h"

namespace {

// Beyond this the ends are first reduced with fmod: the stepping below would
// take long, and with huge values a step of 360 could change nothing at all.
const double LargeAngle = 3600.0;

}

double interpolateAngle(double a, double b, double t)
{
    if (!std::isfinite(a))
        a = 0.0;
    if (!std::isfinite(b))
        b = 0.0;
    if (std::fabs(a) > LargeAngle || std::fabs(b) > LargeAngle) {
        a = std::fmod(a, 360.0);
        b = std::fmod(b, 360.0);
    }
    // Both ends are now at most LargeAngle, so each loop ends within a few steps.
    double d = b - a;
    while (d < -180.0) {
        a -= 360.0;
        d = b - a;
    }
    while (d > 180.0) {
        b -= 360.0;
        d = b - a;
    }
    return wrapAngle360(a + d * t);
}
