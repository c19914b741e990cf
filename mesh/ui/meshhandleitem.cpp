/*
 * Holds what canvas and texture editor handles share: the address of a control point, its lookup
 * in the mesh, and its colour. Subclasses decide where the handle sits and when it shows as
 * selected.
 */
#include "mesh/ui/meshhandleitem.h"

#include <QBrush>
#include <QStyleOptionGraphicsItem>

#include <tuple>

#include "mesh/skininfo.h"
#include "mesh/ui/controlpointlook.h"

MeshHandleItem::~MeshHandleItem() = default;

void MeshHandleItem::setPointInfo(SkinTransformControls* owner, SkinInfo* skin, int c, int r, int s, bool isCorner,
                                  int columns, int rows)
{
    // Both lists must stay in the same order. The fields are set before placeOnPoint, which reads
    // them.
    std::tie(controls, mesh, column, row, segment, corner, columnCount, rowCount) =
        std::make_tuple(owner, skin, c, r, s, isCorner, columns, rows);
    placeOnPoint();
    setControlPointLook(*this, corner);
}

Vert* MeshHandleItem::vert() const
{
    return mesh ? mesh->vert(segment, column, row) : nullptr;
}

void MeshHandleItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    // The brush is picked at paint time, so a change of selection or mode shows at the next
    // repaint.
    if (highlighted())
        setBrush(QBrush(QColor(corner ? "#ffa02f" : "#ffa08f"), Qt::SolidPattern));
    else
        setBrush(QBrush(corner ? Qt::white : Qt::blue, Qt::SolidPattern));
    // A fresh option: the framework's selection frame is never drawn.
    const QStyleOptionGraphicsItem plain;
    QGraphicsEllipseItem::paint(painter, &plain, widget);
}
