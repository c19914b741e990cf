/*
 * Runs the mode in which boneParentingProxy names the bone waiting for a child. The B key sets and
 * clears that proxy, a press on empty canvas clears it too, and the release checks it to choose
 * between an ordinary move's ending and one that only resets the drag.
 */
#include "canvas/gestures/boneparentinggesture.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"

bool BoneParentingGesture::takes(QGraphicsSceneMouseEvent*) const
{
    return canvas->boneParentingProxy;
}

void BoneParentingGesture::press(QGraphicsSceneMouseEvent* event)
{
    if (!beginPress(event))
        return;
    if (!canvas->itemAt(event->scenePos(), QTransform())) {
        canvas->setBoneParentingMode(nullptr);
        canvas->hoverRemaining = 0;
        canvas->refreshEntityInstanceOpacity(-1, false);
    }
    basePress(event);
    endPress();
}

void BoneParentingGesture::release(QGraphicsSceneMouseEvent* event)
{
    // The press has already left the mode, so the release ends like any move.
    if (!canvas->boneParentingProxy) {
        MoveGesture::release(event);
        return;
    }
    finishDrag(event);
    event->ignore();
    // The release is not delivered, so the item that took the press is let go here; otherwise
    // it would keep the mouse and swallow the next click.
    if (QGraphicsItem* grabber = canvas->mouseGrabberItem())
        grabber->ungrabMouse();
    canvas->objectMoved = false;
    canvas->refresh(false, false, false, false);
}

bool BoneParentingGesture::key(QKeyEvent* event)
{
    if (event->key() != Qt::Key_B)
        return false;
    if (event->type() == QEvent::KeyPress) {
        ObjectGraphicsProxy* bone = canvas->selectedItems().size() == 1 ? canvas->selectedItem(0) : nullptr;
        if (bone && bone->isBone())
            canvas->setBoneParentingMode(bone);
    } else if (!event->isAutoRepeat() && canvas->boneParentingProxy) {
        ObjectGraphicsProxy* bone = canvas->boneParentingProxy;
        canvas->setBoneParentingMode(nullptr);
        bone->setSelected(true);
    }
    return true;
}
