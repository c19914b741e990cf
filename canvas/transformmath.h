#ifndef TRANSFORMMATH_H
#define TRANSFORMMATH_H

#include <QPointF>
#include <QRectF>
#include <array>
#include <functional>

// The geometry of the transform box, free of any item so that it can be checked directly.
namespace TransformMath {

// Size handle numbers run clockwise from the top-left corner.
enum Handle { NoHandle = -3, PivotHandleId = -2, RotateHandleId = -1 };

bool isSizeHandle(int handle);
bool isRightSide(int handle);
bool isLeftSide(int handle);
bool isTopSide(int handle);
bool isBottomSide(int handle);

// The eight size handle places of a box rectangle.
std::array<QPointF, 8> handlePositions(const QRectF& rect);

// The rotation handle: at the pivot's height, 20 screen pixels beyond the right edge, or beyond
// the left edge of a mirrored box, or beyond the pivot when it lies outside the box.
QPointF rotateHandlePosition(const QRectF& rect, const QPointF& pivot, double zoom);

// The same area described from the opposite edges; whole numbers when reversed.
QRectF rectWithReversal(const QRectF& rect, bool reverseX, bool reverseY);

// Handle choice of a press. The predicates answer whether the press lies on the pivot and on a
// size handle (each in its own item coordinates) and whether the pointer hovers them.
struct HandleLayout
{
    std::array<QPointF, 8> handles;
    std::array<bool, 8> handleVisible{};
    QPointF rotate;
    bool rotateVisible = false;
    QPointF pivot;
    bool pivotVisible = false;
};
int manhattanDistance(const QPointF& a, const QPointF& b);
int chooseHandle(const HandleLayout& layout, const QPointF& press, const std::function<bool()>& pressOnPivot,
                 const std::function<bool(int)>& pressOnHandle, const std::function<bool()>& pivotHovered,
                 const std::function<bool(int)>& handleHovered);

// One step of a size drag: the box (left, top, width, height, frame coordinates with the pivot
// at the origin) after the dragged handle follows the mouse. A divisor that is (nearly) zero
// moves the edge only; the result is always finite.
struct ResizeInput
{
    int handle = NoHandle;
    QRectF box;
    QPointF mouse;
    double pivotX = 0.0;
    double pivotY = 0.0;
    bool alt = false;
    bool keepAspect = false;
    double aspectRatio = 1.0;
};
QRectF resizeStep(const ResizeInput& input);

// A size over a reference size; 1 for an empty reference or a non-finite result.
double scaleFromReference(double size, double reference);

// Whole degrees snapped to the nearest multiple of 45 counted from base (also truncated).
double snapAngle(double angle, double base);
// The box angle for a mouse direction in radians; mirrored boxes turn by a half turn more.
double rotationAngle(double radians, bool mirrored, bool snapping, double base);

// How far a mesh column under a bone of the given world scale moves for a drag d measured in the
// mesh parent's frame (of scale parentScale); the plain d when the ratio has no number.
QPointF meshColumnOffset(const QPointF& d, const QPointF& parentScale, const QPointF& boneScale);

// Rounds half away from zero, as pixel-art positions are rounded.
double roundHalfAway(double value);

}

#endif
