/*
 * Slides the canvas origin while M is held: the key sets keyHeld, a left drag turns the pointer's
 * distance from the press into the recentre offset, and the release commits it. Letting go of M
 * first zeroes the offset, and the release then commits nothing.
 */
#include "canvas/gestures/recentregesture.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"

void RecentreGesture::press(QGraphicsSceneMouseEvent* event)
{
    // Cleared before basePress(), so that held modifiers do not change how the press is handled
    // there.
    event->setModifiers(Qt::NoModifier);
    event->accept();
    basePress(event);
    event->accept();
}

void RecentreGesture::move(QGraphicsSceneMouseEvent* event)
{
    baseMove(event);
    if (!keyHeld || !(event->buttons() & Qt::LeftButton))
        return;
    canvas->setRecenterOffset(event->scenePos() - event->buttonDownScenePos(Qt::LeftButton));
    if (KelvaneGraphicsView* shown = canvas->view())
        shown->refreshView();
}

void RecentreGesture::release(QGraphicsSceneMouseEvent* event)
{
    canvas->objectMoved = false;
    if (keyHeld) {
        canvas->commitRecentering(event);
        return;
    }
    // M let go during the drag: the origin is back already and nothing is written.
    baseRelease(event);
    canvas->refresh(false, false, false, true);
    hover(event);
}

bool RecentreGesture::key(QKeyEvent* event)
{
    if (event->key() != Qt::Key_M)
        return false;
    if (event->type() == QEvent::KeyPress) {
        keyHeld = true;
    } else if (!event->isAutoRepeat()) {
        canvas->setRecenterOffset(QPointF());
        keyHeld = false;
        if (KelvaneGraphicsView* shown = canvas->view())
            shown->refreshView();
    }
    return true;
}
