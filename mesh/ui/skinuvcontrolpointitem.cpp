/*
 * Links a draggable handle to the texture coordinate of one mesh control point. refreshToVert
 * turns the stored fraction into a place on the picture, and vertFromPos turns the handle's place
 * back into a fraction, so both must measure on the same picture size.
 */
#include "mesh/ui/skinuvcontrolpointitem.h"

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "mesh/meshframe.h"
#include "mesh/skininfo.h"
#include "mesh/ui/skintransformcontrols.h"

SkinUVControlPointItem::SkinUVControlPointItem(SkinTransformControls* owner, SkinInfo* skin, int c, int r, int s,
                                               bool isCorner, int columns, int rows)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable);
    setPointInfo(owner, skin, c, r, s, isCorner, columns, rows);
}

SkinUVControlPointItem::~SkinUVControlPointItem() = default;

void SkinUVControlPointItem::placeOnPoint()
{
    refreshToVert();
}

// The bound item comes first; without one the canvas's skinMode() answers, and without a canvas
// the result is null.
ObjectGraphicsProxy* SkinUVControlPointItem::prox() const
{
    if (!controls)
        return nullptr;
    if (controls->proxy)
        return controls->proxy;
    KelvaneCanvasScene* canvas = controls->scene();
    return canvas ? canvas->skinMode() : nullptr;
}

// Reads the mesh without writing to it. With a picture 200 wide, a handle at x 50 stands for u
// 0.25.
Vert SkinUVControlPointItem::vertFromPos() const
{
    const double x = mesh ? mesh->vertX(segment, column, row) : 0.0;
    const double y = mesh ? mesh->vertY(segment, column, row) : 0.0;
    const QSizeF image = SkinTransformControls::pictureSize(controls ? controls->proxy : nullptr);
    const QPointF uv = mesh ? mesh->vertUV(segment, column, row) : QPointF();
    // An image without size keeps the coordinate the mesh has.
    return Vert(x, y, divideOrKeep(pos().x(), image.width(), uv.x()), divideOrKeep(pos().y(), image.height(), uv.y()));
}

// Without an item or a point the handle stays where it is.
void SkinUVControlPointItem::refreshToVert()
{
    ObjectGraphicsProxy* item = prox();
    const Vert* point = vert();
    if (!item || !point)
        return;
    const QSizeF image = SkinTransformControls::pictureSize(item);
    setPos(image.width() * point->u, image.height() * point->v);
}

bool SkinUVControlPointItem::highlighted() const
{
    return prox() && isSelected();
}
