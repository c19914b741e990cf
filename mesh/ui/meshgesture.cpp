/*
 * Routes mouse and key input on mesh handles and arrows to the base gesture and to the mesh
 * controls. A press starts the drag, each move goes first to the item or the base drag and then to
 * the controls, and a release closes the drag. Resets act on the selection in mesh mode and on the
 * handle under the pointer otherwise.
 */
#include "mesh/ui/meshgesture.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "mesh/ui/controlpointextendretractarrow.h"
#include "mesh/ui/extendrectractskinarrow.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skintransformcontrols.h"

MeshGesture::MeshGesture(KelvaneCanvasScene* scene, SkinTransformControls* meshControls)
    : MoveGesture(scene), controls(meshControls)
{
}

bool MeshGesture::takes(QGraphicsSceneMouseEvent* event) const
{
    const QGraphicsItem* found = itemUnder(event->scenePos());
    if (!found)
        return false;
    const int type = found->type();
    return type == SkinControlPointGraphicsItem::Type || type == ControlPointExtendRetractArrow::Type
        || type == ExtendRectractSkinArrow::Type;
}

void MeshGesture::press(QGraphicsSceneMouseEvent* event)
{
    if (!beginPress(event))
        return;
    QGraphicsItem* found = itemUnder(event->scenePos());
    // Only mesh mode hands the pressed handle to the controls; outside it the handle's own events
    // do the editing.
    if (canvas->skinMode() && found && found->type() == SkinControlPointGraphicsItem::Type)
        controls->pressHandle(static_cast<SkinControlPointGraphicsItem*>(found), event->scenePos());
    basePress(event);
    endPress();
}

void MeshGesture::move(QGraphicsSceneMouseEvent* event)
{
    if (inputIgnored())
        return;
    // An exact match: left held together with another button takes the other branch.
    const bool leftOnly = event->buttons() == Qt::LeftButton;
    if (leftOnly) {
        // All modifiers are cleared, not just Shift, so Alt held with Shift is lost to the handle
        // as well. Handles read Shift from the canvas's shiftHeld instead.
        if (event->modifiers() & Qt::ShiftModifier)
            event->setModifiers(Qt::NoModifier);
        baseMove(event);
    } else {
        drag(event);
    }
    controls->drag(event);
    if (!leftOnly) {
        endMove();
        return;
    }
    emit canvas->hoverOut();
    emit canvas->repaintTimelineRects();
}

void MeshGesture::release(QGraphicsSceneMouseEvent* event)
{
    finishDrag(event);
    endRelease(event, false);
}

bool MeshGesture::key(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (event->key()) {
    case Qt::Key_R:
    case Qt::Key_T:
        resetPoints(event->key() == Qt::Key_R);
        return true;
    case Qt::Key_H:
        // Ctrl must be the only modifier, yet H is reported as handled either way.
        if (event->modifiers() == Qt::ControlModifier)
            controls->toggleArrowsVisible();
        return true;
    default:
        return false;
    }
}

void MeshGesture::resetPoints(bool texture)
{
    if (canvas->skinMode()) {
        if (texture)
            controls->resetUVOfSelected();
        else
            controls->resetXYOfSelected();
        return;
    }
    KelvaneGraphicsView* view = canvas->view();
    if (!view)
        return;
    // A key event carries no pointer position, so the global cursor is mapped to the viewport and
    // then to the scene.
    const QPoint at = view->viewport()->mapFromGlobal(InputState::cursorPos());
    QGraphicsItem* under = itemUnder(view->mapToScene(at));
    if (!under || under->type() != SkinControlPointGraphicsItem::Type)
        return;
    auto* handle = static_cast<SkinControlPointGraphicsItem*>(under);
    if (texture)
        handle->resetUV();
    else
        handle->resetXY();
}
