#ifndef GLMARKERWARMUP_H
#define GLMARKERWARMUP_H

#include <QPoint>

class QPainter;

// Draws what the canvas draws around a new selection (the transform box's ellipses,
// squares and line, its half-transparent pivot and cursor pictures, the dashed outline),
// clipped to one device pixel at the given place, so that an OpenGL renderer compiles their
// programs at a quiet moment rather than at the first drop or click. The drawing comes in
// steps, one a paint, so that no paint compiles them all; the caller paints that pixel again
// afterwards.
struct GlMarkerWarmUp
{
    static int steps();
    // Draws step (0 ... steps() - 1).
    static void draw(QPainter* painter, QPoint at, int step);
};

#endif
