#include "document/pictures/dashedstroke.h"

#include <QPainterPath>
#include <QRectF>
#include <QVector>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Qt strokes a pattern solid where the extent of the path's box holds more repetitions of it
// than this, and there are no dashes to walk. The box of what is drawn is the path's.
const double SOLID_REPETITIONS = 10000;
// Qt reads at most this many entries of a pattern.
const int PATTERN_ENTRIES = 32;
// Pixels an outline may stray beyond its reach, antialiasing and rounding included.
const double SLACK_PIXELS = 2;
// A pen this wide or less on the device is drawn along its path by Qt's cosmetic stroker.
const double FINE_PEN = 1.5;

// The pixels the pen covers on the device, along its narrowest direction.
double deviceWidth(const QPen& pen, const QTransform& transform)
{
    return pen.isCosmetic() ? pen.widthF() : pen.widthF() * std::sqrt(std::abs(transform.determinant()));
}

// Of the boxes of a path's subpaths, those that hold the edges of the path's box (the first
// leftmost, rightmost, highest and lowest): stroked in every band.
QVector<int> atEdges(const QVector<QRectF>& boxes)
{
    if (boxes.isEmpty())
        return {};
    int leftmost = 0, rightmost = 0, highest = 0, lowest = 0;
    for (int i = 0; i < boxes.size(); ++i) {
        leftmost = boxes[i].left() < boxes[leftmost].left() ? i : leftmost;
        rightmost = boxes[i].right() > boxes[rightmost].right() ? i : rightmost;
        highest = boxes[i].top() < boxes[highest].top() ? i : highest;
        lowest = boxes[i].bottom() > boxes[lowest].bottom() ? i : lowest;
    }
    return {leftmost, rightmost, highest, lowest};
}

}

bool DashedStroke::cuttable(const QPainterPath& path, const QPen& pen, const QTransform& transform)
{
    if (pen.style() == Qt::NoPen || pen.style() == Qt::SolidLine || transform.type() == QTransform::TxProject)
        return false;
    if (!(deviceWidth(pen, transform) > FINE_PEN))
        return false;
    const QVector<qreal> pattern = pen.dashPattern();
    double period = 0;
    for (int i = 0; i < std::min(int(pattern.size()), PATTERN_ENTRIES); ++i)
        period += std::max(pattern[i], qreal(0));
    period *= pen.widthF() > 0 ? pen.widthF() : 1;
    const QRectF box = path.controlPointRect();
    const double extent = std::max(box.width(), box.height());
    return std::isfinite(period) && period > 0 && std::isfinite(extent) && extent <= SOLID_REPETITIONS * period;
}

double DashedStroke::reach(const QPen& pen, const QTransform& transform)
{
    // A miter may stretch as far as its limit in the pen's widths; a cap or any other join, a
    // width at most.
    const bool mitered = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin;
    const double outward = pen.widthF() * (mitered ? std::max(1.0, pen.miterLimit()) : 1.0);
    const double scale = pen.isCosmetic() ? 1
                                          : std::sqrt(std::max(transform.m11() * transform.m11() + transform.m21() * transform.m21(),
                                                               transform.m12() * transform.m12() + transform.m22() * transform.m22()));
    return outward * scale + SLACK_PIXELS;
}

QPainterPath DashedStroke::reaching(const QPainterPath& path, const QPen& pen, const QTransform& transform,
                                    double top, double bottom)
{
    // Each subpath's span of elements, the box of its points and whether it holds a curve.
    struct Subpath
    {
        int start;
        int end;
        QRectF box;
        bool curved;
    };
    QVector<Subpath> subpaths;
    const int count = path.elementCount();
    for (int start = 0; start < count;) {
        Subpath subpath{start, start + 1, QRectF(), false};
        double left = path.elementAt(start).x;
        double right = left;
        double high = path.elementAt(start).y;
        double low = high;
        while (subpath.end < count && path.elementAt(subpath.end).type != QPainterPath::MoveToElement) {
            const QPainterPath::Element& element = path.elementAt(subpath.end);
            subpath.curved = subpath.curved || element.type == QPainterPath::CurveToElement;
            left = std::min(left, element.x);
            right = std::max(right, element.x);
            high = std::min(high, element.y);
            low = std::max(low, element.y);
            ++subpath.end;
        }
        subpath.box = QRectF(QPointF(left, high), QPointF(right, low));
        subpaths.append(subpath);
        start = subpath.end;
    }
    // Those at the edges of the path's box are kept wherever they lie, and a curved one where the
    // path holds curves: Qt sets a gradient of the pen over the box of the path it strokes, and
    // strokes a path of curves by another way than one of lines.
    QVector<QRectF> boxes;
    int curved = -1;
    for (int i = 0; i < subpaths.size(); ++i) {
        boxes.append(subpaths[i].box);
        if (curved < 0 && subpaths[i].curved)
            curved = i;
    }
    QVector<bool> kept(subpaths.size(), false);
    for (const int edge : atEdges(boxes))
        kept[edge] = true;
    const double margin = reach(pen, transform);
    bool curveKept = false;
    for (int i = 0; i < subpaths.size(); ++i) {
        const QRectF box = transform.mapRect(subpaths[i].box);
        // A subpath too far out to be counted on is kept.
        kept[i] = kept[i] || (!(box.top() - margin >= bottom) && !(box.bottom() + margin <= top));
        curveKept = curveKept || (kept[i] && subpaths[i].curved);
    }
    if (curved >= 0 && !curveKept)
        kept[curved] = true;

    QPainterPath reached;
    reached.setFillRule(path.fillRule());
    for (int s = 0; s < subpaths.size(); ++s) {
        if (!kept[s])
            continue;
        for (int i = subpaths[s].start; i < subpaths[s].end; ++i) {
            const QPainterPath::Element& element = path.elementAt(i);
            if (element.type == QPainterPath::MoveToElement) {
                reached.moveTo(element);
            } else if (element.type == QPainterPath::LineToElement) {
                reached.lineTo(element);
            } else if (element.type == QPainterPath::CurveToElement && i + 2 < subpaths[s].end) {
                reached.cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
                i += 2;
            }
        }
    }
    return reached;
}
