#ifndef SKINCONTROLPOINTGRAPHICSITEM_H
#define SKINCONTROLPOINTGRAPHICSITEM_H

#include <QGraphicsEllipseItem>

#include "mesh/vertaddress.h"

class DisplayInfo;
class KelvaneCanvasScene;
class ObjectGraphicsProxy;
class SkinInfo;
class SkinTransformControls;
class Vert;

// The canvas handle of one control point of the bound sprite's mesh: white
// and larger at a segment's corners, blue elsewhere. A seam point has one
// handle, in the segment before the seam.
class SkinControlPointGraphicsItem : public QGraphicsEllipseItem
{
public:
    enum { Type = 0x1000f };

    SkinControlPointGraphicsItem(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment,
                                 bool corner, int columnCount, int rowCount);
    ~SkinControlPointGraphicsItem() override;

    void setPointInfo(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment, bool corner,
                      int columnCount, int rowCount);

    int type() const override { return Type; }
    KelvaneCanvasScene* scene() const;
    VertAddress address() const { return VertAddress(segment, column, row); }
    Vert* vert() const;
    ObjectGraphicsProxy* prox() const;
    // The bone of the handle's segment (or of the whole sprite) and its canvas
    // transform; the identity transform without one.
    ObjectGraphicsProxy* parentProx(bool whole) const;
    DisplayInfo parentInfo(bool whole) const;
    // The bone of the segment the point is stored in: the one before for column 0.
    ObjectGraphicsProxy* granularParentProx() const;
    DisplayInfo granularParentInfo() const;
    bool isCorner() const { return corner; }

    // Puts the point back on the regular grid: its texture coordinate, or its
    // position over the image in its bone's frame. Each is one undo step.
    void resetUV();
    void resetXY();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void place();
    ObjectGraphicsProxy* boneOfSegment(int index) const;
    bool inMeshMode() const;
    void dragOutsideMeshMode(QGraphicsSceneMouseEvent* event);
    void recordEdit();

    SkinInfo* mesh = nullptr;
    bool corner = false;
    int segment = 0;
    int column = 0;
    int row = 0;
    int columnCount = 0;
    int rowCount = 0;
    SkinTransformControls* controls = nullptr;
};

#endif
