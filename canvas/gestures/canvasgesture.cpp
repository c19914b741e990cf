/*
 * Supplies the steps that the concrete gestures share: handing events to the items, updating the
 * selection during a drag, and finishing a move. The gestures keep their common state on the
 * scene, so what one sets, such as objectMoved or boneTipHovered, the others see.
 */
#include "canvas/gestures/canvasgesture.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include "canvas/gestures/idlegesture.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/transformcontrolitemgroup.h"

void CanvasGesture::objectDragged()
{
    canvas->objectMoved = true;
}

void CanvasGesture::basePress(QGraphicsSceneMouseEvent* event)
{
    // The qualified call goes straight to Qt's handling; a plain virtual call could come back to
    // the gesture through the scene's override.
    canvas->QGraphicsScene::mousePressEvent(event);
}

void CanvasGesture::baseMove(QGraphicsSceneMouseEvent* event)
{
    canvas->QGraphicsScene::mouseMoveEvent(event);
}

void CanvasGesture::baseRelease(QGraphicsSceneMouseEvent* event)
{
    canvas->QGraphicsScene::mouseReleaseEvent(event);
}

void CanvasGesture::baseKey(QKeyEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        canvas->QGraphicsScene::keyPressEvent(event);
    else
        canvas->QGraphicsScene::keyReleaseEvent(event);
}

void CanvasGesture::dragSelection(QGraphicsSceneMouseEvent* event)
{
    baseMove(event);
    // The test is for the left button alone, so left and right held together do not count as a
    // drag. The items have moved by now, and the box and bones follow their new positions.
    if (event->buttons() != Qt::LeftButton || canvas->selectedItems().isEmpty())
        return;
    if (TransformControlItemGroup* box = canvas->transformBox())
        box->refreshObjectForm();
    canvas->doAnchoredIk(false, nullptr);
}

void CanvasGesture::hover(QGraphicsSceneMouseEvent* event)
{
    canvas->idleGesture->move(event);
}

QGraphicsItem* CanvasGesture::itemUnder(const QPointF& scenePos) const
{
    const KelvaneGraphicsView* shown = canvas->view();
    // The view's transform matters for items that ignore it, since their area in the scene depends
    // on the zoom.
    return canvas->itemAt(scenePos, shown ? shown->transform() : QTransform());
}

bool CanvasGesture::inputIgnored() const
{
    KelvaneGraphicsView* shown = canvas->view();
    if (shown && shown->ignoreInput)
        return true;
    canvas->stopHoverFade();
    return false;
}

void CanvasGesture::endMove()
{
    if (canvas->rotateCursorItem)
        canvas->rotateCursorItem->hide();
    canvas->idleGesture->clearHoverMark();
    canvas->boneTipHovered = false;
    emit canvas->hoverOut();
    emit canvas->repaintTimelineRects();
}
