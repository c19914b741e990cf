/*
 * Drags one point of the export box from press to release. The press stores the grabbed point on
 * the scene, each move shifts it and signals an unfinished edit with false, and the release clears
 * it before signalling the final edit with true.
 */
#include "canvas/gestures/exportboxgesture.h"

#include <QGraphicsSceneMouseEvent>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"

bool ExportBoxGesture::takes(QGraphicsSceneMouseEvent* event) const
{
    return canvas->exportBoxDialog && canvas->posIsOverExportBoxDragPoints(event->scenePos()) >= 0;
}

void ExportBoxGesture::press(QGraphicsSceneMouseEvent* event)
{
    canvas->setDraggedExportBoxPointToPos(event->scenePos());
    basePress(event);
}

void ExportBoxGesture::move(QGraphicsSceneMouseEvent* event)
{
    canvas->dragExportBoxPointToPos(event->scenePos());
    emit canvas->exportBoxEdited(false);
    // The shading and the resize cursor follow the pointer.
    canvas->update();
    // Checked only after the box has moved, so the drag goes on even while the view ignores input.
    if (inputIgnored())
        return;
    baseMove(event);
    endMove();
}

void ExportBoxGesture::release(QGraphicsSceneMouseEvent* event)
{
    canvas->draggedExportBoxPoint = -1;
    if (KelvaneGraphicsView* shown = canvas->view())
        shown->setDragMode(QGraphicsView::NoDrag);
    emit canvas->exportBoxEdited(true);
    baseRelease(event);
    canvas->refresh(false, false, false, true);
    hover(event);
    emit canvas->hoverOut();
}
