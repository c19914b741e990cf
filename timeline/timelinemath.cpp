/*
 * Works out snapping, wrapping, rounding and stepping of times from its arguments alone, with no
 * state kept. Snapping goes through snapInterval(), whose result is at least 1, so the grid
 * division cannot be by zero. The step functions join that grid with the animation's length.
 */
#include "timeline/timelinemath.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace TimelineMath {

int snapInterval(double interval)
{
    // Written as a negation because comparisons with NaN are false, so NaN also ends up as 1.
    if (!(interval >= 1.0))
        return 1;
    if (interval >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(interval);
}

int nearestGridTime(int t, double interval)
{
    const qint64 s = snapInterval(interval);
    // For t 250 and s 100 the candidates are 200 and 300; 64 bits keep b from overflowing near the
    // int limit.
    const qint64 a = (qint64(t) / s) * s;
    const qint64 b = a + s;
    const qint64 result = std::llabs(t - a) < std::llabs(t - b) ? a : b;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), result, std::numeric_limits<int>::max()));
}

int wrapTime(int t, int length)
{
    if (length <= 0)
        return 0;
    if (t > length) {
        t = t % length;
        return t == 0 ? length : t;
    }
    if (t < 0) {
        // With length 1000, -1 becomes 999 and -1000 becomes 0.
        t = t % length;
        return t == 0 ? 0 : t + length;
    }
    return t;
}

int roundToCoolValue(int v)
{
    if (v <= 0)
        return 0;
    const int e = int(std::ceil(std::log10(double(v))));
    // For v 130, e is 3 and p is 100, giving 200; 340 gives 500 and 700 gives 1000.
    const int p = int(std::pow(10.0, e - 1));
    if (v < 2 * p)
        return 2 * p;
    if (v < 5 * p)
        return 5 * p;
    return int(std::pow(10.0, e));
}

int roundToCoolSnapValue(int v, int s)
{
    if (s < 1)
        s = 1;
    if (v % s == 0)
        return v;
    return (v / s + 1) * s;
}

int timeFromX(double x, double zoom, int length)
{
    if (zoom == 0.0 || !std::isfinite(x) || !std::isfinite(zoom))
        return 0;
    // Adding a half before truncation rounds: x 25 at zoom 2 gives 13.
    const double t = x / zoom + 0.5;
    const double limit = double(std::numeric_limits<int>::max());
    int time = t >= limit ? std::numeric_limits<int>::max() : t <= -limit ? -std::numeric_limits<int>::max() : int(t);
    if (length >= 0)
        time = qBound(0, time, length);
    return time;
}

int stepPrevious(int current, int length, bool snapping, double interval)
{
    if (length <= 0)
        return current;
    if (!snapping)
        return wrapTime(current - 1, length);
    const int s = snapInterval(interval);
    // From 0 the step goes to the last grid time: length 1100 with step 300 rounds to 1200, then
    // drops to 900.
    if (current == 0) {
        int t = nearestGridTime(length, s);
        if (t > length)
            t -= s;
        return wrapTime(t, length);
    }
    return wrapTime(nearestGridTime(current - s, s), length);
}

int stepNext(int current, int length, bool snapping, double interval)
{
    if (length <= 0)
        return current;
    if (!snapping)
        return wrapTime(current + 1, length);
    const int s = snapInterval(interval);
    const int t = nearestGridTime(current + s, s);
    // Passing the end restarts at 0, whereas the unsnapped step wraps length + 1 to 1.
    return t > length ? 0 : t;
}

}
