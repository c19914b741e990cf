#ifndef SKINTRANSFORMCONTROLS_H
#define SKINTRANSFORMCONTROLS_H

#include <QColor>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVector>

#include "mesh/vert.h"
#include "mesh/vertaddress.h"
#include "model/displayinfo.h"

class ControlPointExtendRetractArrow;
class ExtendRectractSkinArrow;
class KelvaneCanvasScene;
class ObjectGraphicsProxy;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsSceneMouseEvent;
class SkinControlPointGraphicsItem;
class SkinDialog;
class SkinUVControlPointItem;

// The canvas controls that edit the mesh of one sprite item: a handle per
// control point, its texture-coordinate handle in the editor window, the grid
// lines between neighbouring points, and the arrows that extend or retract
// the mesh and add or remove rows and columns. The canvas scene holds one for
// its whole life, bound to the single selected item.
class SkinTransformControls
{
public:
    template <typename T> using Grid = QVector<QVector<QVector<T*> > >;

    SkinTransformControls();
    ~SkinTransformControls();
    SkinTransformControls(const SkinTransformControls&) = delete;
    SkinTransformControls& operator=(const SkinTransformControls&) = delete;

    void initExtendSkin(KelvaneCanvasScene* scene);
    void createDialog(KelvaneCanvasScene* scene);
    void showDiag();

    // Binds the controls to the item (null unbinds) and rebuilds them; the same
    // item keeps the handles whose points still exist.
    void setToSkin(ObjectGraphicsProxy* item, bool flag);
    void refreshSkin(bool flag);
    // Drops the bound item when it is the one about to die.
    void forgetProxy(ObjectGraphicsProxy* item);
    void deleteControlPoints(bool keepValid);
    void arrangeLines();
    void setZoom(double zoom);
    void setUnlockedSkinControls(ObjectGraphicsProxy* item);
    bool setArrowVisibility(bool visible, bool force);
    void toggleArrowsVisible();

    void resetUVOfSelected();
    void resetXYOfSelected();

    // A press on a handle in mesh mode: the drag that follows moves the selected points.
    void pressHandle(const SkinControlPointGraphicsItem* handle, QPointF scenePos);
    // One drag step in mesh mode while a handle has the mouse: positions, texture
    // coordinates (Alt with the left button) or a re-fit to the image (right button)
    // of the selected points.
    void drag(QGraphicsSceneMouseEvent* event);
    // Offers the bone under the pointer to the visible extend arrow.
    void offerExtensionBone(QPointF scenePos);
    // Whether the bone may take the mesh's next segment; with place the extend
    // arrow moves onto it at the pointer, or back beside the mesh.
    bool isPossibleExtensionBone(ObjectGraphicsProxy* bone, bool place, QPointF scenePos);

    KelvaneCanvasScene* scene() const;
    // Whether the item stands in for a picture on its way: it draws nothing yet.
    static bool pictureArriving(const ObjectGraphicsProxy* item);
    // The size texture coordinates are measured on in the editor window: the item's
    // picture, or the judged size of one on its way.
    static QSizeF pictureSize(const ObjectGraphicsProxy* item);
    SkinControlPointGraphicsItem* controlPoint(int segment, int column, int row) const;
    SkinUVControlPointItem* uvControlPoint(int segment, int column, int row) const;
    SkinUVControlPointItem* uvPt(int segment, int column, int row) const;
    ObjectGraphicsProxy* parentProx(int segment) const;
    DisplayInfo parentInfo(int segment) const;
    ObjectGraphicsProxy* lastSkinParent() const;
    static QPointF rotatePointz(QPointF p, double degrees, QPointF);

    // The undo step of a mesh edit: "<name> skin surface altered", the bound
    // item's state keyed at the current time; commands pushed between the two
    // calls join it. open answers null without a bound item in a scene.
    KelvaneCanvasScene* openSkinUndo();
    void closeSkinUndo(KelvaneCanvasScene* scene);
    void recordSkinEdit();

    QPointer<SkinDialog> dialog;
    bool arrowsVisible = true;
    QVector<Vert> splitEndColumn;
    QVector<Vert> splitStartColumn;
    Grid<SkinControlPointGraphicsItem> controlPoints;
    Grid<SkinUVControlPointItem> uvControlPoints;
    Grid<QGraphicsLineItem> rowLines;
    Grid<QGraphicsLineItem> columnLines;
    ExtendRectractSkinArrow* retractArrow = nullptr;
    ExtendRectractSkinArrow* extendArrow = nullptr;
    QVector<QPair<ControlPointExtendRetractArrow*, ControlPointExtendRetractArrow*> > columnArrows;
    ControlPointExtendRetractArrow* addRowArrow = nullptr;
    ControlPointExtendRetractArrow* removeRowArrow = nullptr;
    ObjectGraphicsProxy* proxy = nullptr;
    QColor lineColor;
    // Where the last press on a handle went down, in that handle's bone frame, in any mode.
    QPointF handlePressPoint;

private:
    // Items may be dropped inside their own mouse event: they leave their scene at
    // once and are deleted after the event, or with the controls.
    void drop(QGraphicsItem* item);
    void flushDropped();
    ControlPointExtendRetractArrow* newColumnArrow(bool add, int segment);
    bool columnArrowsAllowed(int segment) const;
    void placeArrowsAtMesh();

    KelvaneCanvasScene* owner = nullptr;
    // The handle the mesh-mode press went down on, and where, in that handle's bone frame.
    VertAddress pressedVert;
    QPointF pressPoint;
    QVector<QGraphicsItem*> dropped;
    bool flushQueued = false;
};

#endif
