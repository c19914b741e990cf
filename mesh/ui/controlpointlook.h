#ifndef CONTROLPOINTLOOK_H
#define CONTROLPOINTLOOK_H

#include <QBrush>
#include <QGraphicsEllipseItem>

#include "canvas/topz.h"

// A mesh handle's look, on the canvas and in the texture-coordinate editor:
// white and larger at a segment's corners, blue elsewhere, above everything.
inline void setControlPointLook(QGraphicsEllipseItem& item, bool corner)
{
    if (corner) {
        item.setRect(-6, -6, 12, 12);
        item.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    } else {
        item.setRect(-4, -4, 8, 8);
        item.setBrush(QBrush(Qt::blue, Qt::SolidPattern));
    }
    item.setZValue(TopZ);
}

#endif
