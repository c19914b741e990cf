#ifndef MESHFRAME_H
#define MESHFRAME_H

#include <QPointF>

class DisplayInfo;

// Divisors below this (bone scales, image sizes) are treated as zero.
constexpr double MeshFrameEpsilon = 1e-6;

// The vector from (x0, y0) to (x1, y1) measured along the axes of a frame
// turned by angle degrees: its x and y component.
double GetXOffset(double x0, double y0, double angle, double x1, double y1);
double GetYOffset(double x0, double y0, double angle, double x1, double y1);
// Both components at once.
QPointF getOffset(QPointF p0, double angle, QPointF p1);

// value / divisor, or old when the divisor is (almost) zero.
double divideOrKeep(double value, double divisor, double old);

// A canvas point carried into the frame of a bone: offset from its position,
// turned back by its angle, divided by its scales. An axis whose scale is
// (almost) zero keeps its coordinate from old.
QPointF mapToBoneFrame(const DisplayInfo& bone, QPointF point, QPointF old);

// A canvas point as texture coordinates of the image an object shows with the
// given transform: its pivot plus the offset along the image's axes divided by
// the scaled image size. An axis with (almost) no size keeps its coordinate
// from old.
QPointF mapToTextureCoordinates(const DisplayInfo& image, QPointF point, QPointF old);

#endif
