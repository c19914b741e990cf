/*
 * Paints the canvas scene a second time and turns input into scrolling or a signal, without
 * editing anything. A middle drag is passed to QGraphicsView as a left one, while a plain left
 * drag scrolls the main view and one with Space scrolls this view. The foreground outlines the
 * area the main view shows. Painting sets flags on the scene, which both views share, and puts
 * them back before it ends.
 */
#include "canvas/secondview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/secondcanvasdockwidget.h"
#include "canvas/viewgeometry.h"
#include "model/kelvanesettings.h"

SecondView::SecondView(QWidget* parent) : QGraphicsView(parent)
{
    setInteractive(false);
    // QGraphicsView calls drawItems only with this flag set, so the override below depends on it.
    setOptimizationFlag(IndirectPainting, true);
    // As the canvas: a paint's items are looked up by one rectangle.
    setViewportUpdateMode(BoundingRectViewportUpdate);
    centerOn(0, 0);
}

QRectF SecondView::viewportRect(bool aligned) const
{
    return visibleSceneRect(this, aligned);
}

void SecondView::scrollBy(QPointF d)
{
    scrollViewBy(this, d);
}

void SecondView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space)
        spaceHeld = true;
    event->accept();
}

void SecondView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases, which must not end the Space drag.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spaceHeld = false;
    event->accept();
}

void SecondView::wheelEvent(QWheelEvent* event)
{
    // The view does not scale itself. The dock changes its zoom box, which then sets the
    // transform.
    emit wheelRolled(event->angleDelta().y());
    event->accept();
}

void SecondView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // QGraphicsView's own dragging answers to the left button, so the event is handed on as
        // one.
        QMouseEvent copy = asButton(*event, Qt::LeftButton);
        QGraphicsView::mousePressEvent(&copy);
    } else if (event->button() == Qt::LeftButton) {
        lastDragPos = event->localPos().toPoint();
    }
    event->accept();
}

void SecondView::mouseMoveEvent(QMouseEvent* event)
{
    // The comparison is exact: with two buttons held neither branch runs.
    if (event->buttons() == Qt::MiddleButton) {
        QMouseEvent copy = asButton(*event, Qt::LeftButton);
        QGraphicsView::mouseMoveEvent(&copy);
    } else if (event->buttons() == Qt::LeftButton) {
        const QPoint pos = event->localPos().toPoint();
        const QPointF d = pos - lastDragPos;
        if (spaceHeld) {
            scrollBy(d);
        } else if (mainView) {
            const KelvaneCanvasScene* canvas = mainView->scene();
            const double own = transform().m11();
            // Converts this view's pixels to the main view's. With the canvas at zoom 2 and this
            // view at 0.5, k is 4, so a drag of 10 pixels scrolls the main view by 40 and the
            // outline keeps up with the mouse.
            const double k = (canvas ? canvas->zoom() : 1.0) / (own > 0.0 ? own : 1.0);
            mainView->scrollBy(QPointF(std::round(d.x() * k), std::round(d.y() * k)));
        }
        // Moved on after each event, so the next one adds just the new distance.
        lastDragPos = pos;
    }
    event->accept();
}

void SecondView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // By the time of a release the button is no longer held, hence the empty button set.
        QMouseEvent copy = asButton(*event, Qt::LeftButton, Qt::NoButton);
        QGraphicsView::mouseReleaseEvent(&copy);
    }
    event->accept();
}

void SecondView::drawForeground(QPainter* painter, const QRectF& rect)
{
    if (suspended)
        return;
    QGraphicsView::drawForeground(painter, rect);
    if (!mainView)
        return;
    // The painter works in scene coordinates here, so the main view's rectangle is drawn without
    // mapping.
    const QRectF r = mainView->viewportRect(false);
    painter->save();
    painter->setPen(QPen(QBrush(QColor(100, 100, 255, 100)), 1, Qt::SolidLine));
    const int left = int(r.left());
    const int top = int(r.top());
    const int right = int(r.right());
    const int bottom = int(r.bottom());
    painter->drawLine(left, top, right, top);
    painter->drawLine(right, top, right, bottom);
    painter->drawLine(right, bottom, left, bottom);
    painter->drawLine(left, bottom, left, top);
    painter->restore();
}

void SecondView::drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                           const QStyleOptionGraphicsItem options[])
{
    if (suspended)
        return;
    KelvaneCanvasScene* canvas = qobject_cast<KelvaneCanvasScene*>(scene());
    if (!canvas) {
        QGraphicsView::drawItems(painter, numItems, items, options);
        return;
    }
    // These flags tell the shared scene which kind of painting is under way. A return added before
    // they are cleared would leave them set for the main view.
    canvas->pixelPass = true;
    canvas->offscreen = true;
    // Remembered because sprites may already be hidden when painting starts.
    const bool spritesShown = canvas->showSprites;
    const QRectF r = viewportRect(true);
    const QSize size(int(r.width()), int(r.height()));
    // Below 1x the image would hold more pixels than the screen shows: draw normally there.
    if (KelvaneSettings::pixelArtMode && transform().m11() >= 1.0 && KelvaneGraphicsView::pixelPassFits(size)) {
        drawThroughImage(painter, canvas, r);
        // The sprites are in the image already.
        canvas->showSprites = false;
    }
    // Draws over the image, so what is not a sprite ends up on top of it.
    QGraphicsView::drawItems(painter, numItems, items, options);
    canvas->showSprites = spritesShown;
    canvas->pixelPass = false;
    canvas->offscreen = false;
}
