/*
 * Paints one kind of canvas marker per call, chosen by the step number, with the painter's state
 * saved and restored around it. An out-of-range step or a null painter draws nothing.
 */
#include "canvas/glmarkerwarmup.h"

#include <QPainter>

#include "canvas/transformpixmapitem.h"

namespace {
// Opaque and half-transparent markers, then the dashed outline.
const int OpaqueSteps = 2;
}

int GlMarkerWarmUp::steps()
{
    // This gives 5: steps 0 and 1 are opaque, 2 and 3 half-transparent, and 4 is the outline.
    return 2 * OpaqueSteps + 1;
}

void GlMarkerWarmUp::draw(QPainter* painter, QPoint at, int step)
{
    if (!painter || step < 0 || step >= steps())
        return;
    painter->save();
    painter->resetTransform();
    // Set after the transform is reset, so the point counts in device pixels; intersecting keeps
    // any clip already in force.
    painter->setClipRect(QRect(at, QSize(1, 1)), Qt::IntersectClip);
    const QRectF box(QPointF(at) - QPointF(5, 5), QSizeF(10, 10));
    if (step < 2 * OpaqueSteps) {
        painter->setOpacity(step < OpaqueSteps ? 1.0 : 0.5);
        if (step % OpaqueSteps == 0) {
            painter->setPen(QPen(QBrush(Qt::black), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
            painter->drawEllipse(box);
            painter->drawRect(box.adjusted(2, 2, -2, -2));
            painter->drawLine(box.topLeft(), box.bottomRight());
        } else {
            painter->drawPixmap(box.topLeft(), TransformPixmapItem::rotateCursorPixmap());
        }
    } else {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter->drawRect(box);
    }
    painter->restore();
}
