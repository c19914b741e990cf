/*
 * Carries a plain press, drag and release across the canvas, in steps that derived gestures can
 * reuse. A press clears the per-gesture flags, and drag() then either moves the selection or, with
 * Ctrl held, clones it once and goes on moving. A release writes the move first and then re-poses
 * the items. cloneSources and cloned hold the clone state from the drag until finishDrag() clears
 * them.
 */
#include "canvas/gestures/movegesture.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"

namespace {

// A Ctrl drag clones once the pointer is farther than this from the press.
const double CloneDistance = 5.0;

}

bool MoveGesture::beginPress(QGraphicsSceneMouseEvent* event)
{
    // Each gesture reports only the bones its own solve changes.
    for (ObjectGraphicsProxy* item : canvas->objectProxies()) {
        item->ikChanged = false;
        item->ikMoved = false;
    }
    cloneSources.clear();
    cloned = false;
    // The comparison matches only when the right button is the sole one down. endRelease() reads
    // the flag set here when it decides on the menu, so it is set before the early return.
    if (event->buttons() == Qt::RightButton) {
        canvas->rightButtonPressed = true;
        if (!itemUnder(event->scenePos())) {
            event->accept();
            return false;
        }
    }
    return true;
}

void MoveGesture::endPress()
{
    if (canvas->boneParentingProxy)
        canvas->hoverRemaining = 500;
    canvas->refreshEntityInstanceOpacity(-1, true);
}

void MoveGesture::press(QGraphicsSceneMouseEvent* event)
{
    if (!beginPress(event))
        return;
    basePress(event);
    endPress();
}

void MoveGesture::move(QGraphicsSceneMouseEvent* event)
{
    if (inputIgnored())
        return;
    drag(event);
    endMove();
}

void MoveGesture::drag(QGraphicsSceneMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const QPointF d = event->scenePos() - event->buttonDownScenePos(Qt::LeftButton);
        // The distance is in scene units and the limit still counts as near: an offset of (3, 4)
        // gives 5.0 and waits, while (4, 4) gives about 5.66 and clones. Once cloned is set the
        // distance no longer matters, so the drag may come back to the press point.
        if (!cloned && std::hypot(d.x(), d.y()) <= CloneDistance) {
            event->accept();
        } else if (!cloned) {
            // This event only clones; the moving starts with the next one.
            cloneSelection();
        } else {
            baseMove(event);
            TransformControlItemGroup* box = canvas->transformBox();
            if (!canvas->selectedItems().isEmpty() && box)
                box->refreshObjectForm();
            canvas->doAnchoredIk(false, nullptr);
        }
    } else {
        dragSelection(event);
    }
    refreshCloneSources();
}

void MoveGesture::cloneSelection()
{
    TransformControlItemGroup* box = canvas->transformBox();
    if (box)
        box->visibilityLocked = true;
    cloneSources = canvas->cloneSelected();
    // While the flag is up the deselections below go by unhandled. An empty list skips the loop,
    // which is why both locks are lifted once more after it.
    canvas->ignoreSelectionChanges = true;
    for (int i = 0; i < cloneSources.size(); ++i) {
        // The last deselection alone updates the box and the panels.
        if (i == cloneSources.size() - 1) {
            if (box)
                box->visibilityLocked = false;
            canvas->ignoreSelectionChanges = false;
        }
        if (cloneSources.at(i)->isSelected())
            cloneSources.at(i)->setSelected(false);
    }
    if (box)
        box->visibilityLocked = false;
    canvas->ignoreSelectionChanges = false;
    cloned = true;
}

void MoveGesture::refreshCloneSources()
{
    for (QGraphicsItem* source : qAsConst(cloneSources)) {
        if (ObjectGraphicsProxy* item = qgraphicsitem_cast<ObjectGraphicsProxy*>(source))
            item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
    }
}

void MoveGesture::forget(QGraphicsItem* item)
{
    // The list holds plain pointers that later moves and the release dereference, so an item must
    // leave it before it is deleted.
    cloneSources.removeAll(item);
}

void MoveGesture::release(QGraphicsSceneMouseEvent* event)
{
    finishDrag(event);
    endRelease(event, true);
}

void MoveGesture::finishDrag(QGraphicsSceneMouseEvent* event)
{
    canvas->setRecenterOffset(QPointF());
    if (cloned) {
        for (QGraphicsItem* source : qAsConst(cloneSources)) {
            if (source->isSelected())
                source->setSelected(false);
        }
        refreshCloneSources();
    }
    cloneSources.clear();
    cloned = false;
    // This has to run before endRelease(), which clears objectMoved.
    if (canvas->objectMoved)
        canvas->commitMove(event);
}

void MoveGesture::endRelease(QGraphicsSceneMouseEvent* event, bool menu)
{
    baseRelease(event);
    // No sub-entity controls are shown over the canvas: the items are re-posed quietly.
    canvas->refresh(false, false, false, true);
    canvas->objectMoved = false;
    // With no button held the idle move refreshes the bone handles and the hover.
    hover(event);
    emit canvas->hoverOut();
    // The test follows hover(), so that it sees what is under the pointer now.
    if (menu && canvas->rightButtonPressed && !canvas->hoveredProxy)
        canvas->showCanvasMenu(event->scenePos());
}
