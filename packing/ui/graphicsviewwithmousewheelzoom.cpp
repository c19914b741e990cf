/*
 * Turns each wheel event into a new whole percentage and scales the view by it.
 */
#include "packing/ui/graphicsviewwithmousewheelzoom.h"

#include <QWheelEvent>

GraphicsViewWithMouseWheelZoom::GraphicsViewWithMouseWheelZoom(QWidget* parent) : QGraphicsView(parent)
{
}

// Only stores the value; the next wheel event steps from it and rescales the view.
void GraphicsViewWithMouseWheelZoom::setZoom(int newZoom)
{
    zoom = qBound(1, newZoom, 10000);
}

int GraphicsViewWithMouseWheelZoom::zoomAfterNotch(int zoom, bool up, bool control)
{
    // A quadratic ease through 0.001, 400, 400: fine steps near 100 %, large ones near 10000 %.
    const double t = (zoom - 1) / 9999.0;
    const double a = 0.001 + 399.999 * t;
    // At 100 without Control the step is about 7.88, so up gives 107 and down 92.
    double step = (a + t * (400.0 - a)) * (control ? 5.0 : 1.0);
    // From 1, a step of 0.001 would truncate back to 1 and never zoom in.
    if (step < 1.0)
        step = 1.0;
    const double next = up ? zoom + step : zoom - step;
    if (next < 1.0)
        return 1;
    if (next > 10000.0)
        return 10000;
    return int(next);
}

void GraphicsViewWithMouseWheelZoom::wheelEvent(QWheelEvent* event)
{
    // Control held with another modifier counts as no Control.
    zoom = zoomAfterNotch(zoom, event->angleDelta().y() >= 0, event->modifiers() == Qt::ControlModifier);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setTransform(QTransform::fromScale(zoom / 100.0, zoom / 100.0));
    if (scene())
        scene()->invalidate(scene()->sceneRect(), QGraphicsScene::AllLayers);
    event->accept();
}
