/*
 * Solves bone chains in two ways. relaxationStep shifts the joints of a longer chain towards the
 * target and reads the bones' angles off the new positions; twoBoneParentAngle and
 * twoBoneChildAngle work out two angles directly, the first by the cosine rule. The relaxation
 * works in radians, the two-bone functions in degrees, and nothing is kept between calls.
 */
#include "canvas/ikmath.h"

#include <cmath>

#include "model/anglemath.h"

namespace IkMath {

namespace {
const double Pi = 3.14159265358979323846;
}

double degrees(double radians)
{
    return radians * DegreesPerRadian;
}

// fmod leaves less than one turn, so a single correction is enough: -3.5 pi becomes -1.5 pi, then
// 0.5 pi. A non-finite angle gives 0.
double foldAngle(double a)
{
    if (!std::isfinite(a))
        return 0.0;
    a = std::fmod(a, 2.0 * Pi);
    while (a < -Pi)
        a += 2.0 * Pi;
    while (a > Pi)
        a -= 2.0 * Pi;
    return a;
}

void relaxationStep(QVector<Bone_2D_ConstraintRelaxation_World>& j, QVector<Bone_2D_ConstraintRelaxation>& bones,
                    const QPointF& target)
{
    const int n = j.size();
    if (n < 2 || bones.size() < n || !std::isfinite(target.x()) || !std::isfinite(target.y()))
        return;
    // The dragged bone's origin goes to its own length from the target.
    {
        // With the target at x 10, the joint at 0 and a length of 4, the joint moves to 6. A joint
        // almost on the target has no usable direction and stays.
        const double dx = target.x() - j[n - 1].x, dy = target.y() - j[n - 1].y;
        const double sq = dx * dx + dy * dy;
        if (sq > 0.0001) {
            const double d = std::sqrt(sq);
            j[n - 1].x = target.x() - dx * j[n - 1].length / d;
            j[n - 1].y = target.y() - dy * j[n - 1].length / d;
        }
    }
    // Runs from the dragged end towards the root and shares each length error by weight. With
    // length 10, distance 20 and both weights 1, f is (0.5 - 1) / 2 = -0.25, so each joint moves 5
    // towards the other.
    for (int i = n - 2; i >= 1; --i) {
        const double dx = j[i + 1].x - j[i].x, dy = j[i + 1].y - j[i].y;
        const double sq = dx * dx + dy * dy;
        const double weights = j[i].weight + j[i + 1].weight;
        if (sq > 0.0001 && weights > 0.0001) {
            const double f = (j[i].length / std::sqrt(sq) - 1.0) / weights;
            j[i].x -= dx * j[i].weight * f;
            j[i].y -= dy * j[i].weight * f;
            j[i + 1].x += dx * j[i + 1].weight * f;
            j[i + 1].y += dy * j[i + 1].weight * f;
        }
    }
    {
        // The root must not move, so joint 1 takes the whole correction.
        const double dx = j[1].x - j[0].x, dy = j[1].y - j[0].y;
        const double sq = dx * dx + dy * dy;
        if (sq > 0.0001) {
            const double d = std::sqrt(sq);
            j[1].x = j[0].x + dx * j[0].length / d;
            j[1].y = j[0].y + dy * j[0].length / d;
        }
    }
    // Angles are relative to the bone before: world angles of 30 and 50 degrees give 30 and 20.
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = i < n - 1 ? std::atan2(j[i + 1].y - j[i].y, j[i + 1].x - j[i].x)
                                   : std::atan2(target.y() - j[i].y, target.x() - j[i].x);
        bones[i].angle = foldAngle(a - previous);
        previous = a;
    }
}

// A point straight to the right gives 360 and one straight below gives 90.
double directionAngle(const QPointF& from, const QPointF& to)
{
    return 270.0 - degrees(std::atan2(from.x() - to.x(), from.y() - to.y()));
}

double twoBoneParentAngle(const QPointF& parent, double parentAngle, double parentScaleX, bool mirrored,
                          const QPointF& child, double length, const QPointF& target, bool reversed)
{
    const double a = std::hypot(child.x() - parent.x(), child.y() - parent.y());
    const double d = std::hypot(target.x() - parent.x(), target.y() - parent.y());
    const double l = length;
    double result;
    // With a = 3, l = 4 and d = 5 the cosine is 18 / 30 = 0.6, a bend of about 53 degrees. A
    // target too close to reach puts it outside [-1, 1], and acos gives NaN.
    if (d <= a + l) {
        const double bend = degrees(std::acos((a * a + d * d - l * l) / (2.0 * a * d)));
        const double toward = directionAngle(parent, target);
        // The child's origin may lie off the parent's own axis; this is by how much.
        const double offset = directionAngle(parent, child) - parentAngle;
        const double sign = (reversed != mirrored) ? -1.0 : 1.0;
        result = toward + sign * bend - offset;
    } else {
        result = directionAngle(parent, target);
        if (parentScaleX < 0.0)
            result -= 180.0;
    }
    return std::isfinite(result) ? result : parentAngle;
}

double twoBoneChildAngle(const QPointF& child, double childScaleX, bool mirrored, const QPointF& target)
{
    double angle = directionAngle(child, target);
    if (childScaleX < 0.0)
        angle -= 180.0;
    if (mirrored)
        angle -= 360.0;
    return angle;
}

}
