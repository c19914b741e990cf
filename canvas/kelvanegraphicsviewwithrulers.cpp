/*
 * Frames the canvas with two rulers and runs the dragging of guide lines. Event filters on the
 * canvas and its viewport tell the rulers when to repaint, without consuming any event. A drag
 * starts from a ruler's signal or through startGuideDrag, and from then on a timer polls the
 * global button and cursor state until the drag ends. The drop position then decides which
 * guideline command goes to the animation.
 */
#include "canvas/kelvanegraphicsviewwithrulers.h"

#include <QTimer>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/rulerwidget.h"
#include "model/animation.h"

KelvaneGraphicsViewWithRulers::KelvaneGraphicsViewWithRulers(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    verticalRuler->isVertical = true;

    // The poll runs only while a guide line is dragged.
    pollTimer = new QTimer(this);
    pollTimer->setInterval(16);
    connect(pollTimer, &QTimer::timeout, this, &KelvaneGraphicsViewWithRulers::on_timeout);
    connect(horizontalRuler, &RulerWidget::dragStarted, this, &KelvaneGraphicsViewWithRulers::on_lineDragStarted);
    connect(verticalRuler, &RulerWidget::dragStarted, this, &KelvaneGraphicsViewWithRulers::on_lineDragStarted);
    canvas->rulersFrame = this;
    canvas->horizontalRuler = horizontalRuler;
    canvas->verticalRuler = verticalRuler;
    // The canvas's viewport is replaced when the window picks its drawing surface.
    canvas->installEventFilter(this);
    watchCanvasViewport();
}

// Moves the event filter to the canvas's present viewport. Calling it again with the same viewport
// changes nothing, so it can run for any child the canvas gains.
void KelvaneGraphicsViewWithRulers::watchCanvasViewport()
{
    QWidget* viewport = canvas->viewport();
    if (viewport == watchedViewport)
        return;
    if (watchedViewport)
        watchedViewport->removeEventFilter(this);
    watchedViewport = viewport;
    if (viewport)
        viewport->installEventFilter(this);
}

bool KelvaneGraphicsViewWithRulers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvas) {
        if (event->type() == QEvent::ChildAdded)
            watchCanvasViewport();
        return false;
    }
    if (watched != watchedViewport)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // Scrolling, zooming and resizing all repaint the canvas; the rulers follow only
        // when the part of the scene shown changed.
        const QRectF shown = canvas->viewportRect(true);
        if (shown != rulerViewRect) {
            rulerViewRect = shown;
            horizontalRuler->viewport()->update();
            verticalRuler->viewport()->update();
        }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
        // The mark at the pointer.
        horizontalRuler->viewport()->update();
        verticalRuler->viewport()->update();
        break;
    default:
        break;
    }
    return false;
}

void KelvaneGraphicsViewWithRulers::startGuideDrag(int index, bool vertical)
{
    draggingGuide = true;
    draggedGuideIndex = index;
    draggedGuideVertical = vertical;
    pollTimer->start();
}

// Index -1 marks a guide that does not exist yet; on_timeout appends it on release instead of
// moving one.
void KelvaneGraphicsViewWithRulers::on_lineDragStarted(bool vertical)
{
    startGuideDrag(-1, vertical);
}

void KelvaneGraphicsViewWithRulers::on_timeout()
{
    horizontalRuler->viewport()->update();
    verticalRuler->viewport()->update();
    if (!draggingGuide) {
        pollTimer->stop();
        return;
    }
    // The test is for exactly the left button, so pressing the right one as well also ends the
    // drag.
    if (InputState::mouseButtons() != Qt::LeftButton) {
        draggingGuide = false;
        const QPoint p = canvas->mapFromGlobal(InputState::cursorPos());
        // In canvas widget coordinates: at 800 by 600, x = 799 is inside and x = 800 is outside.
        const bool inside = QRect(0, 0, canvas->width(), canvas->height()).contains(p);
        EntityInstance* instance = canvas->entityInstance(-1);
        if (Animation* animation = instance ? instance->animation() : nullptr) {
            // Dropped outside, a new guide is discarded and an existing one deleted; without an
            // animation the drop changes nothing.
            if (draggedGuideIndex == -1) {
                if (inside)
                    animation->appendGuidelineCommand(canvas->mapToScene(p), draggedGuideVertical);
            } else if (!inside) {
                animation->deleteGuidelineCommand(draggedGuideIndex);
            } else {
                animation->moveGuidelineCommand(canvas->mapToScene(p), draggedGuideIndex);
            }
        }
        draggedGuideIndex = -1;
        draggedGuideVertical = false;
        pollTimer->stop();
    }
    // Also reached on the tick that ends the drag, so the canvas is redrawn once more with the
    // drag state cleared. The null rectangle invalidates the whole scene.
    if (KelvaneCanvasScene* scene = canvas->scene())
        scene->invalidate(QRectF(), QGraphicsScene::AllLayers);
    canvas->viewport()->update();
}
