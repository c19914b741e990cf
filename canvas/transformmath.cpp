/*
 * Computes the transform box's geometry from plain numbers: where the handles sit, which one a
 * press takes, and what box, scale or angle a drag leads to. The functions keep no state;
 * chooseHandle asks about items only through the predicates passed to it. Handle numbers tie the
 * parts together: the order in handlePositions must match the side tests by which resizeStep picks
 * the edges to move.
 */
#include "canvas/transformmath.h"

#include <cmath>

#include "model/anglemath.h"

namespace TransformMath {

namespace {

// Below this a ratio's divisor counts as zero.
const double TinyDivisor = 1e-6;

bool finite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

bool nearEdge(double fraction)
{
    // Counts on both sides of an edge: 0.95 and 1.05 are near, 0.2 is not.
    return std::fabs(fraction) < 0.1 || std::fabs(fraction - 1.0) < 0.1;
}

}

bool isSizeHandle(int handle)
{
    return handle >= 0 && handle <= 7;
}

bool isRightSide(int handle)
{
    return handle == 2 || handle == 3 || handle == 4;
}

bool isLeftSide(int handle)
{
    return handle == 0 || handle == 6 || handle == 7;
}

bool isTopSide(int handle)
{
    return handle == 0 || handle == 1 || handle == 2;
}

bool isBottomSide(int handle)
{
    return handle == 4 || handle == 5 || handle == 6;
}

std::array<QPointF, 8> handlePositions(const QRectF& r)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The index is the handle number. With a negative width handle 3 still sits at x + w, then the
    // left edge.
    return {QPointF(x, y),         QPointF(x + w / 2, y),     QPointF(x + w, y), QPointF(x + w, y + h / 2),
            QPointF(x + w, y + h), QPointF(x + w / 2, y + h), QPointF(x, y + h), QPointF(x, y + h / 2)};
}

QPointF rotateHandlePosition(const QRectF& rect, const QPointF& pivot, double zoom)
{
    // Dividing by the zoom keeps the gap constant on screen: 10 units at zoom 2.
    const double offset = 20.0 / (zoom > 0.0 && std::isfinite(zoom) ? zoom : 1.0);
    const double right = rect.x() + rect.width();
    const double x = rect.width() >= 0.0 ? std::max(pivot.x(), right) + offset : std::min(pivot.x(), right) - offset;
    return QPointF(x, pivot.y());
}

QRectF rectWithReversal(const QRectF& rect, bool reverseX, bool reverseY)
{
    QRectF result = rect;
    if (reverseX)
        result = QRectF(result.x() + result.width(), result.y(), -result.width(), result.height());
    if (reverseY)
        result = QRectF(result.x(), result.y() + result.height(), result.width(), -result.height());
    // Truncates towards zero, and only after a reversal: x 10.5 with width 20 becomes x 30 with
    // width -20.
    if (reverseX || reverseY)
        result = QRectF(std::trunc(result.x()), std::trunc(result.y()), std::trunc(result.width()),
                        std::trunc(result.height()));
    return result;
}

int manhattanDistance(const QPointF& a, const QPointF& b)
{
    const double d = std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y());
    // The cap keeps the cast within int, and NaN ends here too. It exceeds chooseHandle's starting
    // best, so such a handle is not taken.
    if (!std::isfinite(d) || d > 1e9)
        return 1000000000;
    return static_cast<int>(d);
}

int chooseHandle(const HandleLayout& layout, const QPointF& press, const std::function<bool()>& pressOnPivot,
                 const std::function<bool(int)>& pressOnHandle, const std::function<bool()>& pivotHovered,
                 const std::function<bool(int)>& handleHovered)
{
    int choice = NoHandle;
    int best = 10000000;
    for (int i = 0; i < 8; ++i) {
        if (!layout.handleVisible[static_cast<size_t>(i)])
            continue;
        const int d = manhattanDistance(layout.handles[static_cast<size_t>(i)], press);
        // Strictly less, so on a tie the lower-numbered handle wins.
        if (d < best) {
            best = d;
            choice = i;
        }
    }
    if (layout.rotateVisible) {
        const int d = manhattanDistance(layout.rotate, press);
        if (d < best) {
            best = d;
            choice = RotateHandleId;
        }
    }
    if (layout.pivotVisible) {
        const int d = manhattanDistance(layout.pivot, press);
        // The pivot wins outright only when strictly nearer. Otherwise it can still take the press
        // from a size handle, if it is hit or hovered and that handle is not; a rotation handle at
        // least as near keeps the press.
        if (best > d) {
            choice = PivotHandleId;
        } else if (isSizeHandle(choice)) {
            if (pressOnPivot() && !pressOnHandle(choice))
                choice = PivotHandleId;
            else if (pivotHovered() && !handleHovered(choice))
                choice = PivotHandleId;
        }
    }
    return choice;
}

QRectF resizeStep(const ResizeInput& in)
{
    double l = in.box.x(), t = in.box.y(), w = in.box.width(), h = in.box.height();
    double mx = in.mouse.x(), my = in.mouse.y();
    if (!finite(in.box) || !std::isfinite(mx) || !std::isfinite(my) || !isSizeHandle(in.handle))
        return in.box;
    const double r0 = l + w;
    const double b0 = t + h;
    const bool dampX = nearEdge(in.pivotX);
    const bool dampY = nearEdge(in.pivotY);
    const double aspect = std::isfinite(in.aspectRatio) ? in.aspectRatio : 1.0;
    bool skipVertical = false;

    if (isRightSide(in.handle)) {
        // With the pivot near a side edge, the mouse travel is cut to a fifth: from r0 = 50, a
        // mouse at 75 counts as 55.
        if (dampX)
            mx = r0 + (mx - r0) * 0.2;
        if (in.alt || std::fabs(r0) < TinyDivisor) {
            w = mx - l;
        } else {
            // Scales both edges about the pivot at 0: l = -50, w = 100 and mx = 75 give r = 1.5, l
            // = -75, w = 150. With alt, l stays and w becomes 125.
            const double r = mx / r0;
            l = l * r;
            w = mx - l;
            if (in.keepAspect) {
                t *= r;
                h *= r;
                // The height already has this ratio; running the vertical part for a corner would
                // change it again.
                skipVertical = true;
            }
        }
    } else if (isLeftSide(in.handle)) {
        if (dampX)
            mx = l + (mx - l) * 0.2;
        if (in.alt || std::fabs(l) < TinyDivisor) {
            // Needs the old l, so it comes before l moves; the right edge stays put.
            w = w - (mx - l);
            l = mx;
        } else {
            const double r = mx / l;
            w = r0 * r - mx;
            l = mx;
            if (in.keepAspect) {
                t *= r;
                h *= r;
                skipVertical = true;
            }
        }
    }

    if (!skipVertical) {
        if (isBottomSide(in.handle)) {
            if (dampY)
                my = b0 + (my - b0) * 0.2;
            h = my - t;
            const bool corner = in.handle != 5;
            if (in.keepAspect && corner)
                h = w * aspect;
            if (!in.alt && std::fabs(b0) >= TinyDivisor) {
                const double r = my / b0;
                const double top = t * r;
                // Corrects h for the moved top while t is still the old one: t = -20, b0 = 20, my
                // = 30 give top = -30 and h = 50 + 10 = 60.
                h -= top - t;
                t = top;
                if (in.keepAspect) {
                    l *= r;
                    w *= r;
                }
            }
        } else if (isTopSide(in.handle)) {
            if (dampY)
                my = t + (my - t) * 0.2;
            const bool corner = in.handle != 1;
            double top = my;
            if (in.keepAspect && corner)
                top = b0 - w * aspect;
            if (!in.alt && std::fabs(t) >= TinyDivisor) {
                const double r = my / t;
                h = b0 * r - top;
                if (in.keepAspect) {
                    l *= r;
                    w *= r;
                }
            } else {
                h = b0 - top;
            }
            t = top;
        }
    }
    const QRectF result(l, t, w, h);
    // Finite input can still overflow; the step is then dropped.
    return finite(result) ? result : in.box;
}

double scaleFromReference(double size, double reference)
{
    if (!std::isfinite(reference) || std::fabs(reference) < 1e-9)
        return 1.0;
    // The sign survives: a size of -50 over 100 gives -0.5, a mirrored scale.
    const double scale = size / reference;
    return std::isfinite(scale) ? scale : 1.0;
}

double snapAngle(double angle, double base)
{
    if (!std::isfinite(angle))
        return std::isfinite(base) ? std::trunc(base) : 0.0;
    const double b = std::isfinite(base) ? std::trunc(base) : 0.0;
    const double a = std::trunc(angle);
    // Steps count from base, not from 0: angle 80.7 and base 10.5 truncate to 80 and 10, 70 / 45
    // rounds to 2, and the result is 100.
    return b + 45.0 * std::round((a - b) / 45.0);
}

double rotationAngle(double radians, bool mirrored, bool snapping, double base)
{
    double angle = radians * DegreesPerRadian;
    if (mirrored)
        angle += 180.0;
    // Done before snapping, so a NaN direction turns into 0 and then snaps like any other angle.
    if (!std::isfinite(angle))
        angle = 0.0;
    return snapping ? snapAngle(angle, base) : angle;
}

QPointF meshColumnOffset(const QPointF& d, const QPointF& parentScale, const QPointF& boneScale)
{
    const double x = d.x() * parentScale.x() / boneScale.x();
    const double y = d.y() * parentScale.y() / boneScale.y();
    // A zero bone scale yields infinity or NaN; both axes then fall back together.
    if (!std::isfinite(x) || !std::isfinite(y))
        return d;
    return QPointF(x, y);
}

double roundHalfAway(double value)
{
    if (!std::isfinite(value))
        return value;
    return value >= 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
}

}
