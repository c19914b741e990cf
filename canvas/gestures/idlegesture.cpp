/*
 * Tracks what the pointer is over and carries out the canvas keys. A move goes to the items first,
 * then bone handles are shown and a search picks the hovered object, whose name is signalled; if
 * none is found, hoverOut is sent instead. Arrow keys move the selection at once but write undo
 * only on the final key release, with nudgePending linking the two steps. Other gestures also
 * reach the move through CanvasGesture::hover.
 */
#include "canvas/gestures/idlegesture.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/kelvanesettings.h"
#include "model/object.h"

void IdleGesture::move(QGraphicsSceneMouseEvent* event)
{
    if (canvas->exportBoxDialog) {
        // The export box's shading and resize cursor follow the pointer.
        emit canvas->exportBoxEdited(false);
        canvas->update();
    }
    if (inputIgnored())
        return;
    TransformControlItemGroup* box = canvas->transformBox();
    // Read before the move is delivered, as the items may react to it.
    const bool boxHandleHovered = box && box->handleBeingHovered(false);
    dragSelection(event);
    if (canvas->rotateCursorItem)
        canvas->rotateCursorItem->hide();
    const bool noButtons = event->buttons() == Qt::NoButton;
    // Ctrl alone suspends the hover marks; Ctrl with Shift does not.
    const bool exactlyCtrl = event->modifiers() == Qt::ControlModifier;
    if (!canvas->boneParentingProxy && noButtons && !exactlyCtrl) {
        const QPointF at = event->scenePos();
        showBoneHandles(&at);
    }
    // Reset only after showBoneHandles, which still needs the previous move's answer to limit the
    // handles to selected bones. hoverSearch below sets it again.
    hoverOnSelected = false;
    canvas->boneTipHovered = false;
    if (noButtons)
        canvas->skinTransformControls()->offerExtensionBone(event->scenePos());
    if (noButtons && !boxHandleHovered && !exactlyCtrl && hoverSearch(event))
        return;
    emit canvas->hoverOut();
    emit canvas->repaintTimelineRects();
}

// Drops the old hover mark, then shows handles for the visible, unlocked bones of the current
// instance: those under the given point, or with a null point wherever they lie.
void IdleGesture::showBoneHandles(const QPointF* scenePos)
{
    if (ObjectGraphicsProxy* hovered = canvas->hoveredProxy) {
        hovered->update();
        canvas->hoveredProxy = nullptr;
        canvas->update();
    }
    EntityInstance* current = canvas->entityInstance(-1);
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
        if (!item || !item->isBone() || item->hidden || item->locked
            || (scenePos && !item->contains(item->mapFromScene(*scenePos))))
            continue;
        if (hoverOnSelected && !item->isSelected())
            continue;
        canvas->setBoneHandleVisible(item, true);
    }
}

// Walks the items from the top down. A selected item with an object wins even beneath others: with
// unselected A above selected B, B is reported. Without such an item the topmost usable one is
// taken. False means nothing to report, and the caller then signals hoverOut.
bool IdleGesture::hoverSearch(QGraphicsSceneMouseEvent* event)
{
    const QList<QGraphicsItem*> found =
        canvas->items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
    QList<ObjectGraphicsProxy*> kept;
    for (QGraphicsItem* entry : found) {
        ObjectGraphicsProxy* item = qgraphicsitem_cast<ObjectGraphicsProxy*>(entry);
        if (!item || item->hidden || item->locked)
            continue;
        if (item->isSelected()) {
            hoverOnSelected = true;
            if (Object* shown = item->object()) {
                emit canvas->hovered(shown->name());
                if (item != canvas->hoveredProxy) {
                    if (canvas->hoveredProxy)
                        canvas->hoveredProxy->update();
                    canvas->hoveredProxy = item;
                    item->update();
                    emit canvas->repaintTimelineRects();
                }
                canvas->update();
                if (item->isBone())
                    canvas->setBoneHandleVisible(item, true);
                return true;
            }
        }
        kept.append(item);
    }
    if (kept.isEmpty())
        return false;
    ObjectGraphicsProxy* top = kept.first();
    canvas->hoveredProxy = top;
    emit canvas->repaintTimelineRects();
    if (Object* shown = top->object()) {
        emit canvas->hovered(shown->name());
        canvas->update();
        TransformControlItemGroup* box = canvas->transformBox();
        // In specialBoneMode a hovered box handle takes precedence over the bone's tip.
        const bool tipHandleHovered = box && box->specialBoneMode && box->handleBeingHovered(true);
        if (top->isBone() && !tipHandleHovered) {
            const QRectF bounds = top->boundingRect();
            const QPointF tip = top->mapToScene(QPointF(bounds.right(), 0.0));
            const QPointF d = tip - event->scenePos();
            // The tip is the middle of the bone's right end, and its reach shrinks with the zoom.
            // A pointer 3 and 4 units off is at distance 5: inside the reach of 10 at zoom 1, but
            // just outside the reach of 5 at zoom 2, as the comparison is strict.
            canvas->boneTipHovered = std::hypot(d.x(), d.y()) < 10.0 / canvas->zoom();
        }
        return true;
    }
    // Without an object there is no name to show, so the mark set above is taken back.
    top->update();
    canvas->hoveredProxy = nullptr;
    canvas->boneTipHovered = false;
    return false;
}

// Keys

bool IdleGesture::key(QKeyEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        keyPress(event);
    else
        keyRelease(event);
    // Keys are never claimed, even when acted on, so they stay open to other handling.
    return false;
}

void IdleGesture::keyPress(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Shift:
        canvas->shiftHeld = true;
        for (ObjectGraphicsProxy* item : canvas->timelineProxys(canvas->selectedItems(), false)) {
            if (item->isBone() && item->angleDragging && item->ikMoved)
                item->setIkReversal();
        }
        break;
    case Qt::Key_G:
        canvas->showMeshWireframe = !canvas->showMeshWireframe;
        // An empty rectangle stands for the whole scene, and all layers include a cached
        // background and foreground.
        canvas->invalidate(QRectF(), QGraphicsScene::AllLayers);
        break;
    case Qt::Key_O:
        resetSize();
        break;
    case Qt::Key_Z:
        // Other modifiers are left out so that Ctrl+Z does not change the selection.
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)
            selectBoneFamilies(modifiers == Qt::ShiftModifier);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Some platforms, macOS among them, mark arrow keys with the keypad modifier.
        if (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier) {
            if (!canvas->selectedItems().isEmpty())
                nudgeSelection(event->key());
            else
                baseKey(event);
        } else if (modifiers == Qt::ShiftModifier
                   && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
            const int level = KelvaneSettings::tessellationLevel + (event->key() == Qt::Key_Up ? 1 : -1);
            // Held within 2 to 50: Up at 50 computes 51 and stays at 50.
            KelvaneSettings::tessellationLevel = qBound(2, level, 50);
            canvas->refresh(false, false, false, false);
        }
        break;
    default:
        break;
    }
}

void IdleGesture::keyRelease(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
        canvas->shiftHeld = false;
        break;
    case Qt::Key_Control:
        if (canvas->rotateCursorItem)
            canvas->rotateCursorItem->hide();
        if (!canvas->boneParentingProxy && InputState::keyboardModifiers() != Qt::ControlModifier)
            showBoneHandles(nullptr);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Only a burst that moved something is written: a Shift or Ctrl arrow moves nothing.
        if (!event->isAutoRepeat() && !canvas->selectedItems().isEmpty() && nudgePending)
            commitNudge();
        else
            baseKey(event);
        break;
    default:
        break;
    }
}

void IdleGesture::selectBoneFamilies(bool ancestry)
{
    canvas->ignoreSelectionChanges = true;
    // The selection grows as relatives are added, so both it and its size are read afresh on each
    // pass. Changes are muted until a bone in last place is handled, so listeners need not react
    // to every step.
    for (int i = 0; i < canvas->selectedItems().size(); ++i) {
        const QList<QGraphicsItem*> selected = canvas->selectedItems();
        ObjectGraphicsProxy* bone = qgraphicsitem_cast<ObjectGraphicsProxy*>(selected.at(i));
        if (!bone || !bone->isBone())
            continue;
        if (i == selected.size() - 1)
            canvas->ignoreSelectionChanges = false;
        if (ancestry)
            bone->selectAnscestry();
        else
            bone->selectChildren(true);
    }
    canvas->ignoreSelectionChanges = false;
}

void IdleGesture::resetSize()
{
    ObjectGraphicsProxy* item = canvas->selectedItems().size() == 1 ? canvas->selectedItem(0) : nullptr;
    if (!item)
        return;
    // The change must sit between the start and end calls to be recorded as one undo step.
    canvas->startUndoWithSelection(QStringLiteral("reset ") + item->name() + QStringLiteral(" to default size."),
                                   false, false);
    item->currentInfo.setScaleX(1.0);
    item->currentInfo.setScaleY(1.0);
    item->createUndo(false);
    canvas->endUndoWithSelection(false, false, true);
}

void IdleGesture::nudgeSelection(int key)
{
    // Scene y grows downwards, so Up is -1: an item at y 10 goes to 9.
    QPointF step(0, 1);
    if (key == Qt::Key_Left)
        step = QPointF(-1, 0);
    else if (key == Qt::Key_Right)
        step = QPointF(1, 0);
    else if (key == Qt::Key_Up)
        step = QPointF(0, -1);
    for (ObjectGraphicsProxy* item : canvas->timelineProxys(canvas->selectedItems(), false)) {
        // An item below another selected one is carried by it and would otherwise take the step
        // twice.
        if (item->hasAnscestorsInSelection())
            continue;
        DisplayInfo moved = item->currentInfo;
        moved.setX(moved.x() + step.x());
        moved.setY(moved.y() + step.y());
        item->refreshToDisplayInfo(moved, true, nullptr, true, false, nullptr, nullptr);
    }
    nudgePending = true;
    TransformControlItemGroup* box = canvas->transformBox();
    // Saved before the refresh, which may reset the pivot, and put back for a multiple selection.
    const double pivotX = box ? box->boxInfo.pivotX(false) : 0.0;
    const double pivotY = box ? box->boxInfo.pivotY(false) : 0.0;
    canvas->refreshTransformBox(false);
    if (box && canvas->selectedItems().size() > 1)
        box->setPivotPointRatio(pivotX, pivotY);
}

// Records a whole burst of arrow presses as one undo step, named for the single item or by count,
// such as "3 objects moved". Items with a selected ancestor are included here, though
// nudgeSelection skips them, because they moved as well.
void IdleGesture::commitNudge()
{
    nudgePending = false;
    const QList<QGraphicsItem*> selected = canvas->selectedItems();
    ObjectGraphicsProxy* only = selected.size() == 1 ? canvas->selectedItem(0) : nullptr;
    const QString text = only ? only->name() + QStringLiteral(" moved")
                              : QString::number(selected.size()) + QStringLiteral(" objects moved");
    canvas->startUndoWithSelection(text, false, false);
    for (ObjectGraphicsProxy* item : canvas->timelineProxys(selected, false))
        item->createUndo(false);
    canvas->endUndoWithSelection(false, false, true);
}
