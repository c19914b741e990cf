#ifndef EXTENDRECTRACTSKINARROW_H
#define EXTENDRECTRACTSKINARROW_H

#include <QGraphicsPixmapItem>

class KelvaneCanvasScene;
class ObjectGraphicsProxy;
class SkinTransformControls;

// The arrow that grows the bound sprite's mesh by a segment on the offered
// bone (dragging it slides the split between the last two segments), or,
// as the retract arrow, removes the mesh's last segment.
class ExtendRectractSkinArrow : public QGraphicsPixmapItem
{
public:
    enum { Type = 0x10014 };

    ExtendRectractSkinArrow(SkinTransformControls* controls, bool extend, int boneId);
    ~ExtendRectractSkinArrow() override;

    int type() const override { return Type; }
    KelvaneCanvasScene* scene() const;
    // The bone offered for the next segment, and the bone the mesh ended on.
    ObjectGraphicsProxy* boneParent() const;
    ObjectGraphicsProxy* lastBoneParent() const;
    bool isExtend() const { return extend; }

    SkinTransformControls* controls;
    bool extend;
    bool meshModeAtPress = false;
    int boneId;
    int lastBoneId = -1;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void extendPress();
    void retractPress();
    void dragSplit(QPointF scenePos);
};

#endif
