/*
 * Turns linear progress between two keys into eased progress, and edits, draws, compares and
 * writes the curve that does so. The type code decides how the control values are read: trueT()
 * answers linear and instant itself, and hands the rest to polynomialT() or bezierT(). The setters
 * change type and values together, so that the number of values fits the type.
 */
#include "model/tweeninfo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QXmlStreamWriter>

#include <climits>
#include <cmath>

namespace {

const double MinC = -2.0;
const double MaxC = 3.0;
const int DrawSegments = 29;

// Truncates toward zero; guards the conversion against values an int cannot hold.
int pixel(double v)
{
    // Converting NaN, infinity or a double beyond int's range to int is undefined in C++; 1e12
    // comes out as INT_MAX.
    if (!std::isfinite(v))
        return 0;
    return int(qBound(double(INT_MIN), v, double(INT_MAX)));
}

}

// The number of arguments picks the degree, from one value for quadratic to four for quintic.
// Values are stored as given, without the clamp of setC().
TweenInfo::TweenInfo(double c1)
    : type(QuadraticCurve), c({c1})
{
}

TweenInfo::TweenInfo(double c1, double c2)
    : type(CubicCurve), c({c1, c2})
{
}

TweenInfo::TweenInfo(double c1, double c2, double c3)
    : type(QuarticCurve), c({c1, c2, c3})
{
}

TweenInfo::TweenInfo(double c1, double c2, double c3, double c4)
    : type(QuinticCurve), c({c1, c2, c3, c4})
{
}

TweenInfo TweenInfo::createBezier(double x1, double y1, double x2, double y2)
{
    TweenInfo info;
    info.setCurveTypeToBezier(x1, y1, x2, y2);
    return info;
}

TweenInfo TweenInfo::instantInfo()
{
    TweenInfo info;
    info.setCurveToInstant();
    return info;
}

QString TweenInfo::curveTypeString(int code)
{
    switch (code) {
    case BezierCurve: return QStringLiteral("bezier");
    case InstantCurve: return QStringLiteral("instant");
    case LinearCurve: return QStringLiteral("linear");
    case QuadraticCurve: return QStringLiteral("quadratic");
    case CubicCurve: return QStringLiteral("cubic");
    case QuarticCurve: return QStringLiteral("quartic");
    case QuinticCurve: return QStringLiteral("quintic");
    default: return QString();
    }
}

// Selecting the type a curve already has keeps its edited values. A quadratic with c1 = 0.9 stays
// so, but after a detour through linear it restarts at 0.5.
void TweenInfo::switchTo(int code, std::initializer_list<double> defaults)
{
    if (type == code)
        return;
    type = code;
    c = defaults;
}

void TweenInfo::setCurveToLinear()
{
    type = LinearCurve;
    c.clear();
}

void TweenInfo::setCurveToInstant()
{
    type = InstantCurve;
    c.clear();
}

void TweenInfo::setCurveToQuadratic()
{
    // Evenly spaced values make a polynomial reproduce t: c1 = 0.5 gives 2 * 0.5 * t * (1 - t) + t
    // * t = t. A curve switched to here thus moves like a linear one until edited.
    switchTo(QuadraticCurve, {0.5});
}

void TweenInfo::setCurveToCubic()
{
    switchTo(CubicCurve, {1.0 / 3.0, 2.0 / 3.0});
}

void TweenInfo::setCurveToQuartic()
{
    switchTo(QuarticCurve, {0.25, 0.5, 0.75});
}

void TweenInfo::setCurveToQuintic()
{
    switchTo(QuinticCurve, {0.2, 0.4, 0.6, 0.8});
}

void TweenInfo::setCurveToBezier()
{
    switchTo(BezierCurve, {1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0});
}

void TweenInfo::setCurveType(int code)
{
    switch (code) {
    case BezierCurve: setCurveToBezier(); break;
    case InstantCurve: setCurveToInstant(); break;
    case LinearCurve: setCurveToLinear(); break;
    case QuadraticCurve: setCurveToQuadratic(); break;
    case CubicCurve: setCurveToCubic(); break;
    case QuarticCurve: setCurveToQuartic(); break;
    case QuinticCurve: setCurveToQuintic(); break;
    default: break;
    }
}

void TweenInfo::setCurveType(const QString& name)
{
    // Relies on the codes running without a gap; an unknown name leaves the curve as it was.
    for (int code = BezierCurve; code <= QuinticCurve; ++code) {
        if (name == curveTypeString(code)) {
            setCurveType(code);
            return;
        }
    }
}

void TweenInfo::setCurveTypeToBezier(double x1, double y1, double x2, double y2)
{
    type = BezierCurve;
    c = {x1, y1, x2, y2};
}

void TweenInfo::setC(int i, double v)
{
    if (i < 0 || i >= c.size() || !std::isfinite(v))
        return;
    c[i] = qBound(MinC, v, MaxC);
}

// first is the index of the handle's x, with y right after it. Each passes through setC() by
// itself, so a rejected y still leaves the new x in place.
void TweenInfo::setHandle(int first, double x, double y)
{
    // A non-finite x stays non-finite so that setC drops it.
    setC(first, std::isfinite(x) ? qBound(0.0, x, 1.0) : x);
    setC(first + 1, y);
}

void TweenInfo::setIn(double x, double y)
{
    setHandle(0, x, y);
}

void TweenInfo::setOut(double x, double y)
{
    setHandle(2, x, y);
}

double TweenInfo::trueT(double t) const
{
    switch (type) {
    case LinearCurve:
        return t;
    case InstantCurve:
        return t >= 1.0 ? 1.0 : 0.0;
    case BezierCurve:
        return bezierT(t);
    case QuadraticCurve:
    case CubicCurve:
    case QuarticCurve:
    case QuinticCurve:
        return polynomialT(t);
    default:
        return 0.0;
    }
}

double TweenInfo::polynomialT(double t) const
{
    // De Casteljau over 0, c1 .. cn, 1.
    const int inner = type + 1;
    double p[6];
    p[0] = 0.0;
    for (int k = 1; k <= inner; ++k)
        p[k] = cAt(k - 1);
    p[inner + 1] = 1.0;
    const double s = 1.0 - t;
    // Each pass blends neighbours and leaves one point fewer. Quadratic with c1 = 0.2 at t = 0.5:
    // 0, 0.2, 1 becomes 0.1, 0.6 and then 0.35. Working in place is fine because p[k + 1] still
    // holds the previous level.
    for (int level = inner + 1; level > 0; --level) {
        for (int k = 0; k < level; ++k)
            p[k] = p[k] * s + p[k + 1] * t;
    }
    return p[0];
}

// Here t is a position on the x axis, not the curve parameter: find u with x(u) = t, then return
// y(u). Newton steps come first, bisection takes over when they do not settle.
double TweenInfo::bezierT(double t) const
{
    // Power-basis coefficients for end points fixed at 0 and 1. Handle x values 0.25 and 0.75 give
    // cx = 0.75, bx = 0.75, ax = -0.5, which sum to 1 as x(1) must.
    const double cx = 3.0 * cAt(0);
    const double bx = 3.0 * (cAt(2) - cAt(0)) - cx;
    const double ax = 1.0 - cx - bx;
    const double cy = 3.0 * cAt(1);
    const double by = 3.0 * (cAt(3) - cAt(1)) - cy;
    const double ay = 1.0 - cy - by;

    auto sampleX = [=](double u) { return ((ax * u + bx) * u + cx) * u; };
    auto sampleY = [=](double u) { return ((ay * u + by) * u + cy) * u; };
    auto slopeX = [=](double u) { return (3.0 * ax * u + 2.0 * bx) * u + cx; };

    // 1 / (200 * duration) for a duration of 1.
    const double epsilon = 0.005;

    double u = t;
    for (int i = 0; i < 8; ++i) {
        const double e = sampleX(u) - t;
        if (std::fabs(e) < epsilon)
            return sampleY(u);
        // A nearly flat x would throw the next Newton step far away.
        const double d = slopeX(u);
        if (std::fabs(d) < 1e-6)
            break;
        u -= e / d;
    }

    // Bisection needs x to rise with u, which handle x values within 0 to 1 ensure. The first
    // probe is t itself, not the middle.
    double lo = 0.0;
    double hi = 1.0;
    u = t;
    if (u < lo)
        return sampleY(0.0);
    if (u > hi)
        return sampleY(1.0);
    while (lo < hi) {
        const double x = sampleX(u);
        if (std::fabs(x - t) < epsilon)
            break;
        if (t > x)
            lo = u;
        else
            hi = u;
        u = (hi - lo) * 0.5 + lo;
        // No midpoint left between lo and hi: a curve too steep for the tolerance.
        if (u <= lo || u >= hi)
            break;
    }
    return sampleY(u);
}

void TweenInfo::drawCurve(QPainter* painter, const QRectF& rect) const
{
    // Screen y grows downward, so value 0 sits at the bottom and 1 at the top; control values
    // beyond that range can carry the curve outside the rectangle.
    const QRectF r = rect.adjusted(1.0, 1.0, -1.0, -1.0);
    const double left = r.left();
    const double right = r.right();
    const double top = r.top();
    const double bottom = r.bottom();
    const double width = r.width();
    const double height = r.height();

    painter->setPen(QPen(QBrush(QColor(100, 100, 200, 255)), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    if (isBezier()) {
        QPainterPath path(QPointF(left, bottom));
        path.cubicTo(QPointF(left + cAt(0) * width, bottom - cAt(1) * height),
                     QPointF(left + cAt(2) * width, bottom - cAt(3) * height),
                     QPointF(right, top));
        painter->drawPath(path);
    } else if (is1D()) {
        double x0 = left;
        double y0 = bottom;
        for (int i = 1; i <= DrawSegments; ++i) {
            const double u = i / double(DrawSegments);
            const double x1 = left + width * u;
            const double y1 = bottom - trueT(u) * height;
            painter->drawLine(pixel(x0), pixel(y0), pixel(x1), pixel(y1));
            x0 = x1;
            y0 = y1;
        }
    } else if (isInstant()) {
        // The rise at the right edge mirrors the jump trueT() makes at t = 1.
        painter->drawLine(pixel(left), pixel(bottom), pixel(right), pixel(bottom));
        painter->drawLine(pixel(right), pixel(bottom), pixel(right), pixel(top));
    } else if (isLinear()) {
        painter->drawLine(pixel(left), pixel(bottom), pixel(right), pixel(top));
    }
}

void TweenInfo::writeAsAttributesToStream(QXmlStreamWriter* writer) const
{
    // A linear curve writes nothing, not even its type. For the others the element's start tag
    // must still be open, since attributes cannot follow content.
    if (isLinear())
        return;
    writer->writeAttribute(QStringLiteral("curve_type"), curveTypeName());
    // Names count from 1, so index 0 becomes c1. Six significant digits are kept: 1/3 is written
    // as 0.333333, while the JSON form holds the full double.
    for (int i = 0; i < c.size(); ++i)
        writer->writeAttribute(QLatin1Char('c') + QString::number(i + 1), QString::number(c.at(i), 'g', 6));
}

void TweenInfo::writeAsAttributesToJson(QMap<QString, QVariant>* map) const
{
    if (isLinear())
        return;
    map->insert(QStringLiteral("curve_type"), curveTypeName());
    for (int i = 0; i < c.size(); ++i)
        map->insert(QLatin1Char('c') + QString::number(i + 1), QVariant(c.at(i)));
}

bool TweenInfo::operator==(const TweenInfo& other) const
{
    if (type != other.type)
        return false;
    if (isLinear() || isInstant())
        return true;
    if (c.size() != other.c.size())
        return false;
    // Element by element: NaN differs from itself.
    for (int i = 0; i < c.size(); ++i) {
        if (!(c.at(i) == other.c.at(i)))
            return false;
    }
    return true;
}
