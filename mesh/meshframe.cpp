/*
 * Carries canvas points into the frame of a bone or an image. The offset from the frame's position
 * is first turned back by its angle, then each axis is divided by its scale or size, and an axis
 * too small to divide by keeps its old coordinate.
 */
#include "mesh/meshframe.h"

#include <cmath>

#include "model/anglemath.h"
#include "model/displayinfo.h"

double GetXOffset(double x0, double y0, double angle, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy) * std::cos(std::atan2(dy, dx) - angle / DegreesPerRadian);
}

double GetYOffset(double x0, double y0, double angle, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy) * std::sin(std::atan2(dy, dx) - angle / DegreesPerRadian);
}

QPointF getOffset(QPointF p0, double angle, QPointF p1)
{
    const double dx = p1.x() - p0.x();
    const double dy = p1.y() - p0.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Subtracting the frame's angle turns the vector back: from (0, 0) to (0, 2) at 90 degrees the
    // direction becomes 0 and the result about (2, 0).
    const double direction = std::atan2(dy, dx) - angle / DegreesPerRadian;
    return QPointF(length * std::cos(direction), length * std::sin(direction));
}

double divideOrKeep(double value, double divisor, double old)
{
    // The absolute value lets negative (mirrored) scales through, and a NaN divisor fails the
    // comparison and keeps old.
    if (!(std::fabs(divisor) >= MeshFrameEpsilon))
        return old;
    return value / divisor;
}

QPointF mapToBoneFrame(const DisplayInfo& bone, QPointF point, QPointF old)
{
    const QPointF offset = getOffset(bone.pos(), bone.angle(), point);
    return QPointF(divideOrKeep(offset.x(), bone.scaleX(), old.x()), divideOrKeep(offset.y(), bone.scaleY(), old.y()));
}

QPointF mapToTextureCoordinates(const DisplayInfo& image, QPointF point, QPointF old)
{
    const QPointF offset = getOffset(image.pos(), image.angle(), point);
    const double width = image.scaleX() * image.width();
    const double height = image.scaleY() * image.height();
    // With a pivot of 0.5, a scaled width of 100 and an offset of 25, u is 0.75.
    const double u = std::fabs(width) >= MeshFrameEpsilon ? image.pivotX(false) + offset.x() / width : old.x();
    const double v = std::fabs(height) >= MeshFrameEpsilon ? image.pivotY(false) + offset.y() / height : old.y();
    return QPointF(u, v);
}
