/*
 * Replays a drawing onto an image through an inner painter, asking before each draw call whether
 * to go on. A QPainter opened on the device drives its engine, which copies changed state to the
 * inner painter and sends every draw call through one gate, open(), that counts it and drops it
 * when it is to be skipped or comes after a stop. State changes pass ungated, so the first call
 * drawn after skipped ones still has the right pen, transform and clip. The calls to skip and the
 * pictures to put in have to be set before the drawing they are meant for.
 */
#include "document/pictures/cancellablepainting.h"

#include "document/pictures/cpudeadline.h"
#include "document/pictures/dashedstroke.h"
#include "document/pictures/svgpictures.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Hands the calls it is given on to a painter over an image, with the state they are given in,
// until cancelled is set or the deadline passed; drops them after, and the first skipped calls.
class PaintGate : public QPaintEngine
{
public:
    // Claims all features, so QPainter hands gradients, transforms and clips on as they are rather
    // than emulating them first.
    PaintGate(QImage* image, const std::atomic<bool>* cancelled, const CpuDeadline* deadline)
        : QPaintEngine(AllFeatures), m_image(image), m_cancelled(cancelled), m_deadline(deadline)
    {
    }

    // The device passed in is ignored: the inner painter opens on the image, and a failure there
    // fails the outer begin too.
    bool begin(QPaintDevice*) override { return m_painter.begin(m_image); }
    bool end() override { return m_painter.end(); }
    Type type() const override { return User; }
    bool stopped() const { return m_stopped; }
    void skip(int calls) { m_skipped = calls; }
    int calls() const { return m_calls; }
    void setPictures(const QVector<QImage>* pictures) { m_pictures = pictures; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags dirty = state.state();
        // The transform goes before the clip path and region further down, which the inner painter
        // takes in the coordinates it has at that moment.
        if (dirty & DirtyTransform)
            m_painter.setTransform(state.transform());
        if (dirty & DirtyPen)
            m_painter.setPen(state.pen());
        if (dirty & DirtyBrush)
            m_painter.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin)
            m_painter.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyBackground)
            m_painter.setBackground(state.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            m_painter.setBackgroundMode(state.backgroundMode());
        if (dirty & DirtyFont)
            m_painter.setFont(state.font());
        if (dirty & DirtyHints) {
            // setRenderHints() only switches on the hints it is given, so those already on are
            // cleared first; otherwise antialiasing the drawing has turned off would stay on here.
            m_painter.setRenderHints(m_painter.renderHints(), false);
            m_painter.setRenderHints(state.renderHints());
        }
        if (dirty & DirtyCompositionMode)
            m_painter.setCompositionMode(state.compositionMode());
        if (dirty & DirtyOpacity)
            m_painter.setOpacity(state.opacity());
        if (dirty & DirtyClipPath)
            m_painter.setClipPath(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipRegion)
            m_painter.setClipRegion(state.clipRegion(), state.clipOperation());
        // Comes after the clip path and region, as setting either one turns clipping on in the
        // inner painter.
        if (dirty & DirtyClipEnabled)
            m_painter.setClipping(state.isClipEnabled());
    }

    // A dashed path of many subpaths is stroked from those that reach the image's rows, its
    // fill from the whole of it.
    void drawPath(const QPainterPath& path) override
    {
        if (!open())
            return;
        // A copy, since the painter's own pen is replaced below while this one is still needed.
        const QPen pen = m_painter.pen();
        if (!DashedStroke::cuttable(path, pen, m_painter.transform()))
            return m_painter.drawPath(path);
        const QBrush brush = m_painter.brush();
        // The fill is drawn without a pen, then the pen is put back and the brush taken off, so
        // the cut path below is only stroked. The stroke comes second to lie over the fill, as in
        // a single drawPath().
        if (brush.style() != Qt::NoBrush) {
            m_painter.setPen(Qt::NoPen);
            m_painter.drawPath(path);
            m_painter.setPen(pen);
            m_painter.setBrush(Qt::NoBrush);
        }
        m_painter.drawPath(DashedStroke::reaching(path, pen, m_painter.transform(), 0, m_image->height()));
        // The outer painter reports only what changes, so without this a next call with the same
        // brush would be drawn unfilled.
        m_painter.setBrush(brush);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (!open())
            return;
        switch (mode) {
        case OddEvenMode:
            return m_painter.drawPolygon(points, count, Qt::OddEvenFill);
        case WindingMode:
            return m_painter.drawPolygon(points, count, Qt::WindingFill);
        case ConvexMode:
            return m_painter.drawConvexPolygon(points, count);
        case PolylineMode:
            return m_painter.drawPolyline(points, count);
        }
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // The overload for QPointF asks open() itself; asking here as well would count the call
        // twice and throw off the skipping.
        const QPolygonF polygon(QPolygon(QVector<QPoint>(points, points + count)));
        drawPolygon(polygon.constData(), count, mode);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        if (open())
            m_painter.drawLines(lines, count);
    }
    void drawLines(const QLine* lines, int count) override
    {
        if (open())
            m_painter.drawLines(lines, count);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        if (open())
            m_painter.drawRects(rects, count);
    }
    void drawRects(const QRect* rects, int count) override
    {
        if (open())
            m_painter.drawRects(rects, count);
    }
    void drawEllipse(const QRectF& rect) override
    {
        if (open())
            m_painter.drawEllipse(rect);
    }
    void drawEllipse(const QRect& rect) override
    {
        if (open())
            m_painter.drawEllipse(rect);
    }
    void drawPoints(const QPointF* points, int count) override
    {
        if (open())
            m_painter.drawPoints(points, count);
    }
    void drawPoints(const QPoint* points, int count) override
    {
        if (open())
            m_painter.drawPoints(points, count);
    }
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override
    {
        if (open())
            m_painter.drawPixmap(target, pixmap, source);
    }
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        if (!open())
            return;
        // A stand-in is drawn as the picture it stands for, over the same share of it.
        const int index = m_pictures ? SvgPictures::standingFor(image) : -1;
        // With no pictures set the index is -1, so the null pointer is not followed; an index past
        // the list leaves the image drawn as given.
        if (index < 0 || index >= m_pictures->size()) {
            m_painter.drawImage(target, image, source, flags);
            return;
        }
        const QImage& picture = m_pictures->at(index);
        const qreal across = qreal(picture.width()) / image.width();
        const qreal down = qreal(picture.height()) / image.height();
        m_painter.drawImage(target, picture,
                            QRectF(source.x() * across, source.y() * down, source.width() * across,
                                   source.height() * down),
                            flags);
    }
    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override
    {
        if (open())
            m_painter.drawTiledPixmap(target, pixmap, offset);
    }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        if (open())
            m_painter.drawTextItem(origin, item);
    }

private:
    // Counts each call once.
    bool open()
    {
        // A stop is final: once seen, neither the flag nor the deadline is asked again. Skipped
        // calls look for it too.
        if (!m_stopped && ((m_cancelled && m_cancelled->load()) || (m_deadline && m_deadline->passed())))
            m_stopped = true;
        // The count stands first so that it goes up for dropped calls as well. With m_skipped at
        // 3, the calls numbered 0, 1 and 2 are dropped and the fourth is the first drawn.
        return m_calls++ >= m_skipped && !m_stopped;
    }

    // The image, flag and deadline are borrowed and must outlive the engine.
    QImage* m_image;
    const std::atomic<bool>* m_cancelled;
    const CpuDeadline* m_deadline;
    QPainter m_painter;
    bool m_stopped = false;
    int m_calls = 0;
    int m_skipped = 0;
    // The pictures stand-ins are drawn as, when there are any.
    const QVector<QImage>* m_pictures = nullptr;
};

}

// The engine lives as long as the device, and its count and stop are not reset when a painter
// begins, so they carry over between painters opened in turn.
CancellablePainting::CancellablePainting(QImage* image, const std::atomic<bool>* cancelled,
                                         const CpuDeadline* deadline)
    : m_engine(new PaintGate(image, cancelled, deadline)), m_image(image)
{
}

CancellablePainting::~CancellablePainting() = default;

QPaintEngine* CancellablePainting::paintEngine() const
{
    return m_engine.get();
}

bool CancellablePainting::stopped() const
{
    // The cast holds because the constructor puts a PaintGate in m_engine and nothing replaces it.
    return static_cast<const PaintGate*>(m_engine.get())->stopped();
}

void CancellablePainting::skip(int calls)
{
    static_cast<PaintGate*>(m_engine.get())->skip(calls);
}

void CancellablePainting::setPictures(const QVector<QImage>* pictures)
{
    static_cast<PaintGate*>(m_engine.get())->setPictures(pictures);
}

int CancellablePainting::calls() const
{
    return static_cast<const PaintGate*>(m_engine.get())->calls();
}

// Answers as the image would, so a painter opened here works to the same size and resolution.
int CancellablePainting::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_image->width();
    case PdmHeight:
        return m_image->height();
    case PdmDepth:
        return m_image->depth();
    case PdmDevicePixelRatio:
        return int(m_image->devicePixelRatio());
    case PdmDevicePixelRatioScaled:
        // Metrics are whole numbers, so the ratio is multiplied by Qt's scale before it is cut to
        // an int; unscaled, 1.5 would become 1.
        return int(m_image->devicePixelRatioF() * devicePixelRatioFScale());
    case PdmNumColors:
        return m_image->colorCount();
    case PdmDpiX:
        return m_image->logicalDpiX();
    case PdmDpiY:
        return m_image->logicalDpiY();
    case PdmPhysicalDpiX:
        return m_image->physicalDpiX();
    case PdmPhysicalDpiY:
        return m_image->physicalDpiY();
    case PdmWidthMM:
        return m_image->widthMM();
    case PdmHeightMM:
        return m_image->heightMM();
    }
    return 0;
}
