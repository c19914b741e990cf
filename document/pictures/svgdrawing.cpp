#include "document/pictures/svgdrawing.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/pictures/svgsource.h"

namespace {

// The cells the rasterizer's pool holds, and so the most one of its bands takes.
const double POOL_CELLS = 256;
// Pixels blended in the time of one step where the brush is not known (pictures).
const double PIXELS_PER_STEP = 16;
// Steps a band spends on one call of the drawing, beside one for each element of its path.
const double STEPS_PER_CALL = 150;
// The rasterizer clips what lies farther out.
const double FARTHEST = 32768;
// A dashed pen over a pixel wide is stroked dash by dash: each dash's outline is made and
// rasterized, at a cost that grows with the pen's width, in the bands it crosses. The outlines
// of one path are rasterized together, the dearer the more dashes it holds, up to what a band
// holds.
const double DASH_STEPS = 60;
const double DASH_STEPS_PER_WIDTH = 20;
const double DASHES_DOUBLING = 20000;
const double DASHES_DEAREST = 2.5;
// The dasher walks the whole path again in every band, dashes out of the band included.
const double DASH_PASS_STEPS = 6;
// A pen of a pixel or less is drawn along its path, a few steps for each pixel it covers.
const double THIN_STEPS = 3;
// A pattern finer than this, in pixels, is stroked as a solid line. Somewhat coarser ones
// may be too, depending on the clip: they are counted as dashes.
const double FINEST_DASHES = 0.05;
// A glyph is laid out at every walk, wherever it lies, and then blended where it is drawn.
const double TEXT_PASS_STEPS = 600;
const double TEXT_DRAW_STEPS = 200;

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
    case Qt::RadialGradientPattern:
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

// Takes the drawing's calls without rasterizing them, and spreads what each would cost over the
// rows it covers.
class CostEngine : public QPaintEngine
{
public:
    explicit CostEngine(const QSize& size)
        : QPaintEngine(AllFeatures), m_size(size), m_rowSteps(size.height() + 1, 0.0)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return User; }

    void drawPath(const QPainterPath& path) override { drawShape(path, true); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QVector<QPointF>(points, points + count)));
        drawShape(path, mode != PolylineMode);
    }
    void drawRects(const QRectF* rects, int count) override
    {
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
    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override { drawArea(target); }
    void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        drawArea(target);
    }
    void drawTiledPixmap(const QRectF& target, const QPixmap&, const QPointF&) override { drawArea(target); }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        // Laid out whether drawn or not: priced by the SVG's text as a whole.
        const double glyphs = item.text().size();
        m_walkSteps += STEPS_PER_CALL;
        const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        int top = 0;
        int bottom = 0;
        double area = 0;
        if (within(state->transform().mapRect(box), &top, &bottom, &area))
            addSteps(top, bottom, glyphs * TEXT_DRAW_STEPS + area * pixelSteps(state->pen().brush(), state->opacity()));
    }

    // The steps of each row.
    QVector<double> rowSteps() const
    {
        QVector<double> steps(m_size.height());
        double density = 0;
        for (int y = 0; y < m_size.height(); ++y) {
            density += m_rowSteps[y];
            steps[y] = std::max(0.0, density);
        }
        return steps;
    }
    // The steps of walking every call once, as each band does.
    double walkSteps() const { return m_walkSteps; }

private:
    // A shape filled with the brush where fills is set, and outlined with the pen.
    void drawShape(const QPainterPath& path, bool fills)
    {
        m_walkSteps += STEPS_PER_CALL + path.elementCount();
        const QTransform& transform = state->transform();
        if (fills && state->brush().style() != Qt::NoBrush)
            addShape(transform.map(path), true, 1, 0, pixelSteps(state->brush(), state->opacity()));
        const QPen pen = state->pen();
        if (pen.style() == Qt::NoPen)
            return;
        const double scale = std::sqrt(std::abs(transform.determinant()));
        const double width =
            std::abs(clamped(pen.isCosmetic() ? std::max(1.0, pen.widthF()) : pen.widthF() * scale));
        const double blend = pixelSteps(pen.brush(), state->opacity());
        // The dashes of the pattern, and the part of it they cover.
        double period = 0;
        double dashes = 0;
        double covered = 1;
        if (pen.style() != Qt::SolidLine) {
            const QVector<qreal> pattern = pen.dashPattern();
            double drawn = 0;
            for (int i = 0; i < pattern.size(); ++i) {
                if (!std::isfinite(pattern[i]))
                    return addShape(transform.map(path), false, 2, width, blend);
                period += std::abs(pattern[i]);
                if (i % 2 == 0 && pattern[i] > 0) {
                    ++dashes;
                    drawn += pattern[i];
                }
            }
            covered = period > 0 ? drawn / period : 1;
            // The pattern is in widths of the pen, a hairline's in pixels.
            period *= (pen.widthF() > 0 ? pen.widthF() : 1) * (pen.isCosmetic() ? 1 : scale);
        }
        if (width > 1 && std::isfinite(period) && period >= FINEST_DASHES) {
            const QPainterPath mapped = transform.map(path);
            const double perPixel = dashes / period;
            const double dearer = std::min(DASHES_DEAREST, 1 + mapped.length() * perPixel / DASHES_DOUBLING);
            addAlong(mapped, width, perPixel * (DASH_STEPS + DASH_STEPS_PER_WIDTH * width) * dearer + width * blend,
                     perPixel * DASH_PASS_STEPS);
            return;
        }
        if (width <= 1) {
            addAlong(transform.map(path), width, (THIN_STEPS + blend) * covered, 0);
            return;
        }
        // A pen over a pixel wide is drawn as the outline of its stroke, along both sides of each edge.
        addShape(transform.map(path), false, 2, width, blend);
    }

    // A path in pixels stroked by a pen of width, at steps for each pixel along it in the rows
    // the pixel lies in, and passSteps for each pixel in every band.
    void addAlong(const QPainterPath& path, double width, double steps, double passSteps)
    {
        const QList<QPolygonF> polygons = path.toSubpathPolygons();
        double length = 0;
        for (const QPolygonF& polygon : polygons) {
            for (int i = 0; i + 1 < polygon.size(); ++i) {
                const QPointF from(clamped(polygon[i].x()), clamped(polygon[i].y()));
                const QPointF to(clamped(polygon[i + 1].x()), clamped(polygon[i + 1].y()));
                const double edge = std::hypot(to.x() - from.x(), to.y() - from.y());
                length += edge;
                // The dashes of the edge's rows within the drawing, spread over them.
                const double low = std::max(0.0, std::floor(std::min(from.y(), to.y()) - width / 2));
                const double high = std::min(double(m_size.height()), std::ceil(std::max(from.y(), to.y()) + width / 2));
                if (low >= high)
                    continue;
                addSteps(int(low), int(high), edge * steps);
            }
        }
        m_walkSteps += length * passSteps;
    }

    void drawArea(const QRectF& target)
    {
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

    // Each edge of every subpath of polygons, closed, as its width and height in pixels within
    // the rows from top to bottom: the rasterizer clips what lies above and below.
    template <typename Edge>
    static void forEachEdge(const QList<QPolygonF>& polygons, double top, double bottom, Edge edge)
    {
        for (const QPolygonF& polygon : polygons) {
            for (int i = 0; i < polygon.size(); ++i) {
                const QPointF from(clamped(polygon[i].x()), clamped(polygon[i].y()));
                const QPointF& next = polygon[(i + 1) % polygon.size()];
                const QPointF to(clamped(next.x()), clamped(next.y()));
                const double low = std::min(from.y(), to.y());
                const double high = std::max(from.y(), to.y());
                if (high < top || low > bottom)
                    continue;
                const double rows = std::min(bottom, high) - std::max(top, low);
                edge(std::abs(to.x() - from.x()) * (high > low ? rows / (high - low) : 1), rows);
            }
        }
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
        const QList<QPolygonF> polygons = path.toSubpathPolygons();
        double edges = 0;
        double cells = 0;
        forEachEdge(polygons, top, bottom, [&](double dx, double dy) {
            edges += times;
            cells += times * (dx + dy + width + 1);
        });
        // A pen blends the pixels along its edges, a brush those within.
        if (!fills)
            area = std::min(area, cells * std::max(1.0, width));
        // The rasterizer halves its bands until the cells of each fit its pool, down to a row;
        // each band walks every edge, and each edge that crosses it over its whole height.
        const double rows = bottom - top;
        const double bands = qBound(1.0, cells / POOL_CELLS, rows);
        double steps = edges * bands + area * blend;
        forEachEdge(polygons, top, bottom, [&](double, double dy) {
            const double height = std::min(dy + width + 1, rows);
            steps += times * height * std::min(bands, height * bands / rows + 1);
        });
        addSteps(top, bottom, steps);
    }

    // Steps spread evenly over the rows from top to bottom.
    void addSteps(int top, int bottom, double steps)
    {
        const double perRow = steps / (bottom - top);
        m_rowSteps[top] += perRow;
        m_rowSteps[bottom] -= perRow;
    }

    QSize m_size;
    // Differences of steps from row to row.
    QVector<double> m_rowSteps;
    double m_walkSteps = 0;
};

// A device of the drawing's size that only measures.
class CostDevice : public QPaintDevice
{
public:
    explicit CostDevice(const QSize& size) : m_engine(size), m_size(size) {}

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

}

qint64 SvgDrawing::Plan::dearestBand() const
{
    return std::max(passCost, bandCosts.isEmpty() ? 0 : *std::max_element(bandCosts.begin(), bandCosts.end()));
}

bool SvgDrawing::Plan::tooCostly() const
{
    return cost > SvgSource::MaxDrawCost || dearestBand() > MaxBandCost;
}

SvgDrawing::SvgDrawing(const QByteArray& text) : m_renderer(new QSvgRenderer)
{
    if (!text.isEmpty() && m_renderer->load(text))
        m_glyphs = textCharacters(text);
}

SvgDrawing::~SvgDrawing() = default;

bool SvgDrawing::isValid() const
{
    return m_renderer->isValid();
}

QSize SvgDrawing::size() const
{
    return m_renderer->defaultSize();
}

SvgDrawing::Plan SvgDrawing::plan(const QSize& size) const
{
    Plan plan;
    if (size.isEmpty())
        return plan;
    // Laying out much text takes long enough on its own to refuse it before the walk.
    const double text = double(m_glyphs) * TEXT_PASS_STEPS;
    if (text > double(MaxBandCost)) {
        plan.cost = plan.passCost = wholeSteps(text);
        return plan;
    }
    CostDevice device(size);
    QPainter painter(&device);
    m_renderer->render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    const QVector<double> rows = device.engine().rowSteps();
    // Each band walks all the drawing's calls again, dashing and laying out text: its rows get
    // what is left of a band's cost, or half of it where the walk leaves less.
    const double walk = device.engine().walkSteps() + text;
    const double budget = std::max(double(BandCost) - walk, double(BandCost) / 2);
    double total = 0;
    double band = 0;
    const auto close = [&](int end) {
        plan.bandEnds.append(end);
        plan.bandCosts.append(wholeSteps(band + walk));
        total += band + walk;
        band = 0;
    };
    for (int y = 0; y < rows.size(); ++y) {
        if (band > 0 && band + rows[y] > budget)
            close(y);
        band += rows[y];
    }
    close(rows.size());
    plan.cost = wholeSteps(total);
    plan.passCost = wholeSteps(walk);
    return plan;
}

QImage SvgDrawing::draw(const QSize& size, QString* why, const std::atomic<bool>* cancelled,
                        const std::function<void(int)>& bandDrawn) const
{
    if (!isValid() || size.isEmpty())
        return QImage();
    const Plan planned = plan(size);
    if (planned.cost > SvgSource::MaxDrawCost) {
        *why = QStringLiteral("it would take too long to draw (%1 million steps at %2 x %3 pixels; at most %4 million)")
                   .arg(planned.cost / 1000000)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(SvgSource::MaxDrawCost / 1000000);
        return QImage();
    }
    if (planned.dearestBand() > MaxBandCost) {
        *why = QStringLiteral("it would take too long to draw (%1 million steps in a band at %2 x %3 pixels; at "
                              "most %4 million)")
                   .arg(double(planned.dearestBand()) / 1e6, 0, 'f', 1)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(double(MaxBandCost) / 1e6, 0, 'f', 1);
        return QImage();
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::transparent);
    int top = 0;
    for (const int bottom : planned.bandEnds) {
        if (cancelled && cancelled->load())
            return QImage();
        // The band's rows of the image, drawn in place: the rasterizer works within them alone.
        QImage band(image.bits() + qsizetype(top) * image.bytesPerLine(), size.width(), bottom - top,
                    image.bytesPerLine(), image.format());
        QPainter painter(&band);
        painter.translate(0, -top);
        m_renderer->render(&painter, QRectF(QPointF(0, 0), size));
        painter.end();
        if (bandDrawn)
            bandDrawn(bottom);
        top = bottom;
    }
    return image;
}
