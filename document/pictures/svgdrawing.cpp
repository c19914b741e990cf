#include "document/pictures/svgdrawing.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>

#include "document/pictures/cancellablepainting.h"
#include "document/pictures/cpudeadline.h"
#include "document/pictures/dashedstroke.h"
#include "document/pictures/svgpictures.h"

namespace {

// The cells the rasterizer's pool holds, and so the most one of its bands takes.
const double POOL_CELLS = 256;
// Pixels blended in the time of one step where the brush is not known (pictures).
const double PIXELS_PER_STEP = 16;
// Steps a band spends on one call of the drawing, beside those for each element of its path.
const double STEPS_PER_CALL = 30;
// A pen over a pixel wide is outlined in every band, for each element of its path.
const double OUTLINE_PASS_STEPS = 20;
// The rasterizer clips what lies farther out.
const double FARTHEST = 32768;
// A dashed pen over a pixel wide is stroked dash by dash: each dash's outline is made and
// rasterized, at a cost that grows with the pen's width and the dash's length, in the bands it
// crosses. The outlines of one path within a band are rasterized together, the dearer the more
// dashes they are, up to what a band holds.
const double DASH_STEPS = 60;
const double DASH_STEPS_PER_WIDTH = 20;
const double DASH_STEPS_PER_LENGTH = 100;
const double DASHES_DOUBLING = 20000;
const double DASHES_IN_A_BAND = 12000;
const double DASHES_DEAREST = 2.5;
// The dasher walks every dash of an edge that crosses a band, those out of the band included.
const double DASH_PASS_STEPS = 6;
// A dashed edge over fewer rows than this is walked by the few bands it reaches; a taller one by
// nearly every band.
const double LOCAL_DASHED_ROWS = 64;
// A straight line with a square or flat end, kept upright, is filled row by row without the
// outline rasterizer, and so is each of its dashes: steps for each row a line or dash crosses.
const double LINE_ROW_STEPS = 5;
const double LINE_STEPS = 40;
const double LINE_DASH_STEPS = 2;
// A pen of a pixel or less is drawn along its path, a few steps for each pixel it covers.
const double THIN_STEPS = 3;
// A pattern finer than this, in pixels, is stroked as a solid line. Somewhat coarser ones
// may be too, depending on the clip: they are counted as dashes.
const double FINEST_DASHES = 0.05;
// A glyph is laid out at every walk, wherever it lies, and its outline made and walked as a
// path's; then drawn where its line's box meets the band.
const double TEXT_PASS_STEPS = 40;
const double TEXT_OUTLINE_STEPS = 40;
const double TEXT_DRAW_STEPS = 1500;
// A shape dearer than this is cut by bands, so that a cancel is not held up by it for long.
const double HEAVY_STEPS = SvgDrawing::BandCost / 2;
// A document of this much text or more is drawn in pieces of about PIECE_GLYPHS characters each:
// Qt lays out all the text of a piece, whatever is cancelled, about 4 us a character (and draws it
// where it lies, some 20 us more), so that a piece is under a tenth of a second.
const qint64 CUT_GLYPHS = 20000;
const qint64 PIECE_GLYPHS = 2500;
// The time of a step of the price, and the most the bands stray from it once they have measured
// what the steps really take.
const double STEP_SECONDS = 25e-9;
const double LEAST_SCALE = 0.001;
// The edges priced between two looks at whether the drawing is stopped.
const int STOP_POLL = 64;
// Where the walk is this many times cheaper than a band, the first band is that share of one.
const double FIRST_BAND_SHARE = 4;
// The dearest band, its walk and its dear calls together, in which the rest of a drawing whose
// walk is dearer than a band is drawn at once: two seconds.
const double ONE_BAND_STEPS = 80'000'000;
// What drawing text holds beside the picture, on a thread of its own: the font engines and
// faces it loads, and for each character of the drawing's text its share of the parsed
// document's pieces, the layouts, glyph caches and outlines.
const double TEXT_SETUP_BYTES = 256 * 1024;
const double TEXT_BYTES_PER_CHARACTER = 28;
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator pads each of the many small blocks text takes.
const double ALLOCATOR_OVERHEAD = 3;
#else
const double ALLOCATOR_OVERHEAD = 1;
#endif
// The narrowest tile a band is cut into across.
const int MIN_TILE_WIDTH = 16;
// The rasterizer flattens a curve into about this many more edges than a path's polygons hold.
const double CURVE_EDGES = 10;

double clamped(double value)
{
    return std::isfinite(value) ? qBound(-FARTHEST, value, FARTHEST) : 0;
}

// Steps as a whole number, the most for what is too many to count.
qint64 wholeSteps(double steps)
{
    const qint64 most = std::numeric_limits<qint64>::max() / 2;
    return steps >= 0 && steps < double(most) ? qint64(steps) : most;
}

// Steps to blend a pixel with brush: an opaque colour is copied, a translucent one blended, a
// gradient worked out at every pixel.
double pixelSteps(const QBrush& brush, double opacity)
{
    switch (brush.style()) {
    case Qt::NoBrush:
        return 0;
    case Qt::SolidPattern:
        return brush.color().alpha() == 255 && opacity >= 1 ? 1.0 / 256 : 1.0 / 128;
    case Qt::LinearGradientPattern:
        return 1.0 / 20;
    case Qt::RadialGradientPattern: {
        // A focus away from the centre costs more at every pixel.
        const auto* radial = static_cast<const QRadialGradient*>(brush.gradient());
        return radial->focalPoint() == radial->center() ? 1.0 / 14 : 1.0 / 10;
    }
    case Qt::ConicalGradientPattern:
        return 1.0 / 10;
    default:
        return 1.0 / PIXELS_PER_STEP;
    }
}

// The characters within the SVG's text elements, which the renderer lays out each time it draws.
qint64 textCharacters(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    qint64 characters = 0;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth > 0 || reader.name() == QLatin1String("text") || reader.name() == QLatin1String("textArea"))
                ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth > 0)
                --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0)
                characters += reader.text().size();
            break;
        default:
            break;
        }
    }
    return characters;
}

// Top-level elements that every piece of a cut document holds, as they draw nothing themselves.
bool sharedElement(QStringRef name)
{
    static const QStringList names = {QStringLiteral("defs"),       QStringLiteral("linearGradient"),
                                      QStringLiteral("radialGradient"), QStringLiteral("solidColor"),
                                      QStringLiteral("font"),       QStringLiteral("font-face"),
                                      QStringLiteral("title"),      QStringLiteral("desc"),
                                      QStringLiteral("metadata")};
    return names.contains(name.toString());
}

// Top-level elements that a piece may hold alone: each draws by itself, from the shared ones.
bool drawnElement(QStringRef name)
{
    static const QStringList names = {QStringLiteral("g"),        QStringLiteral("path"),
                                      QStringLiteral("rect"),     QStringLiteral("circle"),
                                      QStringLiteral("ellipse"),  QStringLiteral("line"),
                                      QStringLiteral("polyline"), QStringLiteral("polygon"),
                                      QStringLiteral("text"),     QStringLiteral("textArea"),
                                      QStringLiteral("use"),      QStringLiteral("switch")};
    return names.contains(name.toString());
}

// The SVG's text cut into whole documents drawn one after the other to the same pixels, each
// holding the shared elements and a run of the drawn elements with about glyphs characters of
// text; none where it cannot be cut so. A drawn element is one at the top level, or one within a
// group at the top level, which each piece holding some of them repeats around them. Only a
// document of UTF-8 text with its shared elements first is cut, where no drawn element can be
// named by another (no ids), no style sheet picks elements by their neighbours and nothing is
// animated; and only where its shared part, parsed again for each piece, is small beside the rest.
QVector<QByteArray> textPieces(const QByteArray& bytes, qint64 glyphs)
{
    if (!bytes.startsWith('<'))
        return {};
    const QString text = QString::fromUtf8(bytes);
    QXmlStreamReader reader(text);
    int depth = 0;
    // A drawn element's span of the text, the group around it (an index of groups, or -1), and
    // its characters of text.
    struct Unit
    {
        qint64 start;
        qint64 end;
        int group;
        qint64 characters;
    };
    // Each group's start tag and end tag.
    QVector<QPair<QString, QString>> groups;
    QVector<Unit> units;
    // Where the drawn elements begin.
    qint64 sharedEnd = -1;
    qint64 before = 0;
    int textDepth = 0;
    // The group at the top level being read, and whether a drawn element within it was met.
    int group = -1;
    qint64 groupStart = 0;
    bool groupHolds = false;
    QString closing;
    const auto begins = [&](qint64 start) {
        return text.midRef(int(start)).startsWith(QLatin1Char('<') + reader.qualifiedName());
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qint64 after = reader.characterOffset();
        switch (token) {
        case QXmlStreamReader::StartDocument:
            if (!reader.documentEncoding().isEmpty()
                && reader.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return {};
            break;
        // Entities declared for the document could be met anywhere: it is not cut.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
            return {};
        case QXmlStreamReader::StartElement: {
            const QStringRef name = reader.name();
            if (name == QLatin1String("style") || name.startsWith(QLatin1String("animate"))
                || name == QLatin1String("set"))
                return {};
            if (depth == 1) {
                if (sharedElement(name)) {
                    if (sharedEnd >= 0)
                        return {};
                } else if (drawnElement(name)) {
                    if (sharedEnd < 0)
                        sharedEnd = before;
                    if (!begins(before))
                        return {};
                    if (name == QLatin1String("g")) {
                        group = groups.size();
                        groupStart = before;
                        groupHolds = false;
                        groups.append({text.mid(int(before), int(after - before)),
                                       QStringLiteral("</%1>").arg(reader.qualifiedName())});
                    } else {
                        units.append({before, -1, -1, 0});
                    }
                } else {
                    return {};
                }
            } else if (depth == 2 && group >= 0) {
                if (!drawnElement(name) || !begins(before))
                    return {};
                groupHolds = true;
                units.append({before, -1, group, 0});
            }
            if (sharedEnd >= 0 && depth >= 1) {
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    if (attribute.name() == QLatin1String("id"))
                        return {};
                }
            }
            if (textDepth > 0 || name == QLatin1String("text") || name == QLatin1String("textArea"))
                ++textDepth;
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            if (textDepth > 0)
                --textDepth;
            if (!units.isEmpty() && units.last().end < 0 && depth == (units.last().group >= 0 ? 2 : 1)) {
                if (!text.midRef(0, int(after)).endsWith(QLatin1Char('>')))
                    return {};
                units.last().end = after;
            } else if (depth == 1 && group >= 0) {
                // A group that holds no drawn element is drawn whole, as one element.
                if (!groupHolds)
                    units.append({groupStart, after, -1, 0});
                group = -1;
            }
            if (depth == 0)
                closing = text.mid(int(before), int(after - before));
            break;
        case QXmlStreamReader::Characters:
            if (textDepth > 0 && !units.isEmpty() && units.last().end < 0)
                units.last().characters += reader.text().size();
            break;
        default:
            break;
        }
        before = after;
    }
    if (reader.hasError() || sharedEnd < 0 || units.isEmpty() || !closing.startsWith(QLatin1String("</")))
        return {};
    QVector<QByteArray> pieces;
    const QString shared = text.left(int(sharedEnd));
    qint64 held = 0;
    int first = 0;
    for (int i = 0; i < units.size(); ++i) {
        if (units[i].end < 0)
            return {};
        held += units[i].characters;
        if (held < glyphs && i + 1 < units.size())
            continue;
        QString drawn;
        int open = -1;
        for (int u = first; u <= i; ++u) {
            if (units[u].group != open) {
                if (open >= 0)
                    drawn += groups[open].second;
                if (units[u].group >= 0)
                    drawn += groups[units[u].group].first;
                open = units[u].group;
            }
            drawn += text.midRef(int(units[u].start), int(units[u].end - units[u].start));
        }
        if (open >= 0)
            drawn += groups[open].second;
        pieces.append((shared + drawn + closing).toUtf8());
        held = 0;
        first = i + 1;
    }
    if (pieces.size() < 2 || sharedEnd * pieces.size() > text.size())
        return {};
    return pieces;
}

// The part of the segment from one point to another within the rows from top to bottom, as the
// rows it crosses (from its highest on) and the columns it crosses within the drawing's width;
// false when it misses those rows.
bool segmentWithin(QPointF from, QPointF to, double top, double bottom, double width, double* rows,
                   double* columns, double* highest = nullptr)
{
    if (from.y() > to.y())
        std::swap(from, to);
    if (to.y() < top || from.y() > bottom)
        return false;
    const double dy = to.y() - from.y();
    const auto at = [&](double y) {
        return dy > 0 ? from.x() + (to.x() - from.x()) * (y - from.y()) / dy : from.x();
    };
    const double high = std::max(top, from.y());
    const double low = std::min(bottom, to.y());
    const double x1 = dy > 0 ? at(high) : from.x();
    const double x2 = dy > 0 ? at(low) : to.x();
    *rows = low - high;
    if (highest)
        *highest = high;
    // Cells left of the drawing fold into one column; those right of it are dropped.
    *columns = std::abs(qBound(0.0, x2, width) - qBound(0.0, x1, width));
    return true;
}

// The area of a convex polygon within the rectangle from the origin to size.
double areaWithin(const QPolygonF& polygon, const QSizeF& size)
{
    QVector<QPointF> points(polygon.begin(), polygon.end());
    const auto clip = [&](auto inside, auto cross) {
        QVector<QPointF> kept;
        for (int i = 0; i < points.size(); ++i) {
            const QPointF& from = points[i];
            const QPointF& to = points[(i + 1) % points.size()];
            if (inside(from))
                kept.append(from);
            if (inside(from) != inside(to))
                kept.append(cross(from, to));
        }
        points = kept;
    };
    const auto atX = [](double x) {
        return [x](const QPointF& a, const QPointF& b) {
            return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
        };
    };
    const auto atY = [](double y) {
        return [y](const QPointF& a, const QPointF& b) {
            return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
        };
    };
    clip([](const QPointF& p) { return p.x() >= 0; }, atX(0));
    clip([&](const QPointF& p) { return p.x() <= size.width(); }, atX(size.width()));
    clip([](const QPointF& p) { return p.y() >= 0; }, atY(0));
    clip([&](const QPointF& p) { return p.y() <= size.height(); }, atY(size.height()));
    double twice = 0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % points.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

// The outline of a pen of width along the segment from one point to another, without its ends.
QPolygonF segmentOutline(const QPointF& from, const QPointF& to, double width)
{
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    if (length <= 0)
        return QPolygonF();
    const QPointF normal(-(to.y() - from.y()) * width / 2 / length, (to.x() - from.x()) * width / 2 / length);
    return QPolygonF({from + normal, to + normal, to - normal, from - normal});
}

QPointF clampedPoint(const QPointF& point)
{
    return QPointF(clamped(point.x()), clamped(point.y()));
}

// Takes the drawing's calls without rasterizing them, and spreads what each would cost over the
// rows it covers. Given a gate, it hands each call on to it once priced, with the state it takes,
// while what it has priced could still be drawn in one band; past that it holds the rest back.
// Given stop, it asks it every so many edges priced, as one call may hold many thousands, and
// prices and hands on nothing more once it says so.
class CostEngine : public QPaintEngine
{
public:
    CostEngine(const QSize& size, CancellablePainting* gate, double textSteps, const std::function<bool()>& stop)
        : QPaintEngine(AllFeatures), m_size(size), m_rowSteps(size.height() + 1, 0.0),
          m_heavySteps(size.height() + 1, 0.0), m_gate(gate), m_textSteps(textSteps), m_stop(stop)
    {
    }

    bool begin(QPaintDevice*) override { return !m_gate || m_gate->paintEngine()->begin(m_gate); }
    bool end() override { return !m_gate || m_gate->paintEngine()->end(); }
    void updateState(const QPaintEngineState& state) override
    {
        if (m_gate && !m_held)
            m_gate->paintEngine()->updateState(state);
    }
    Type type() const override { return User; }

    void drawPath(const QPainterPath& path) override
    {
        endCall();
        drawShape(path, true);
        if (handingOn())
            gate()->drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        pricePolygon(points, count, mode);
        if (handingOn())
            gate()->drawPolygon(points, count, mode);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        const QPolygonF polygon(QPolygon(QVector<QPoint>(points, points + count)));
        pricePolygon(polygon.constData(), count, mode);
        if (handingOn())
            gate()->drawPolygon(points, count, mode);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        priceLines(lines, count);
        if (handingOn())
            gate()->drawLines(lines, count);
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            priceLines(&line, 1);
        }
        if (handingOn())
            gate()->drawLines(lines, count);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        priceRects(rects, count);
        if (handingOn())
            gate()->drawRects(rects, count);
    }
    void drawRects(const QRect* rects, int count) override
    {
        const QVector<QRectF> priced(rects, rects + count);
        priceRects(priced.constData(), count);
        if (handingOn())
            gate()->drawRects(rects, count);
    }
    void drawEllipse(const QRectF& rect) override
    {
        priceEllipse(rect);
        if (handingOn())
            gate()->drawEllipse(rect);
    }
    void drawEllipse(const QRect& rect) override
    {
        priceEllipse(rect);
        if (handingOn())
            gate()->drawEllipse(rect);
    }
    // A point is a square or a disc of the pen's width, filled with its brush.
    void drawPoints(const QPointF* points, int count) override
    {
        pricePoints(points, count);
        if (handingOn())
            gate()->drawPoints(points, count);
    }
    void drawPoints(const QPoint* points, int count) override
    {
        const QPolygonF priced(QPolygon(QVector<QPoint>(points, points + count)));
        pricePoints(priced.constData(), count);
        if (handingOn())
            gate()->drawPoints(points, count);
    }
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        drawArea(target);
        if (handingOn())
            gate()->drawPixmap(target, pixmap, source);
    }
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        drawArea(target);
        if (handingOn())
            gate()->drawImage(target, image, source, flags);
    }
    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override
    {
        drawArea(target);
        if (handingOn())
            gate()->drawTiledPixmap(target, pixmap, offset);
    }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        endCall();
        // Laid out whether drawn or not: priced by the SVG's text as a whole.
        const double glyphs = item.text().size();
        m_walkSteps += STEPS_PER_CALL;
        const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        int top = 0;
        int bottom = 0;
        double area = 0;
        if (within(state->transform().mapRect(box), &top, &bottom, &area))
            addSteps(top, bottom, glyphs * TEXT_DRAW_STEPS + area * pixelSteps(state->pen().brush(), state->opacity()));
        if (handingOn())
            gate()->drawTextItem(origin, item);
    }

    // Whether calls were held back from the gate.
    bool held() const { return m_held; }
    // The steps of each row.
    QVector<double> rowSteps() const { return summed(m_rowSteps); }
    // The steps of each row spent on calls dearer than HEAVY_STEPS each, which a cancel waits for.
    QVector<double> heavyRowSteps()
    {
        endCall();
        return summed(m_heavySteps);
    }
    // The steps of walking every call once, as each band does.
    double walkSteps() const { return m_walkSteps; }

private:
    QPaintEngine* gate() const { return m_gate->paintEngine(); }

    // Whether the call just priced goes to the gate: not once a call dear enough to hold a cancel
    // up is met, nor after; the bands draw those.
    bool handingOn()
    {
        if (!m_gate || m_held)
            return false;
        m_held = m_heavyTotal > 0 || m_callSteps > HEAVY_STEPS || m_stopped;
        return !m_held;
    }

    void pricePolygon(const QPointF* points, int count, PolygonDrawMode mode)
    {
        endCall();
        QPainterPath path;
        path.addPolygon(QPolygonF(QVector<QPointF>(points, points + count)));
        drawShape(path, mode != PolylineMode);
    }

    void priceLines(const QLineF* lines, int count)
    {
        endCall();
        for (int i = 0; i < count; ++i) {
            if (!filledByRows()) {
                QPainterPath path(lines[i].p1());
                path.lineTo(lines[i].p2());
                drawShape(path, false);
                continue;
            }
            m_walkSteps += STEPS_PER_CALL;
            addLine(state->transform().map(lines[i]));
        }
    }

    void priceRects(const QRectF* rects, int count)
    {
        endCall();
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            // A rectangle kept upright is filled span by span, without the rasterizer.
            const bool upright = state->transform().type() <= QTransform::TxScale;
            drawShape(path, !upright);
            if (upright)
                addArea(rects[i], pixelSteps(state->brush(), state->opacity()));
        }
    }

    void priceEllipse(const QRectF& rect)
    {
        endCall();
        QPainterPath path;
        path.addEllipse(rect);
        drawShape(path, true);
    }

    void pricePoints(const QPointF* points, int count)
    {
        endCall();
        const double width = std::max(1.0, state->pen().widthF());
        const double blend = pixelSteps(state->pen().brush(), state->opacity());
        for (int i = 0; i < count; ++i) {
            m_walkSteps += STEPS_PER_CALL;
            addArea(QRectF(points[i] - QPointF(width / 2, width / 2), QSizeF(width, width)), blend);
        }
    }

    // The pen's width in pixels.
    double penWidth() const
    {
        const QPen& pen = state->pen();
        const double scale = std::sqrt(std::abs(state->transform().determinant()));
        return std::abs(clamped(pen.isCosmetic() ? std::max(1.0, pen.widthF()) : pen.widthF() * scale));
    }

    // Whether lines are filled row by row: a pen over a pixel wide, with flat or square ends,
    // moved but not scaled or turned.
    bool filledByRows() const
    {
        const QPen& pen = state->pen();
        return pen.style() != Qt::NoPen && penWidth() > 1
            && pen.capStyle() != Qt::RoundCap && state->transform().type() <= QTransform::TxTranslate;
    }

    // The dashes of the pen for each pixel along its path and the part of the path they cover;
    // false when the pattern cannot be walked.
    bool dashing(double* perPixel, double* covered, double* period) const
    {
        const QPen& pen = state->pen();
        *perPixel = 0;
        *covered = 1;
        *period = 0;
        if (pen.style() == Qt::SolidLine)
            return true;
        const QVector<qreal> pattern = pen.dashPattern();
        double drawn = 0;
        double dashes = 0;
        for (int i = 0; i < pattern.size(); ++i) {
            if (!std::isfinite(pattern[i]))
                return false;
            *period += std::abs(pattern[i]);
            if (i % 2 == 0 && pattern[i] > 0) {
                ++dashes;
                drawn += pattern[i];
            }
        }
        *covered = *period > 0 ? drawn / *period : 1;
        // The pattern is in widths of the pen, a hairline's in pixels.
        const double scale = std::sqrt(std::abs(state->transform().determinant()));
        *period *= (pen.widthF() > 0 ? pen.widthF() : 1) * (pen.isCosmetic() ? 1 : scale);
        *perPixel = *period > 0 ? dashes / *period : 0;
        return std::isfinite(*period);
    }

    // A line in pixels filled row by row, solid or dash by dash; each dash is worked out in
    // every band.
    void addLine(const QLineF& line)
    {
        const double width = penWidth();
        const double blend = pixelSteps(state->pen().brush(), state->opacity());
        const QPointF from = clampedPoint(line.p1());
        const QPointF to = clampedPoint(line.p2());
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        if (length <= 0)
            return;
        const QPolygonF outline = segmentOutline(from, to, width);
        const QRectF bounds = outline.boundingRect();
        int top = 0;
        int bottom = 0;
        double box = 0;
        if (!within(bounds, &top, &bottom, &box)) {
            double perPixel = 0, covered = 1, period = 0;
            if (dashing(&perPixel, &covered, &period))
                m_walkSteps += length * perPixel * DASH_PASS_STEPS;
            return;
        }
        const double area = areaWithin(outline, m_size);
        const double rows = bottom - top;
        double perPixel = 0, covered = 1, period = 0;
        if (!dashing(&perPixel, &covered, &period) || period < FINEST_DASHES || perPixel <= 0) {
            addSteps(top, bottom, LINE_STEPS + rows * LINE_ROW_STEPS + area * blend);
            return;
        }
        m_walkSteps += length * perPixel * DASH_PASS_STEPS;
        // The dashes within the drawing's rows, each crossing the rows of its own outline.
        const double dy = std::abs(to.y() - from.y());
        const double dx = std::abs(to.x() - from.x());
        const double alongRows = dy > 0 ? std::min(1.0, rows / (dy + width)) : 1;
        const double dashes = length * perPixel * alongRows;
        const double dashRows = (width * dx + covered / perPixel * dy) / length + 1;
        addSteps(top, bottom, dashes * (LINE_DASH_STEPS + dashRows * LINE_ROW_STEPS) + area * covered * blend);
    }

    // A shape filled with the brush where fills is set, and outlined with the pen.
    void drawShape(const QPainterPath& path, bool fills)
    {
        if (stopping())
            return;
        m_walkSteps += STEPS_PER_CALL + path.elementCount();
        const QTransform& transform = state->transform();
        const QPen pen = state->pen();
        const bool outlined = pen.style() != Qt::NoPen;
        const double width = outlined ? penWidth() : 0;
        if (outlined && width > 1)
            m_walkSteps += path.elementCount() * OUTLINE_PASS_STEPS;
        double perPixel = 0;
        double covered = 1;
        double period = 0;
        const bool dashable = dashing(&perPixel, &covered, &period);
        const bool dashed = outlined && dashable && width > 1 && pen.style() != Qt::SolidLine && period >= FINEST_DASHES;
        // What lies out of the drawing is only walked, and dashed.
        int top = 0;
        int bottom = 0;
        double area = 0;
        const double margin = width / 2 + 1;
        if (!within(transform.mapRect(path.controlPointRect()).adjusted(-margin, -margin, margin, margin), &top,
                    &bottom, &area)) {
            if (dashed)
                m_walkSteps += transform.map(path).length() * perPixel * DASH_PASS_STEPS;
            return;
        }
        const QPainterPath mapped = transform.map(path);
        if (fills && state->brush().style() != Qt::NoBrush)
            addShape(mapped, true, 1, 0, pixelSteps(state->brush(), state->opacity()));
        if (!outlined)
            return;
        const double blend = pixelSteps(pen.brush(), state->opacity());
        if (!dashable)
            return addShape(mapped, false, 2, width, blend);
        if (dashed) {
            const double dashes = std::min(mapped.length() * perPixel, DASHES_IN_A_BAND);
            const double dearer = std::min(DASHES_DEAREST, 1 + dashes / DASHES_DOUBLING);
            const double length = perPixel > 0 ? covered / perPixel : 0;
            // A path of many subpaths is dashed in a band from those that reach it alone.
            const double reach = DashedStroke::cuttable(path, pen, transform) ? DashedStroke::reach(pen, transform) : -1;
            addAlong(mapped, width,
                     perPixel * (DASH_STEPS + DASH_STEPS_PER_WIDTH * width + DASH_STEPS_PER_LENGTH * length) * dearer
                         + width * covered * blend,
                     perPixel * DASH_PASS_STEPS, reach);
            return;
        }
        if (width <= 1) {
            addAlong(mapped, width, (THIN_STEPS + blend) * covered, 0);
            return;
        }
        // A pen over a pixel wide is drawn as the outline of its stroke.
        addOutline(mapped, width, blend);
    }

    // A path in pixels stroked by a pen of width, at steps for each pixel along it in the rows
    // the pixel lies in, and passSteps for each pixel in every band; or, where the bands draw
    // the subpaths that come within reach pixels of their rows alone, for each pixel of an edge
    // in the bands its outline crosses: Qt's dasher passes over an edge that misses the device's
    // rows at once, and walks every dash of one that crosses them.
    void addAlong(const QPainterPath& path, double width, double steps, double passSteps, double reach = -1)
    {
        double walked = 0;
        for (const QPolygonF& polygon : path.toSubpathPolygons()) {
            for (int i = 0; i + 1 < polygon.size(); ++i) {
                if (stopping())
                    return;
                const QPointF from = clampedPoint(polygon[i]);
                const QPointF to = clampedPoint(polygon[i + 1]);
                const double edge = std::hypot(to.x() - from.x(), to.y() - from.y());
                const double top = std::min(from.y(), to.y());
                const double bottom = std::max(from.y(), to.y());
                // The dashes of the edge's rows within the drawing, spread over them.
                const double low = std::max(0.0, std::floor(top - width / 2));
                const double high = std::min(double(m_size.height()), std::ceil(bottom + width / 2));
                if (low < high)
                    addSteps(int(low), int(high), edge * steps);
                if (reach < 0) {
                    walked += edge;
                    continue;
                }
                const double first = std::max(0.0, std::floor(top - reach));
                const double last = std::min(double(m_size.height()), std::ceil(bottom + reach));
                if (last - first > LOCAL_DASHED_ROWS)
                    walked += edge;
                else if (first < last)
                    addSteps(int(first), int(last), edge * passSteps);
            }
        }
        m_walkSteps += walked * passSteps;
    }

    void drawArea(const QRectF& target)
    {
        endCall();
        m_walkSteps += STEPS_PER_CALL;
        addArea(target, 1 / PIXELS_PER_STEP);
    }

    // The pixels of target blended in blend steps each.
    void addArea(const QRectF& target, double blend)
    {
        int top = 0;
        int bottom = 0;
        double area = 0;
        if (blend > 0 && within(state->transform().mapRect(target), &top, &bottom, &area))
            addSteps(top, bottom, area * blend);
    }

    // The rows and columns of rect within the drawing; false when it lies outside.
    bool within(const QRectF& rect, int* top, int* bottom, double* area) const
    {
        const double left = std::max(0.0, std::floor(clamped(rect.left())));
        const double right = std::min(double(m_size.width()), std::ceil(clamped(rect.right())));
        const double above = std::max(0.0, std::floor(clamped(rect.top())));
        const double below = std::min(double(m_size.height()), std::ceil(clamped(rect.bottom())));
        if (left >= right || above >= below)
            return false;
        *top = int(above);
        *bottom = int(below);
        *area = (right - left) * (below - above);
        return true;
    }

    // Where an edge crosses the rows from top to bottom, within the drawing's width: the columns
    // and rows it crosses, and the highest of those rows. The rasterizer clips what lies beyond.
    struct Crossing
    {
        double columns;
        double rows;
        double highest;
    };

    // Adds how each edge of polygon, closed, crosses the rows from top to bottom; false once the
    // drawing is stopped.
    bool addCrossings(const QPolygonF& polygon, double top, double bottom, std::vector<Crossing>* crossings)
    {
        for (int i = 0; i < polygon.size(); ++i) {
            if (stopping())
                return false;
            Crossing crossing{0, 0, 0};
            if (segmentWithin(clampedPoint(polygon[i]), clampedPoint(polygon[(i + 1) % polygon.size()]), top, bottom,
                              m_size.width(), &crossing.rows, &crossing.columns, &crossing.highest))
                crossings->push_back(crossing);
        }
        return true;
    }

    // The outlines of a rasterized shape, blending area pixels in blend steps each: the
    // rasterizer halves its bands until the cells of each fit its pool, down to a row; each band
    // walks every edge, and each edge that crosses it over its whole height.
    // A path in pixels stroked by a solid pen of width over a pixel: the outline of each of its
    // segments is rasterized, in the rows and columns it covers within the drawing.
    void addOutline(const QPainterPath& path, double width, double blend)
    {
        const QRectF bounds = path.controlPointRect().adjusted(-width / 2, -width / 2, width / 2, width / 2);
        int top = 0;
        int bottom = 0;
        double box = 0;
        if (!within(bounds, &top, &bottom, &box))
            return;
        std::vector<Crossing> crossings;
        double area = 0;
        for (const QPolygonF& polygon : path.toSubpathPolygons()) {
            for (int i = 0; i + 1 < polygon.size(); ++i) {
                if (stopping())
                    return;
                const QPointF from = clampedPoint(polygon[i]);
                const QPointF to = clampedPoint(polygon[i + 1]);
                const QPolygonF outline = segmentOutline(from, to, width);
                if (outline.isEmpty())
                    continue;
                // An outline within the drawing covers its length times the pen's width.
                const QRectF box = outline.boundingRect();
                area += box.left() >= 0 && box.top() >= 0 && box.right() <= m_size.width()
                        && box.bottom() <= m_size.height()
                    ? std::hypot(to.x() - from.x(), to.y() - from.y()) * width
                    : areaWithin(outline, m_size);
                if (!addCrossings(outline, top, bottom, &crossings))
                    return;
            }
        }
        addScan(crossings, top, bottom, 1, 0, 0, std::min(area, box), true, blend);
    }

    // A shape in pixels, filled or outlined by a pen of width, whose edges are each rasterized
    // times times, blending each pixel in blend steps.
    void addShape(const QPainterPath& path, bool fills, double times, double width, double blend)
    {
        const QRectF bounds = path.controlPointRect().adjusted(-width / 2, -width / 2, width / 2, width / 2);
        int top = 0;
        int bottom = 0;
        double area = 0;
        if (!within(bounds, &top, &bottom, &area))
            return;
        // Curves as the rasterizer flattens them.
        std::vector<Crossing> crossings;
        for (const QPolygonF& polygon : path.toSubpathPolygons()) {
            if (!addCrossings(polygon, top, bottom, &crossings))
                return;
        }
        addScan(crossings, top, bottom, times, width, curves(path) * times * CURVE_EDGES, area, fills, blend);
    }

    // The rasterizer's steps for edges crossing rows top to bottom, scanned times over, each
    // edge's cells widened by the pen's width; extraEdges are walked as edges too.
    void addScan(const std::vector<Crossing>& crossings, int top, int bottom, double times, double width,
                 double extraEdges, double area, bool fills, double blend)
    {
        const double edges = times * double(crossings.size());
        double cells = 0;
        for (const Crossing& crossing : crossings)
            cells += times * (crossing.columns + crossing.rows + width + 1);
        // A pen blends the pixels along its edges, a brush those within.
        if (!fills)
            area = std::min(area, cells * std::max(1.0, width));
        // The rasterizer halves its bands until the cells of each fit its pool, down to a row;
        // each band walks every edge, and each edge that crosses it over its whole height.
        const double rows = bottom - top;
        const double bands = qBound(1.0, cells / POOL_CELLS, rows);
        double steps = (edges + extraEdges) * bands;
        for (const Crossing& crossing : crossings) {
            const double height = std::min(crossing.rows + width + 1, rows);
            steps += times * height * std::min(bands, height * bands / rows + 1);
        }
        // The pixels are spread over the shape's rows; the rest where the rasterizer meets the
        // edges, by their cells: the rows where many edges cross take the more, the more finely
        // the rasterizer bands them.
        addSteps(top, bottom, area * blend);
        if (cells <= 0) {
            addSteps(top, bottom, steps);
            return;
        }
        for (const Crossing& crossing : crossings) {
            const int from = qBound(top, int(std::floor(crossing.highest - width / 2)), bottom - 1);
            const int to = qBound(from + 1, int(std::ceil(crossing.highest + crossing.rows + width / 2)), bottom);
            addSteps(from, to, steps * times * (crossing.columns + crossing.rows + width + 1) / cells);
        }
    }

    static int curves(const QPainterPath& path)
    {
        int count = 0;
        for (int i = 0; i < path.elementCount(); ++i)
            count += path.elementAt(i).type == QPainterPath::CurveToElement;
        return count;
    }

    // Whether stop said so, asked every STOP_POLL edges.
    bool stopping()
    {
        if (!m_stopped && m_stop && ++m_polls % STOP_POLL == 0)
            m_stopped = m_stop();
        return m_stopped;
    }

    // Steps spread evenly over the rows from top to bottom.
    void addSteps(int top, int bottom, double steps)
    {
        const double perRow = steps / (bottom - top);
        m_rowSteps[top] += perRow;
        m_rowSteps[bottom] -= perRow;
        m_call.append({top, bottom, perRow});
        m_callSteps += steps;
        m_drawnSteps += steps;
    }

    // The steps of the call that adds no more, kept apart too where it is dear.
    void endCall()
    {
        if (m_callSteps > HEAVY_STEPS) {
            m_heavyTotal += m_callSteps;
            for (const Spread& spread : m_call) {
                m_heavySteps[spread.top] += spread.perRow;
                m_heavySteps[spread.bottom] -= spread.perRow;
            }
        }
        m_call.clear();
        m_callSteps = 0;
    }

    QVector<double> summed(const QVector<double>& differences) const
    {
        QVector<double> steps(m_size.height());
        double density = 0;
        for (int y = 0; y < m_size.height(); ++y) {
            density += differences[y];
            steps[y] = std::max(0.0, density);
        }
        return steps;
    }

    struct Spread
    {
        int top;
        int bottom;
        double perRow;
    };

    QSize m_size;
    // Differences of steps from row to row.
    QVector<double> m_rowSteps;
    QVector<double> m_heavySteps;
    // What the call being priced added.
    QVector<Spread> m_call;
    double m_callSteps = 0;
    double m_walkSteps = 0;
    // All the steps added, and those of calls dearer than HEAVY_STEPS.
    double m_drawnSteps = 0;
    double m_heavyTotal = 0;
    CancellablePainting* m_gate;
    // What laying out the SVG's text costs a pass.
    double m_textSteps;
    bool m_held = false;
    std::function<bool()> m_stop;
    bool m_stopped = false;
    int m_polls = 0;
};

// A device of the drawing's size that measures what is drawn on it.
class CostDevice : public QPaintDevice
{
public:
    // Hands what it takes on to gate, where there is one, while it could be drawn in one band, and
    // until stop says so.
    CostDevice(const QSize& size, CancellablePainting* gate = nullptr, double textSteps = 0,
               const std::function<bool()>& stop = {})
        : m_engine(size, gate, textSteps, stop), m_size(size)
    {
    }

    QPaintEngine* paintEngine() const override { return &m_engine; }
    CostEngine& engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmNumColors:
            return 0;
        // Resolutions as an image's, which fonts are sized by.
        case PdmDpiX:
            return m_sample.logicalDpiX();
        case PdmDpiY:
            return m_sample.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_sample.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_sample.physicalDpiY();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_sample.logicalDpiX());
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_sample.logicalDpiY());
        }
        return 0;
    }

private:
    mutable CostEngine m_engine;
    QSize m_size;
    QImage m_sample{1, 1, QImage::Format_ARGB32_Premultiplied};
};

// How many times less than BandCost the first band holds, after a walk of walk steps: a walk
// cheap beside a band costs little to pay once more for a first band too small.
double firstBandShare(double walk)
{
    return walk * FIRST_BAND_SHARE <= double(SvgDrawing::BandCost) ? FIRST_BAND_SHARE : 1;
}

// The plan of a drawing walked by engine, whose text costs every band textSteps.
SvgDrawing::Plan planWalked(CostEngine& engine, double textSteps)
{
    SvgDrawing::Plan plan;
    const QVector<double> rows = engine.rowSteps();
    const QVector<double> heavy = engine.heavyRowSteps();
    // Each band walks all the drawing's calls again, dashing and laying out text, and a cancel
    // is seen between calls: one band does, unless a shape dear enough to hold up a cancel must
    // be cut, into bands each holding at most BandCost of such shapes.
    const double walk = engine.walkSteps() + textSteps;
    double total = 0;
    double band = 0;
    double held = 0;
    const auto close = [&](int end) {
        plan.bandEnds.append(end);
        plan.bandCosts.append(wholeSteps(band + walk));
        plan.bandHeavy.append(wholeSteps(held));
        plan.heaviest = std::max(plan.heaviest, wholeSteps(held));
        total += band + walk;
        band = 0;
        held = 0;
    };
    // The first band as drawn, before the bands follow what they really take.
    double most = double(SvgDrawing::BandCost) / firstBandShare(walk);
    for (int y = 0; y < rows.size(); ++y) {
        if (held > 0 && held + heavy[y] > most) {
            close(y);
            most = double(SvgDrawing::BandCost);
        }
        band += rows[y];
        held += heavy[y];
    }
    close(rows.size());
    plan.cost = wholeSteps(total);
    plan.passCost = wholeSteps(walk);
    return plan;
}

QImage blankImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

}

qint64 SvgDrawing::Plan::dearestBand() const
{
    return std::max(passCost, bandCosts.isEmpty() ? 0 : *std::max_element(bandCosts.begin(), bandCosts.end()));
}

SvgDrawing::SvgDrawing(const QByteArray& text)
{
    const double start = CpuDeadline::threadSeconds();
    const auto parsed = qScopeGuard([&]() { m_parseSeconds = CpuDeadline::threadSeconds() - start; });
    m_renderers.emplace_back(new QSvgRenderer);
    QSvgRenderer& whole = *m_renderers.front();
    // The reader meets the stand-ins of its pictures alone; none where they are refused.
    m_pictures.reset(new SvgPictures(text));
    const QByteArray source = m_pictures->text();
    if (source.isEmpty() || !whole.load(source))
        return;
    m_glyphs = textCharacters(source);
    if (m_glyphs < CUT_GLYPHS)
        return;
    // Much text: drawn in pieces, so that a cancel and the deadline are seen between them.
    std::vector<std::unique_ptr<QSvgRenderer>> pieces;
    for (const QByteArray& piece : textPieces(source, PIECE_GLYPHS)) {
        pieces.emplace_back(new QSvgRenderer(piece));
        if (!pieces.back()->isValid() || pieces.back()->defaultSize() != whole.defaultSize()
            || pieces.back()->viewBoxF() != whole.viewBoxF())
            return;
    }
    if (!pieces.empty())
        m_renderers = std::move(pieces);
}

SvgDrawing::~SvgDrawing() = default;

bool SvgDrawing::isValid() const
{
    return m_renderers.front()->isValid();
}

QSize SvgDrawing::size() const
{
    return m_renderers.front()->defaultSize();
}

int SvgDrawing::pieces() const
{
    return int(m_renderers.size());
}

double SvgDrawing::parseSeconds() const
{
    return m_parseSeconds;
}

bool SvgDrawing::render(QPainter* painter, const QSize& size, const std::function<bool()>& stop) const
{
    for (const std::unique_ptr<QSvgRenderer>& renderer : m_renderers) {
        if (stop && stop())
            return false;
        renderer->render(painter, QRectF(QPointF(0, 0), size));
    }
    return true;
}

SvgDrawing::Plan SvgDrawing::plan(const QSize& size) const
{
    if (size.isEmpty())
        return Plan();
    CostDevice device(size);
    QPainter painter(&device);
    render(&painter, size);
    painter.end();
    return planWalked(device.engine(), double(m_glyphs) * TEXT_PASS_STEPS);
}

qint64 SvgDrawing::workBytes() const
{
    const qint64 pictures = m_pictures ? m_pictures->bytes() : 0;
    if (m_glyphs <= 0)
        return pictures;
    return pictures
        + qint64(double(TEXT_SETUP_BYTES + double(m_glyphs) * TEXT_BYTES_PER_CHARACTER) * ALLOCATOR_OVERHEAD);
}

QImage SvgDrawing::draw(const QSize& size, QString* why, const std::atomic<bool>* cancelled,
                        const std::function<void(int)>& bandDrawn) const
{
    if (!isValid() || size.isEmpty())
        return QImage();
    if (m_glyphs < CUT_GLYPHS)
        return drawHere(size, why, cancelled, bandDrawn);
    // Qt keeps a thread's font engines and their glyph caches for the thread's life, and trims
    // them only from the thread's event loop: much text is drawn on a thread of its own, which
    // takes them with it, so that what a drawing holds is the same on every worker and counted
    // by workBytes(). Its deadline runs on that thread's clock.
    QImage image;
    std::thread drawer([&]() { image = drawHere(size, why, cancelled, bandDrawn); });
    drawer.join();
    return image;
}

QImage SvgDrawing::drawHere(const QSize& size, QString* why, const std::atomic<bool>* cancelled,
                            const std::function<void(int)>& bandDrawn) const
{
    // The picture's own memory, which the size limits judge, is set aside before the deadline
    // starts; the parse counts against it.
    QImage image = blankImage(size);
    if (image.isNull())
        return QImage();
    const CpuDeadline deadline(m_parseSeconds);
    const auto stop = [&]() { return (cancelled && cancelled->load()) || deadline.passed(); };
    // Stopped: why the deadline passed, nothing where cancelled.
    const auto stopped = [&]() {
        if (!(cancelled && cancelled->load()) && deadline.passed())
            *why = deadline.reason(QStringLiteral("draw"));
        return QImage();
    };
    // Its pictures decoded by our own readers, within the deadline.
    QVector<QImage> pictures;
    if (!m_pictures->decode(&pictures, cancelled, &deadline, why))
        return why->isEmpty() ? stopped() : QImage();
    // The drawing is drawn as it is priced, in one walk, until a call dear enough to hold a cancel
    // up: what was drawn before it stays, the rest of the walk prices the rest, and the bands draw it.
    CancellablePainting drawn(&image, cancelled, &deadline);
    drawn.setPictures(&pictures);
    CostDevice device(size, &drawn, double(m_glyphs) * TEXT_PASS_STEPS, stop);
    QPainter painter(&device);
    const bool whole = render(&painter, size, stop);
    painter.end();
    if (!whole || drawn.stopped() || stop())
        return stopped();
    if (!device.engine().held()) {
        if (bandDrawn)
            bandDrawn(size.height());
        return image;
    }
    // What the dear calls of the rest cost, row by row, and what every band pays again.
    const QVector<double> heavy = device.engine().heavyRowSteps();
    const double walk = device.engine().walkSteps() + double(m_glyphs) * TEXT_PASS_STEPS;
    // The calls of the drawing drawn already, which the bands leave out.
    const int drawnCalls = drawn.calls();
    // The time a priced step of the dear calls really took in the bands drawn so far, over
    // STEP_SECONDS: the price only cuts the work, and the bands follow what it really costs. A
    // walk dearer than a band may be can't be cut under it: the rest is drawn in one band, unless
    // that band, its walk and its dear calls together, may take most of the deadline, where the
    // bands are the only chance of a stop. Where the walk is cheap beside a band, the first band
    // is a quarter of one: a price too low holds a cancel up no longer than a band, and the next
    // bands follow what it took.
    const double heldSteps = std::accumulate(heavy.begin(), heavy.end(), 0.0);
    double scale = walk > double(BandCost) && walk + heldSteps <= ONE_BAND_STEPS ? 0 : firstBandShare(walk);
    int top = 0;
    while (top < size.height()) {
        // The band: the rows from top while they hold at most BandCost of calls a cancel waits for.
        double held = 0;
        int bottom = top;
        while (bottom < size.height() && (bottom == top || (held + heavy[bottom]) * scale <= double(BandCost))) {
            held += heavy[bottom];
            ++bottom;
        }
        // A row holding more than BandCost of such calls is cut into tiles across, each of a share.
        const int tiles = bottom - top > 1 ? 1
                                           : int(qBound(1.0, std::ceil(held * scale / double(BandCost)),
                                                        double(qMax(1, size.width() / MIN_TILE_WIDTH))));
        const double start = CpuDeadline::threadSeconds();
        for (int tile = 0; tile < tiles; ++tile) {
            if (stop())
                return stopped();
            const int left = int(qint64(size.width()) * tile / tiles);
            const int right = int(qint64(size.width()) * (tile + 1) / tiles);
            // The tile's pixels of the image, drawn in place: the rasterizer works within them alone.
            QImage part(image.bits() + qsizetype(top) * image.bytesPerLine() + qsizetype(left) * 4, right - left,
                        bottom - top, image.bytesPerLine(), image.format());
            CancellablePainting device(&part, cancelled, &deadline);
            device.setPictures(&pictures);
            device.skip(drawnCalls);
            QPainter painter(&device);
            painter.translate(-left, -top);
            const bool whole = render(&painter, size, stop);
            painter.end();
            if (!whole || device.stopped())
                return stopped();
        }
        // What the dear calls took beyond the walks (half of the band at least, the walk's price
        // being a guess too): shrinking the bands at once, growing them a few times at most.
        if (held > 0 && scale > 0) {
            const double measured = (CpuDeadline::threadSeconds() - start) / STEP_SECONDS;
            const double took = std::max(measured / 2, measured - walk * tiles);
            scale = qBound(std::max(LEAST_SCALE, scale / 4), took / held, 1 / LEAST_SCALE);
        }
        if (bandDrawn)
            bandDrawn(bottom);
        top = bottom;
    }
    return image;
}
