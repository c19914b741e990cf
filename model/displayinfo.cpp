/*
 * Holds one pose (position, angle, scales, size, alpha, tint and pivot) and converts it between a
 * parent's space and the space that parent stands in. The pivot has two sources: while the link
 * leads to a file, that file's default pivot is read, otherwise the stored pair. Copies and blends
 * therefore carry the link along with the stored pair. unmapFromParent applies a parent's pose and
 * mapToParentInfo takes it off; both build on the two point mappings and change nothing when the
 * parent is an identity pose. Angles are kept in degrees and turned to radians only for the
 * trigonometry.
 */
#include "model/displayinfo.h"

#include <QGraphicsItem>
#include <QPixmap>

#include <cmath>

#include "document/file.h"
#include "document/folder.h"
#include "model/anglemath.h"

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// value / divisor, or value itself where that would not be finite (a zero,
// non-finite or vanishing scale), so that nothing non-finite reaches a key.
double divideByScale(double value, double divisor)
{
    if (divisor == 0.0 || !std::isfinite(divisor))
        return value;
    const double quotient = value / divisor;
    return std::isfinite(quotient) ? quotient : value;
}

// t is not clamped, so values outside 0 to 1 extrapolate: from 10 to 20 at 1.5 gives 25.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

int lerpChannel(int a, int b, double t)
{
    const double value = a + (b - a) * t;
    // NaN fails both tests and ends at 0; extrapolated values are kept in range.
    if (!(value > 0.0))
        return 0;
    // The fraction is cut off, not rounded: halfway from 0 to 255 is 127.5 and gives 127.
    return value >= 255.0 ? 255 : int(value);
}

}

DisplayInfo::DisplayInfo() = default;

// Values are stored as given; the pivot setters, by contrast, turn a non-finite pivot into 0.
DisplayInfo::DisplayInfo(double x, double y, double angle, double scaleX, double scaleY, double pivotX,
                         double pivotY, double alpha, const QColor& tint, double width, double height)
    : posX(x), posY(y), rotation(angle), scaleXValue(scaleX), scaleYValue(scaleY), widthValue(width),
      heightValue(height), alphaValue(alpha), tintColor(tint), storedPivotX(pivotX), storedPivotY(pivotY)
{
}

DisplayInfo::DisplayInfo(const DisplayInfo& a, const DisplayInfo& b, double t)
{
    setToBlend(a, b, t);
}

DisplayInfo::DisplayInfo(const DisplayInfo& other) : link(other.link)
{
    copyValues(other);
}

// The link is moved first, so other.link can no longer tell whether it was valid. The check for
// followsDefaultPivot is made on the link now held here instead.
DisplayInfo::DisplayInfo(DisplayInfo&& other) noexcept : link(std::move(other.link))
{
    copyValuesFollowing(other, link);
}

DisplayInfo& DisplayInfo::operator=(DisplayInfo&& other) noexcept
{
    if (this != &other) {
        link = std::move(other.link);
        copyValuesFollowing(other, link);
    }
    return *this;
}

// Each field is read from both poses before it is overwritten, so the result may also be written
// into a or b. The pivot is not blended: the one a shows, from its file or its stored pair, is
// kept whole, together with a's link.
void DisplayInfo::setToBlend(const DisplayInfo& a, const DisplayInfo& b, double t)
{
    // a's pivot is read first: this may be a.
    const double pivotXValue = a.pivotX(false);
    const double pivotYValue = a.pivotY(false);
    posX = lerp(a.posX, b.posX, t);
    posY = lerp(a.posY, b.posY, t);
    rotation = interpolateAngle(a.rotation, b.rotation, t);
    scaleXValue = lerp(a.scaleXValue, b.scaleXValue, t);
    scaleYValue = lerp(a.scaleYValue, b.scaleYValue, t);
    widthValue = lerp(a.widthValue, b.widthValue, t);
    heightValue = lerp(a.heightValue, b.heightValue, t);
    alphaValue = lerp(a.alphaValue, b.alphaValue, t);
    // Built from three channels only, so the blended tint is opaque whatever the alpha of the two
    // colours.
    tintColor = QColor(lerpChannel(a.tintColor.red(), b.tintColor.red(), t),
                       lerpChannel(a.tintColor.green(), b.tintColor.green(), t),
                       lerpChannel(a.tintColor.blue(), b.tintColor.blue(), t));
    followsDefaultPivot = a.followsDefaultPivot && b.followsDefaultPivot;
    if (this != &a)
        link = a.link;
    storedPivotX = pivotXValue;
    storedPivotY = pivotYValue;
}

DisplayInfo& DisplayInfo::operator=(const DisplayInfo& other)
{
    if (this != &other) {
        link = other.link;
        copyValues(other);
    }
    return *this;
}

void DisplayInfo::copyValues(const DisplayInfo& other)
{
    copyValuesFollowing(other, other.link);
}

void DisplayInfo::copyValuesFollowing(const DisplayInfo& other, const AddressWrapper& otherLink)
{
    posX = other.posX;
    posY = other.posY;
    rotation = other.rotation;
    scaleXValue = other.scaleXValue;
    scaleYValue = other.scaleYValue;
    widthValue = other.widthValue;
    heightValue = other.heightValue;
    alphaValue = other.alphaValue;
    tintColor = other.tintColor;
    storedPivotX = other.storedPivotX;
    storedPivotY = other.storedPivotY;
    // A copy of a pose with a valid link follows the default pivot even if the source's flag was
    // off. Callers that need the flag unchanged set it again after copying.
    followsDefaultPivot = (!otherLink.isEmpty() && otherLink->isValid()) || other.followsDefaultPivot;
}

// Doubles are compared exactly, so a pose mapped to a parent and back can differ from its origin
// by rounding alone.
bool DisplayInfo::operator==(const DisplayInfo& other) const
{
    return posX == other.posX && posY == other.posY && rotation == other.rotation
           && scaleXValue == other.scaleXValue && scaleYValue == other.scaleYValue && widthValue == other.widthValue
           && heightValue == other.heightValue && alphaValue == other.alphaValue && tintColor == other.tintColor
           && storedPivotX == other.storedPivotX && storedPivotY == other.storedPivotY
           && followsDefaultPivot == other.followsDefaultPivot && (link.isEmpty() && other.link.isEmpty() ? true : *link == *other.link);
}

void DisplayInfo::setPos(const QPointF& pos)
{
    posX = pos.x();
    posY = pos.y();
}

// The link can be empty, holding no address to ask, which counts as having no file.
File* DisplayInfo::file(bool throughCharacterMap) const
{
    return link.isEmpty() ? nullptr : link->file(throughCharacterMap);
}

double DisplayInfo::pivotX(bool throughCharacterMap) const
{
    const File* linked = file(throughCharacterMap);
    return linked ? linked->defaultPivotX() : storedPivotX;
}

double DisplayInfo::pivotY(bool throughCharacterMap) const
{
    const File* linked = file(throughCharacterMap);
    return linked ? linked->defaultPivotY() : storedPivotY;
}

// Looks the file up once for both coordinates, where pivotX and pivotY would each do it.
QPointF DisplayInfo::pivot(bool throughCharacterMap) const
{
    const File* linked = file(throughCharacterMap);
    return linked ? QPointF(linked->defaultPivotX(), linked->defaultPivotY()) : QPointF(storedPivotX, storedPivotY);
}

// With toFile the linked file's default changes, and so does the pivot read through other poses
// linked to that file. Without it the link is invalidated and the value belongs to this pose
// alone. The stored copy is updated either way.
void DisplayInfo::setPivotX(double value, bool toFile)
{
    value = finiteOrZero(value);
    if (File* linked = file(false)) {
        if (toFile)
            linked->setDefaultPivotX(value);
        else
            link->invalidate();
    }
    storedPivotX = value;
}

void DisplayInfo::setPivotY(double value, bool toFile)
{
    value = finiteOrZero(value);
    if (File* linked = file(false)) {
        if (toFile)
            linked->setDefaultPivotY(value);
        else
            link->invalidate();
    }
    storedPivotY = value;
}

void DisplayInfo::setPivot(double x, double y, bool toFile)
{
    if (!toFile && file(false))
        link->invalidate();
    setPivotX(x, toFile);
    setPivotY(y, toFile);
}

// True when address is what newFile->address() would give: assigning that changes nothing.
static bool isAddressOf(const Address& address, File* file)
{
    // The cached node and the plain fields are compared first, so an address of another file is
    // refused before any folder is looked up.
    if (address.cachedNode() != file || address.kind() != Address::NodeKind || address.line() != LineId()
        || address.lineAndTime().time != -1 || address.document() != file->model())
        return false;
    // A file without a folder matches an empty path only. Otherwise the path is the folder's id,
    // then the file's: file 3 in folder 1 needs the path 1, 3.
    const Folder* folder = file->parentFolder();
    if (!folder)
        return address.pathLength() == 0;
    return address.pathLength() == 2 && address.at(0) == folder->id() && address.at(1) == file->id();
}

void DisplayInfo::setPivotFile(File* newFile)
{
    if (!newFile) {
        link->invalidate();
        return;
    }
    // Each pose sets the file it already has: the link is rebuilt only when it differs.
    if (link.isEmpty() || !isAddressOf(*link, newFile))
        newFile->placeAddress(link.address());
    // The file's defaults are copied into the stored pair, so the same pivot is still there to
    // fall back on when the link later gives no file.
    if (const File* linked = file(false)) {
        storedPivotX = finiteOrZero(linked->defaultPivotX());
        storedPivotY = finiteOrZero(linked->defaultPivotY());
    }
}

// Takes over only the pivot and its link; position, angle, scales, size, alpha and tint stay.
void DisplayInfo::setPivotToOther(const DisplayInfo& other)
{
    if (this == &other)
        return;
    storedPivotX = other.storedPivotX;
    storedPivotY = other.storedPivotY;
    link = other.link;
    // Read after the link is assigned, so it is the new link that decides.
    followsDefaultPivot = link->isValid() || other.followsDefaultPivot;
}

void DisplayInfo::changePivotWithLockedPosition(double newPivotX, double newPivotY, double imageWidth,
                                                double imageHeight, bool useStoredPivot, const DisplayInfo& parent,
                                                bool throughCharacterMap)
{
    DisplayInfo world = unmapFromParentInfo(parent);
    const double oldPivotX = useStoredPivot ? storedPivotX : pivotX(throughCharacterMap);
    const double oldPivotY = useStoredPivot ? storedPivotY : pivotY(throughCharacterMap);
    const double dx = (newPivotX - oldPivotX) * imageWidth * world.scaleXValue;
    const double dy = (newPivotY - oldPivotY) * imageHeight * world.scaleYValue;
    const double r = std::hypot(dx, dy);
    const double a = std::atan2(dy, dx) + world.rotation / DegreesPerRadian;
    world.posX += r * std::cos(a);
    world.posY += r * std::sin(a);

    // Only the position moves: taking the rest back from the round trip would
    // wrap the angle and lose alpha to the parent's on every change.
    const DisplayInfo local = world.mapToParentInfo(parent);
    posX = local.posX;
    posY = local.posY;
    storedPivotX = finiteOrZero(newPivotX);
    storedPivotY = finiteOrZero(newPivotY);
}

void DisplayInfo::changePivotWithLockedPosition(double newPivotX, double newPivotY, const QPixmap& image,
                                                bool useStoredPivot, const DisplayInfo& parent,
                                                bool throughCharacterMap)
{
    changePivotWithLockedPosition(newPivotX, newPivotY, image.width(), image.height(), useStoredPivot, parent,
                                  throughCharacterMap);
}

// Undoes position, then rotation, then scale, the reverse order of unmapPointFromSelf. For a pose
// at (10, 0) turned 90 degrees with scale 2, the point (10, 20) is 20 away at 90 degrees; turned
// back to 0 and divided by 2 it becomes (10, 0).
QPointF DisplayInfo::mapPointToSelf(const QPointF& point) const
{
    const double dx = point.x() - posX;
    const double dy = point.y() - posY;
    const double r = std::hypot(dx, dy);
    const double a = std::atan2(dy, dx) - rotation / DegreesPerRadian;
    return QPointF(divideByScale(r * std::cos(a), scaleXValue), divideByScale(r * std::sin(a), scaleYValue));
}

QPointF DisplayInfo::unmapPointFromSelf(const QPointF& point) const
{
    return unmapPointFromSelf(point.x(), point.y());
}

// Scale comes before rotation and position last; with unequal scales another order would give a
// different point.
QPointF DisplayInfo::unmapPointFromSelf(double px, double py) const
{
    const double sx = scaleXValue * px;
    const double sy = scaleYValue * py;
    const double radians = rotation / DegreesPerRadian;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    return QPointF(sx * c - sy * s + posX, sx * s + sy * c + posY);
}

DisplayInfo DisplayInfo::mapToParentInfo(const DisplayInfo& parent) const
{
    DisplayInfo result(*this);
    // The copy above may have switched the flag on because of a valid link; this puts back the
    // pose's own value.
    result.followsDefaultPivot = followsDefaultPivot;
    if (parent.isIdentityInfo())
        return result;

    result.setPos(parent.mapPointToSelf(pos()));
    const double turn = rotation - parent.rotation;
    // Exactly one negative parent scale mirrors the space and reverses the sense of turning. With
    // the child at 50 and the parent at 20, the local angle is 30, or 360 - 30 = 330 when
    // mirrored.
    const bool mirrored = parent.scaleXValue * parent.scaleYValue < 0.0;
    result.rotation = wrapAngle360(mirrored ? 360.0 - turn : turn);
    result.scaleXValue = divideByScale(scaleXValue, parent.scaleXValue);
    result.scaleYValue = divideByScale(scaleYValue, parent.scaleYValue);
    // The parent's alpha is not divided out, though unmapFromParent multiplies it in, so a round
    // trip does not restore alpha.
    result.alphaValue = qBound(0.0, alphaValue, 1.0);
    return result;
}

DisplayInfo DisplayInfo::unmapFromParentInfo(const DisplayInfo& parent) const
{
    DisplayInfo result(*this);
    result.followsDefaultPivot = followsDefaultPivot;
    result.unmapFromParent(parent);
    return result;
}

void DisplayInfo::unmapFromParent(const DisplayInfo& parent)
{
    if (parent.isIdentityInfo())
        return;
    // Both coordinates are worked out before either is stored, since each depends on the old posX
    // and posY.
    const QPointF place = parent.unmapPointFromSelf(posX, posY);
    posX = place.x();
    posY = place.y();
    const bool mirrored = parent.scaleXValue * parent.scaleYValue < 0.0;
    // Reverses the angle step of mapToParentInfo: a local 330 under a mirrored parent at 20 gives
    // 360 - 330 + 20 = 50.
    rotation = wrapAngle360(mirrored ? 360.0 - rotation + parent.rotation : rotation + parent.rotation);
    scaleXValue = parent.scaleXValue * scaleXValue;
    scaleYValue = parent.scaleYValue * scaleYValue;
    alphaValue = alphaValue * parent.alphaValue;
}

// Two negative scales equal a half turn, so scales -2 and -1 at 30 degrees become 2 and 1 at -150;
// the angle is not wrapped here. A single negative scale is a mirroring that no turn can replace,
// and it stays.
void DisplayInfo::normalizeAngleAndScale()
{
    if (scaleXValue < 0.0 && scaleYValue < 0.0) {
        scaleXValue = -scaleXValue;
        scaleYValue = -scaleYValue;
        rotation -= 180.0;
    }
    zeroNanScales();
}

// Needs exact values, including a pivot of (0, 1) and a white tint. A parent that differs only in
// these still goes through the full mapping, which wraps the child's angle. Width and height are
// not looked at.
bool DisplayInfo::isIdentityInfo() const
{
    return posX == 0.0 && posY == 0.0 && pivotX(false) == 0.0 && pivotY(false) == 1.0 && rotation == 0.0
           && scaleXValue == 1.0 && scaleYValue == 1.0 && alphaValue == 1.0 && tintColor == QColor(Qt::white);
}

// Copies from the item into this pose, not the other way. The position is the item's scene
// position but the rotation is its own, without its ancestors'; the scales come from the caller,
// and pivot, size and tint are kept.
void DisplayInfo::setToGraphicsItem(QGraphicsItem* item, double scaleX, double scaleY)
{
    if (!item)
        return;
    setPos(item->scenePos());
    rotation = item->rotation();
    scaleXValue = scaleX;
    scaleYValue = scaleY;
    alphaValue = item->opacity();
}

// Only NaN is replaced; an infinite scale passes through and is dealt with in divideByScale.
void DisplayInfo::zeroNanScales()
{
    if (std::isnan(scaleXValue))
        scaleXValue = 0.0;
    if (std::isnan(scaleYValue))
        scaleYValue = 0.0;
}
