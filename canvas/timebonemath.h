#ifndef TIMEBONEMATH_H
#define TIMEBONEMATH_H

#include <QVector>

// Turns a time bone's angle into the time ratio of the sub-entity it drives.
namespace TimeBoneMath {

struct AngleKey
{
    double angle = 0.0; // relative to the parent, degrees
    int time = 0;       // ms
};

// b - a brought into [-180, 180] by whole turns.
double wrappedDifference(double a, double b);
// b lies above a (equal angles do not).
bool liesAbove(double a, double b);
// A relative angle brought into [0, 360].
double normalizedAngle(double angle);

struct Result
{
    bool inPair = false;   // cur lies between two keys: ratio from that pair
    double ratio = 0.0;
    double endAngle = 0.0; // when not in a pair: the nearer end's key angle, to snap the bone to
};

// The ratio for the bone at relative angle cur (already normalised) over keys in key order,
// with the played animation's length in ms. Needs at least two keys.
Result timeRatio(const QVector<AngleKey>& keys, double cur, int length);

}

#endif
