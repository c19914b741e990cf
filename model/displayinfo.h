#ifndef DISPLAYINFO_H
#define DISPLAYINFO_H

#include <QColor>
#include <QPointF>

#include "model/address.h"

class File;
class QGraphicsItem;
class QPixmap;

// The transform of one object at one key: position, angle, scale, size,
// opacity, tint and pivot. Canvas coordinates: x right, y down, angles in
// degrees clockwise. A point of the object's own frame (image pixels from
// the pivot) is scaled, rotated, then moved by (x, y).
//
// The pivot is a fraction of the image size from the top left. It is either
// stored here or follows the default pivot of a linked image File.
class DisplayInfo
{
public:
    DisplayInfo();
    DisplayInfo(double x, double y, double angle, double scaleX, double scaleY, double pivotX, double pivotY,
                double alpha, const QColor& tint, double width, double height);
    // Blend of a (t = 0) and b (t = 1); t is not clamped.
    DisplayInfo(const DisplayInfo& a, const DisplayInfo& b, double t);
    // Copies start with no canvas item.
    DisplayInfo(const DisplayInfo& other);
    DisplayInfo(DisplayInfo&& other) noexcept;
    // Keeps this transform's canvas item.
    DisplayInfo& operator=(const DisplayInfo& other);
    DisplayInfo& operator=(DisplayInfo&& other) noexcept;
    // Becomes the blend of a and b in place, as the blending constructor makes it.
    void setToBlend(const DisplayInfo& a, const DisplayInfo& b, double t);

    // Field by field; the canvas item is not compared.
    bool operator==(const DisplayInfo& other) const;
    bool operator!=(const DisplayInfo& other) const { return !(*this == other); }

    double x() const { return posX; }
    double y() const { return posY; }
    QPointF pos() const { return QPointF(posX, posY); }
    double angle() const { return rotation; }
    double scaleX() const { return scaleXValue; }
    double scaleY() const { return scaleYValue; }
    double width() const { return widthValue; }
    double height() const { return heightValue; }
    double alpha() const { return alphaValue; }
    QColor tint() const { return tintColor; }
    bool defaultPivotFlag() const { return followsDefaultPivot; }

    void setX(double x) { posX = x; }
    void setY(double y) { posY = y; }
    void setPos(const QPointF& pos);
    void setAngle(double angle) { rotation = angle; }
    void setScaleX(double scaleX) { scaleXValue = scaleX; }
    void setScaleY(double scaleY) { scaleYValue = scaleY; }
    void setWidth(double width) { widthValue = width; }
    void setHeight(double height) { heightValue = height; }
    void setAlpha(double alpha) { alphaValue = alpha; }
    void setTint(const QColor& tint) { tintColor = tint; }
    void setDefaultPivotFlag(bool follows) { followsDefaultPivot = follows; }

    // The linked image file, or null when there is none or it resolves to nothing.
    File* file(bool throughCharacterMap) const;
    const AddressWrapper& pivotLink() const { return link; }
    AddressWrapper& pivotLink() { return link; }

    // The linked file's default pivot when it resolves, else the stored one.
    double pivotX(bool throughCharacterMap) const;
    double pivotY(bool throughCharacterMap) const;
    // (pivotX, pivotY), with the file looked up once.
    QPointF pivot(bool throughCharacterMap) const;
    double pivXConst() const { return storedPivotX; }
    double pivYConst() const { return storedPivotY; }

    // A non-finite value counts as 0. With toFile the linked file's default
    // pivot is written too; without it the link is dropped.
    void setPivotX(double value, bool toFile);
    void setPivotY(double value, bool toFile);
    void setPivot(double x, double y, bool toFile);
    // Null drops the link; a file that resolves also gives its default pivot.
    void setPivotFile(File* file);
    void setPivotToOther(const DisplayInfo& other);

    // Sets the pivot and moves this parent-relative transform so that an image
    // of the given size keeps its place on the canvas.
    void changePivotWithLockedPosition(double newPivotX, double newPivotY, double imageWidth, double imageHeight,
                                       bool useStoredPivot, const DisplayInfo& parent, bool throughCharacterMap);
    void changePivotWithLockedPosition(double newPivotX, double newPivotY, const QPixmap& image,
                                       bool useStoredPivot, const DisplayInfo& parent, bool throughCharacterMap);

    // Canvas point into the own frame, and back.
    QPointF mapPointToSelf(const QPointF& point) const;
    QPointF unmapPointFromSelf(const QPointF& point) const;
    QPointF unmapPointFromSelf(double px, double py) const;

    // This canvas transform relative to parent.
    DisplayInfo mapToParentInfo(const DisplayInfo& parent) const;
    // This parent-relative transform on the canvas.
    DisplayInfo unmapFromParentInfo(const DisplayInfo& parent) const;
    // The same, in place.
    void unmapFromParent(const DisplayInfo& parent);

    // Turns a double mirror into a half turn; NaN scales become 0.
    void normalizeAngleAndScale();
    // True for a parent that composes to no change: note the pivot (0, 1).
    bool isIdentityInfo() const;

    // Reads position, angle and alpha (its opacity) from an item; the scales are given.
    void setToGraphicsItem(QGraphicsItem* item, double scaleX, double scaleY);
    // NaN scales become 0.
    void zeroNanScales();
    // The canvas item showing this transform; not owned and never copied.
    void connectToScene(QGraphicsItem* item) { canvasItem = item; }
    QGraphicsItem* graphicsItem() const { return canvasItem; }

private:
    void copyValues(const DisplayInfo& other);
    // As copyValues, with the link other had (a move has taken it already).
    void copyValuesFollowing(const DisplayInfo& other, const AddressWrapper& otherLink);

    double posX = 0.0;
    double posY = 0.0;
    double rotation = 0.0;
    double scaleXValue = 1.0;
    double scaleYValue = 1.0;
    double widthValue = 200.0;
    double heightValue = 200.0;
    double alphaValue = 1.0;
    QColor tintColor = QColor(255, 255, 255);
    bool followsDefaultPivot = false;
    QGraphicsItem* canvasItem = nullptr;
    AddressWrapper link;
    double storedPivotX = 0.0;
    double storedPivotY = 0.0;
};

#endif
