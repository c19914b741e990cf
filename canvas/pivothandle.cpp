/*
 * Draws a white, half-transparent dot that swells and settles back by small steps of its scale. A
 * timer with a 16 ms interval drives it: startGrow and startShrink only pick a direction and start
 * the timer, while updateSize makes each step, checks the pointer and stops the timer once the dot
 * is at rest. A parent item, if there is one, must be a TransformControlItemGroup, since
 * updateSize casts it without a check.
 */
#include "canvas/pivothandle.h"

#include <QBrush>
#include <QTimer>

#include "canvas/transformcontrolitemgroup.h"

namespace {
const double RestingScale = 1.0;
const double GrownScale = 2.5;
}

PivotHandle::PivotHandle(QGraphicsItem* parent, QGraphicsScene*, int size) : QGraphicsEllipseItem(parent)
{
    setRect(-(size / 2), -(size / 2), size, size);
    setBrush(QBrush(Qt::white, Qt::SolidPattern));
    setOpacity(0.5);
    setAcceptHoverEvents(true);
    sizeState = 1;
    sizeTimer = new QTimer(this);
    sizeTimer->setInterval(16);
    sizeTimer->setSingleShot(false);
    connect(sizeTimer, &QTimer::timeout, this, &PivotHandle::updateSize);
    sizeStep = 0.3;
}

PivotHandle::~PivotHandle() = default;

void PivotHandle::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!TransformControlItemGroup::decorationsHidden(scene()))
        QGraphicsEllipseItem::paint(painter, option, widget);
}

void PivotHandle::startGrow()
{
    sizeState = 2;
    sizeTimer->start();
    sizeStep = 0.3;
}

void PivotHandle::startShrink(bool afterPress)
{
    sizeState = 0;
    sizeTimer->start();
    // From full size, steps of 0.1 take about fifteen ticks to reach rest, against five at 0.3.
    if (afterPress)
        sizeStep = 0.1;
}

// From rest, steps of 0.3 give 1.3, 1.6, 1.9, 2.2 and 2.5, so growing takes about five ticks. The
// timer keeps running at full size, because it is a tick that notices the pointer has left.
void PivotHandle::updateSize()
{
    const bool hovered = TransformControlItemGroup::pointerOver(this);
    if (hovered && parentItem()) {
        auto* box = static_cast<TransformControlItemGroup*>(parentItem());
        if (box->handleBeingHovered(true))
            sizeState = 2;
    }
    double size = scale();
    if (sizeState == 2) {
        size += sizeStep;
    } else if (sizeState == 0) {
        if (size - sizeStep < RestingScale) {
            sizeState = 1;
            sizeTimer->stop();
            sizeStep = 0.3;
        }
        size -= sizeStep;
    }
    setScale(qBound(RestingScale, size, GrownScale));
    if (!hovered) {
        // Shrink while away; once back at rest nothing is left to animate, so stop ticking.
        if (scale() > RestingScale) {
            sizeTimer->start();
            sizeState = 0;
        } else {
            sizeTimer->stop();
            sizeState = 1;
            sizeStep = 0.3;
        }
    }
}
