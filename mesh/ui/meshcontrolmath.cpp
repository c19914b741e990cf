/*
 * Computes where mesh handles and arrows sit, how far along a line a point falls, and where
 * regular grid points lie. The functions keep no state and work only on their arguments, so call
 * order doesn't matter. Input such as points that meet, a single row or column, or a zero scale
 * gives a defined value instead of a division by zero.
 */
#include "mesh/ui/meshcontrolmath.h"

#include <algorithm>
#include <cmath>

#include "mesh/meshframe.h"
#include "model/anglemath.h"
#include "model/displayinfo.h"

QPointF rotatePointz(QPointF p, double degrees)
{
    const double a = degrees / DegreesPerRadian;
    return QPointF(p.x() * std::cos(a) - p.y() * std::sin(a), p.x() * std::sin(a) + p.y() * std::cos(a));
}

QPointF placeInFrame(QPointF point, const DisplayInfo& frame)
{
    // Scaling comes before turning, so the scales act along the bone's own axes.
    return frame.pos() + rotatePointz(QPointF(point.x() * frame.scaleX(), point.y() * frame.scaleY()), frame.angle());
}

double directionDegrees(QPointF from, QPointF to)
{
    return std::atan2(to.y() - from.y(), to.x() - from.x()) * DegreesPerRadian;
}

double extendArrowRotation(QPointF h0, QPointF h1)
{
    return directionDegrees(h1, h0) + 90.0;
}

QPointF extendArrowPos(QPointF h0, QPointF h1)
{
    // For h0 (0, 0) and h1 (0, 100) the rotation is -90 + 90 = 0, which puts the arrow at (-15,
    // 50).
    return (h0 + h1) / 2.0 + rotatePointz(QPointF(-15.0, 0.0), extendArrowRotation(h0, h1));
}

double splitParameter(QPointF m, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length = std::hypot(ab.x(), ab.y());
    if (!(length > 0.0) || !std::isfinite(length))
        return 0.0;
    const QPointF am = m - a;
    // With a (0, 0), b (10, 0) and m (4, 7), t is 40 / 100 = 0.4; the sideways 7 plays no part.
    const double t = (am.x() * ab.x() + am.y() * ab.y()) / (length * length);
    if (!std::isfinite(t))
        return 0.0;
    return std::clamp(t, 0.0, 1.0);
}

QPointF regularTextureCoordinate(int column, int row, int columns, int rows)
{
    return QPointF(columns > 1 ? column / double(columns - 1) : 0.0, rows > 1 ? row / double(rows - 1) : 0.0);
}

QPointF regularPosition(int column, int row, int columns, int rows, QSizeF image)
{
    const QPointF uv = regularTextureCoordinate(column, row, columns, rows);
    return QPointF(uv.x() * image.width(), uv.y() * image.height());
}

QSize uvDialogSize(QRectF sceneRect)
{
    const int width = std::min(500, int(sceneRect.width() + 40.0));
    const int height = std::min(500, int(sceneRect.height() + 40.0));
    return QSize(width, height);
}

QPointF rescaleBetweenBones(QPointF d, const DisplayInfo& from, const DisplayInfo& to)
{
    // A shift of 10 from a scale of 2 to a scale of 4 becomes 5.
    return QPointF(divideOrKeep(d.x() * from.scaleX(), to.scaleX(), d.x()),
                   divideOrKeep(d.y() * from.scaleY(), to.scaleY(), d.y()));
}
