#ifndef DASHEDSTROKE_H
#define DASHEDSTROKE_H

class QPainterPath;
class QPen;
class QTransform;

// Qt strokes a dashed pen over a pixel wide dash by dash along the whole of every subpath of a
// path, however little of it the device shows, and each subpath's dashes start the pattern
// anew. A path of many subpaths drawn into a band of a drawing's rows is drawn from the
// subpaths whose outline may reach those rows alone, to the same pixels: the others' outlines
// add nothing to a row they do not cross.
class DashedStroke
{
public:
    // Whether path stroked with pen under transform may be drawn from the subpaths that reach
    // a device's rows: the pen is dashed, over a pixel wide on the device, and its pattern is
    // coarse enough beside the path's box that Qt dashes it.
    static bool cuttable(const QPainterPath& path, const QPen& pen, const QTransform& transform);
    // How far from a subpath's points, in the device's pixels, its outline may reach.
    static double reach(const QPen& pen, const QTransform& transform);
    // The subpaths of path whose outline may reach the rows from top to bottom of the device,
    // with those at the edges of its box, so that the box stays the path's.
    static QPainterPath reaching(const QPainterPath& path, const QPen& pen, const QTransform& transform,
                                 double top, double bottom);
};

#endif
