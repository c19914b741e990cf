#ifndef SKINSATELLITE_H
#define SKINSATELLITE_H

#include <QGraphicsItem>
#include <QString>

#include "mesh/meshdrawing.h"

class DisplayInfo;
class EntityInstance;
class MeshSink;
class ObjectGraphicsProxy;
class ObjectRef;

// Draws one segment of a skinned sprite's mesh as textured quads bent by its
// bones, with the tessellation grid while the canvas shows it and a dotted
// border while the sprite is selected. Its coordinates are the canvas's; the
// sprite item owns it and keeps it for the item's whole life.
class SkinSatellite : public QGraphicsItem
{
public:
    enum { Type = QGraphicsItem::UserType + 3 };

    SkinSatellite(ObjectGraphicsProxy* owner, int segment);

    int type() const override { return Type; }
    int segmentIndex() const { return segment; }
    ObjectGraphicsProxy* owner() const { return ownerItem; }
    int ownerObjectId() const { return objectId; }

    // The skin's own reference, this segment's reference, and the references of
    // the bone this segment follows and of the bone the segment before follows.
    ObjectRef* mainRef() const;
    ObjectRef* fragRef() const;
    ObjectRef* parentRef() const;
    ObjectRef* previousParentRef() const;
    ObjectGraphicsProxy* parentProx() const;
    ObjectGraphicsProxy* prevParentProx() const;
    // The bones' canvas transforms; the neutral transform without a bone item.
    DisplayInfo parentInfo() const;
    DisplayInfo previousParentInfo() const;

    // The segment sampled level x level on the canvas, bent across its bones;
    // empty when the segment has no reference or no mesh.
    VertSampleGrid canvasGrid(int level) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Tells the scene that the mesh or its bones may have moved.
    void refreshGeometry();

    // The quads, the tessellation grid and the selection border through the sink.
    void drawSkin(int level, MeshSink& sink, QPainter* painter);

    // Tests and measurements: every satellite feeds this sink instead of drawing.
    static MeshSink* sinkOverride;

private:
    bool drawable() const;

    ObjectGraphicsProxy* ownerItem;
    EntityInstance* instance = nullptr;
    int objectId = -1;
    int segment = -1;
    bool basePainted = false;
    QString imageName;
};

#endif
