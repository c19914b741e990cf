#ifndef TRANSFORMCONTROLITEMGROUP_H
#define TRANSFORMCONTROLITEMGROUP_H

#include <QGraphicsItemGroup>
#include <QMap>
#include <QVector>
#include <array>

#include "model/displayinfo.h"

class ObjectGraphicsProxy;
class PivotHandle;
class QGraphicsRectItem;
class QGraphicsScene;
class QUndoStack;
class TransformBoxSquareHandle;
class TransformEllipse;
class TransformLine;
class TransformPixmapItem;

// The transform box around the selected canvas items. It keeps each selected item's transform
// relative to the box and re-applies it while the pivot, rotation or size handles are dragged;
// the release files the result as one undo macro.
class TransformControlItemGroup : public QGraphicsItemGroup
{
public:
    enum { Type = 0x10007 };

    TransformControlItemGroup();
    ~TransformControlItemGroup() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }
    // Only the visible parts take the pointer, so that objects inside the box stay pickable.
    QPainterPath shape() const override;

    // Construction and scene.
    void setScene(QGraphicsScene* scene);
    void setZoom(double zoom);

    // Children.
    ObjectGraphicsProxy* currentItem() const { return primaryChildItem; }
    ObjectGraphicsProxy* primaryChild() const { return primaryChildItem; }
    void setPrimaryChild(ObjectGraphicsProxy* item) { primaryChildItem = item; }
    int childCount() const { return children.size(); }
    bool hasChild(ObjectGraphicsProxy* item) const { return children.contains(item); }
    void addChild(ObjectGraphicsProxy* item);
    void removeChild(ObjectGraphicsProxy* item);
    void clearChildren();
    ObjectGraphicsProxy* childSprite(int i) const;
    bool oneSprite() const;
    bool allBones() const;
    ObjectGraphicsProxy* containsAnscestor(ObjectGraphicsProxy* p) const;
    ObjectGraphicsProxy* lastAnscestor(ObjectGraphicsProxy* p) const;
    QVector<ObjectGraphicsProxy*> lastAnscestors() const;

    // Default pivot of the one selected sprite or box, each one undo step.
    void setFirstSpriteToDefault();
    void setDefaultPivotToFirstSprite();

    // Transforms of children.
    DisplayInfo* childSpriteLocalInfo(ObjectGraphicsProxy* item);
    DisplayInfo* childSpriteLocalInfo(int i);
    DisplayInfo childSpriteInfo(ObjectGraphicsProxy* item) const;
    DisplayInfo childSpriteInfo(int i) const;
    DisplayInfo childSpriteInfo(int i, double sx, double sy) const;
    DisplayInfo* firstItemDisplayInfo();
    void refreshChildrenLocalCoords();
    void refreshChildrenInfoToSelf(double sx, double sy);
    void refreshDeepestChildrenInfoToSelf(ObjectGraphicsProxy* p);
    void refreshDeepestChildrenInfoToSelf2(ObjectGraphicsProxy* p);

    // Layout.
    void setIdentityState(ObjectGraphicsProxy* p, bool useKeyAngle);
    void setBoxToChildren(bool takePivot);
    void setBoxToHandles(bool takePivot);
    void setHandlesToRect(QRectF rect, bool = false);
    static QRectF rectWithReversal(QRectF rect, bool reverseX, bool reverseY);
    void setPivotPointRatio(double rx, double ry);
    void refresh(bool force);
    void refreshObjectForm();
    // The transform the object properties form last got from refreshObjectForm.
    DisplayInfo formInfo;

    // Visibility and hover.
    void setVisibility(bool visible);
    void setBoneLimitedVisibility();
    void refreshVisibility();
    bool specialBoneTransform() const { return specialBoneMode; }
    bool handleBeingHovered(bool ignorePivot) const;
    void bringPivotToFront();
    void quietHide(bool) {}
    static bool isSizeHandle(int h) { return h >= 0 && h <= 7; }


    // Whether a canvas hides its editing decorations (a view rendering without them).
    static bool decorationsHidden(const QGraphicsScene* scene);
    // Whether the pointer (as the input state reports it) lies on the item in any view.
    static bool pointerOver(const QGraphicsItem* item);

    std::array<TransformBoxSquareHandle*, 8> sizeHandles{};
    TransformEllipse* rotateHandle = nullptr;
    PivotHandle* pivotHandle = nullptr;
    TransformLine* rotateLine = nullptr;
    TransformPixmapItem* resizeCursor = nullptr;
    TransformPixmapItem* rotateCursor = nullptr;
    int currentHandle = -3;
    double aspectRatio = 1.0;
    bool keepAspect = false;
    QRectF referenceRect;
    bool flipX = false;
    bool flipY = false;
    bool changed = false;
    DisplayInfo boxInfo;
    bool dragging = false;
    QGraphicsRectItem* frame = nullptr;
    bool visibilityLocked = false;
    QMap<ObjectGraphicsProxy*, DisplayInfo> children;
    bool specialBoneMode = false;
    QMap<ObjectGraphicsProxy*, bool> keyedChildren;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

public:
    void findParentAndKey(ObjectGraphicsProxy* p, bool rotated, bool resized);

private:
    // The transform children's box-local transforms are relative to.
    DisplayInfo boxFrameInfo(double sx, double sy) const;
    QPointF pivotScenePos() const;
    QPointF handleScenePos(int handle) const;
    void showResizeCursor(int handle);
    void commitTransform(const QString& text);
    void commitPivot(const QString& text);
    QUndoStack* undoStack() const;

    ObjectGraphicsProxy* primaryChildItem = nullptr;
    double zoomValue = 1.0;
};

#endif
