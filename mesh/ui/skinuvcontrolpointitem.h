#ifndef SKINUVCONTROLPOINTITEM_H
#define SKINUVCONTROLPOINTITEM_H

#include <QGraphicsEllipseItem>

class ObjectGraphicsProxy;
class SkinInfo;
class SkinTransformControls;
class Vert;

// The handle of one control point's texture coordinate in the texture-coordinate
// editor, placed at (u x width, v x height) of the bound sprite's image.
class SkinUVControlPointItem : public QGraphicsEllipseItem
{
public:
    enum { Type = 0x10011 };

    SkinUVControlPointItem(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment,
                           bool corner, int columnCount, int rowCount);
    ~SkinUVControlPointItem() override;

    void setPointInfo(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment, bool corner,
                      int columnCount, int rowCount);

    int type() const override { return Type; }
    ObjectGraphicsProxy* prox() const;
    Vert* vert() const;
    // The control point as the handle's place describes it: the mesh's position,
    // the texture coordinate under the handle.
    Vert vertFromPos() const;
    void refreshToVert();
    bool isCorner() const { return corner; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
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
