/*
 * Holds the arithmetic on mesh control points: blending two of them, carrying one out of its
 * bone's frame, and evaluating a Bezier curve through a column. Blends and curves treat position
 * and texture coordinate alike, while turning and scaling touch the position alone.
 */
#include "mesh/vert.h"

#include <QVarLengthArray>

#include <cmath>

#include "model/anglemath.h"
#include "model/displayinfo.h"

// The turn comes before the offset: (1, 0) turned by 90 with offset (10, 20) gives (10, 21).
QPointF rotatePoint(QPointF p, double angle, QPointF offset)
{
    const double a = angle / DegreesPerRadian;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return QPointF(p.x() * c - p.y() * s + offset.x(), p.x() * s + p.y() * c + offset.y());
}

Vert::Vert(double x, double y, double u, double v) : x(x), y(y), u(u), v(v) {}

Vert::Vert(QPointF pos, QPointF uv) : x(pos.x()), y(pos.y()), u(uv.x()), v(uv.y()) {}

Vert::Vert(const Vert& a, const Vert& b, double t)
    : x(a.x + (b.x - a.x) * t), y(a.y + (b.y - a.y) * t), u(a.u + (b.u - a.u) * t), v(a.v + (b.v - a.v) * t)
{
}

Vert::Vert(const Vert& vert, const DisplayInfo& frame) : u(vert.u), v(vert.v)
{
    // Scaling must precede the turn because the scales belong to the frame's own axes. With scale
    // 3, angle 90 and position (10, 0), the point (2, 0) becomes (6, 0), then (0, 6), then (10,
    // 6).
    const QPointF p = rotatePoint(QPointF(vert.x * frame.scaleX(), vert.y * frame.scaleY()), frame.angle(), frame.pos());
    x = p.x();
    y = p.y();
}

Vert::Vert(const QVector<Vert>& column, double t)
{
    *this = bezier(column.constData(), column.size(), t);
}

Vert Vert::bezier(const Vert* points, int count, double t)
{
    if (count <= 0 || !points)
        return Vert();
    if (count == 1)
        return points[0];
    if (count == 2)
        return Vert(points[0], points[1], t);
    // de Casteljau: each pass replaces the list by the lerps of its neighbours.
    QVarLengthArray<Vert, 8> work(points, points + count);
    // n is the number of blends left in the pass. Going upwards lets a pass work in place, since
    // work[i + 1] still holds its old value when work[i] is written. At t 0.5, x values 0, 10, 0
    // become 5, 5 and then 5.
    for (int n = count - 1; n > 0; --n) {
        for (int i = 0; i < n; ++i)
            work[i] = Vert(work[i], work[i + 1], t);
    }
    return work[0];
}

void Vert::setXY(double newX, double newY)
{
    x = newX;
    y = newY;
}

void Vert::setXY(QPointF pos)
{
    setXY(pos.x(), pos.y());
}

void Vert::setUV(double newU, double newV)
{
    u = newU;
    v = newV;
}

void Vert::setUV(QPointF uv)
{
    setUV(uv.x(), uv.y());
}

Vert Vert::rotated(QPointF offset, double angle) const
{
    return Vert(rotatePoint(pos(), angle, offset), uv());
}

// Compares exactly, so values that differ by rounding alone count as different.
bool Vert::operator==(const Vert& other) const
{
    return x == other.x && y == other.y && u == other.u && v == other.v;
}
