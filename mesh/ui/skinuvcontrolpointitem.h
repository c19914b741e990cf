#ifndef SKINUVCONTROLPOINTITEM_H
#define SKINUVCONTROLPOINTITEM_H

#include "mesh/ui/meshhandleitem.h"

// The handle of one control point's texture coordinate in the texture-coordinate
// editor, placed at (u x width, v x height) of the bound sprite's image.
class SkinUVControlPointItem : public MeshHandleItem
{
public:
    enum { Type = 0x10011 };

    SkinUVControlPointItem(SkinTransformControls* controls, SkinInfo* mesh, int column, int row, int segment,
                           bool corner, int columnCount, int rowCount);
    ~SkinUVControlPointItem() override;

    int type() const override { return Type; }
    ObjectGraphicsProxy* prox() const;
    // The control point as the handle's place describes it: the mesh's position,
    // the texture coordinate under the handle.
    Vert vertFromPos() const;
    void refreshToVert();

protected:
    void placeOnPoint() override;
    bool highlighted() const override;
};

#endif
