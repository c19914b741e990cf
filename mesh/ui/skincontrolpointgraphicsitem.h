#ifndef SKINCONTROLPOINTGRAPHICSITEM_H
#define SKINCONTROLPOINTGRAPHICSITEM_H

#include "mesh/ui/meshhandleitem.h"
#include "mesh/vertaddress.h"

class DisplayInfo;
class KelvaneCanvasScene;
class ObjectGraphicsProxy;

// The canvas handle of one control point of the bound sprite's mesh: white
// and larger at a segment's corners, blue elsewhere. A seam point has one
// handle, in the segment before the seam.
class SkinControlPointGraphicsItem : public MeshHandleItem
{
public:
    enum { Type = 0x1000f };

    SkinControlPointGraphicsItem(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment,
                                 bool corner, int columnCount, int rowCount);
    ~SkinControlPointGraphicsItem() override;

    int type() const override { return Type; }
    KelvaneCanvasScene* scene() const;
    VertAddress address() const { return VertAddress(segment, column, row); }
    ObjectGraphicsProxy* prox() const;
    // The bone of the handle's segment (or of the whole sprite) and its canvas
    // transform; the identity transform without one.
    ObjectGraphicsProxy* parentProx(bool whole) const;
    DisplayInfo parentInfo(bool whole) const;
    // The bone of the segment the point is stored in: the one before for column 0.
    ObjectGraphicsProxy* granularParentProx() const;
    DisplayInfo granularParentInfo() const;

    // Puts the point back on the regular grid: its texture coordinate, or its
    // position over the image in its bone's frame. Each is one undo step.
    void resetUV();
    void resetXY();

protected:
    void placeOnPoint() override;
    bool highlighted() const override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    ObjectGraphicsProxy* boneOfSegment(int index) const;
    bool inMeshMode() const;
    void dragOutsideMeshMode(QGraphicsSceneMouseEvent* event);
    void recordEdit();
};

#endif
