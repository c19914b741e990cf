/*
 * Buttons beside a skin mesh that resize its control point grid by one row or column per press.
 * The press handler does all the work: it edits the proxy's current mesh, then has the shared
 * controls record the edit and rebuild the handles. From press to release the skin itself is made
 * unmovable, so a drag that starts on the arrow cannot carry it along.
 */
#include "mesh/ui/controlpointextendretractarrow.h"

#include <QGraphicsSceneMouseEvent>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/topz.h"
#include "mesh/skininfo.h"
#include "mesh/ui/skintransformcontrols.h"

ControlPointExtendRetractArrow::ControlPointExtendRetractArrow(SkinTransformControls* owner, bool adds,
                                                               bool forRows, int segmentIndex)
    : controls(owner), add(adds), rows(forRows), segment(segmentIndex)
{
    setZValue(TopZ);
    setPixmap(QPixmap(add ? QStringLiteral(":/images/moreControlsPoints.png")
                          : QStringLiteral(":/images/fewerControlsPoints.png")));
    const QSize size = pixmap().size();
    // The position marks the image's bottom left corner when adding and its bottom right when
    // removing, so two arrows at one point stand side by side.
    setOffset(add ? QPointF(0, -size.height()) : QPointF(-size.width(), -size.height()));
    setFlag(ItemIsMovable, true);
}

ControlPointExtendRetractArrow::~ControlPointExtendRetractArrow() = default;

void ControlPointExtendRetractArrow::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    ObjectGraphicsProxy* item = controls ? controls->proxy : nullptr;
    if (item) {
        if (KelvaneCanvasScene* canvas = item->canvasScene())
            canvas->savedSelection.setToSelection(canvas);
        SkinInfo& mesh = item->currentSkin;
        const int columnCount = mesh.segXSize(segment);
        const int rowCount = mesh.segYSize(segment);
        bool changed = false;
        // Going from 3 rows to 4 passes, but at 4 this test fails, so nothing changes; removal
        // likewise stops at 2.
        if (rows && add && rowCount <= 3 && rowCount >= 2) {
            mesh.setSegYSize(rowCount + 1);
            changed = true;
        } else if (rows && !add && rowCount >= 3) {
            mesh.setSegYSize(rowCount - 1);
            changed = true;
        } else if (!rows && add && columnCount <= 3 && columnCount >= 2) {
            mesh.setSegXSize(segment, columnCount + 1);
            changed = true;
        } else if (!rows && !add && columnCount >= 3) {
            mesh.setSegXSize(segment, columnCount - 1);
            changed = true;
        }
        if (changed) {
            controls->recordSkinEdit();
            // The handles of the points that stay are kept.
            controls->refreshSkin(true);
        }
        item->setFlag(ItemIsMovable, false);
    }
    QGraphicsPixmapItem::mousePressEvent(event);
}

void ControlPointExtendRetractArrow::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Qt's handler moves a movable item with the pointer, so the old position is put back.
    const QPointF kept = pos();
    QGraphicsPixmapItem::mouseMoveEvent(event);
    setPos(kept);
}

void ControlPointExtendRetractArrow::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (controls && controls->proxy)
        controls->proxy->setFlag(ItemIsMovable, true);
    QGraphicsPixmapItem::mouseReleaseEvent(event);
}
