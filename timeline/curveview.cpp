#include "timeline/curveview.h"

#include <QMouseEvent>
#include <QPainterPath>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

#include "canvas/inputstate.h"
#include "model/clock.h"
#include "timeline/curveeditordialog.h"

QColor linear(const QColor& a, const QColor& b, double t)
{
    auto channel = [t](int from, int to) { return int(from + (to - from) * t); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

double framePosition(int i, int count)
{
    return count > 1 ? double(i) / (count - 1) : 0.0;
}

double frameGlow(double p, double f, bool playing)
{
    const double d = std::fabs(p - f);
    return playing && d < 0.2 ? (0.2 - d) / 0.2 : 0.0;
}

namespace {

QPen solidPen(const QColor& colour, double width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}

CurveView::CurveView(QWidget* parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    scene()->setSceneRect(0, 0, 4000, 4000);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    buffer = 30.0;
    setZoom(0.0);
    scale(1, -1);

    scrollTimerPointer = new QTimer(this);
    scrollTimerPointer->setInterval(14);
    connect(scrollTimerPointer, &QTimer::timeout, this, &CurveView::on_scrollTimer_timeout);
    scrollTimerPointer->start();
    sampleTimerPointer = new QTimer(this);
    sampleTimerPointer->setSingleShot(true);
    sampleTimerPointer->setInterval(3000);
    pauseTimerPointer = new QTimer(this);
    pauseTimerPointer->setSingleShot(true);
    pauseTimerPointer->setInterval(750);
    connect(sampleTimerPointer, &QTimer::timeout, this, &CurveView::on_sampleTimer_timeout);
    connect(sampleTimerPointer, &QTimer::timeout, pauseTimerPointer, QOverload<>::of(&QTimer::start));
    connect(pauseTimerPointer, &QTimer::timeout, sampleTimerPointer, QOverload<>::of(&QTimer::start));
    sampleTimerPointer->start();
    zoom = -1.0;
}

int CurveView::frameCount() const
{
    return editorDialog ? editorDialog->frameCount() : 0;
}

int CurveView::length() const
{
    return editorDialog ? editorDialog->length() : 3000;
}

bool CurveView::constrainCurve() const
{
    return editorDialog ? editorDialog->constrainCurve() : false;
}

bool CurveView::playAnimation() const
{
    return editorDialog ? editorDialog->playAnimation() : false;
}

TweenInfo* CurveView::tweenInfo()
{
    return editorDialog ? editorDialog->tweenInfo() : &ownCurve;
}

const TweenInfo* CurveView::tweenInfo() const
{
    return editorDialog ? editorDialog->tweenInfo() : &ownCurve;
}

double CurveView::yMin() const
{
    const TweenInfo* curve = tweenInfo();
    double low = 0.0;
    if (curve->isBezier())
        return qMin(low, qMin(curve->cAt(1), curve->cAt(3)));
    for (int i = 0; i < curve->cCount(); ++i)
        low = qMin(low, curve->cAt(i));
    return low;
}

double CurveView::yMax() const
{
    const TweenInfo* curve = tweenInfo();
    double high = 1.0;
    if (curve->isBezier())
        return qMax(high, qMax(curve->cAt(1), curve->cAt(3)));
    for (int i = 0; i < curve->cCount(); ++i)
        high = qMax(high, curve->cAt(i));
    return high;
}

double CurveView::checkedBuffer(bool noBuffer) const
{
    return constrainCurve() || noBuffer ? 0.0 : buffer;
}

double CurveView::minimumZoom() const
{
    // The range always holds 0 and 1, so it is at least 1 wide.
    return (viewport()->height() - 2 * checkedBuffer(false)) / (yMax() - yMin());
}

void CurveView::checkZoom()
{
    const double old = zoom;
    const double wanted = qMax(1.0, minimumZoom());
    zoom = wanted;
    if (!constrainCurve() && wanted > old && old > 0) {
        if (InputState::mouseButtons() == Qt::LeftButton)
            zoom = old;
        else
            zoom = old + (wanted - old) * 0.05;
    }
    setSceneRect(0, yMin() * zoom, viewport()->width(), (yMax() - yMin()) * zoom);
    viewport()->update();
    emit zoomChecked();
}

void CurveView::setZoom(double newZoom)
{
    zoom = newZoom;
    checkZoom();
}

QPointF CurveView::inPos() const
{
    const TweenInfo* curve = tweenInfo();
    return QPointF(curve->cAt(0) * sceneRect().width(), curve->cAt(1) * zoom);
}

QPointF CurveView::outPos() const
{
    const TweenInfo* curve = tweenInfo();
    return QPointF(curve->cAt(2) * sceneRect().width(), curve->cAt(3) * zoom);
}

QRectF CurveView::visibleRect(bool noBuffer) const
{
    const QPointF topLeft = mapToScene(QPoint(0, int(checkedBuffer(noBuffer))));
    const QPointF bottomRight =
        mapToScene(QPoint(viewport()->width(), int(viewport()->height() + 2 * checkedBuffer(false))));
    return QRectF(QPointF(int(topLeft.x()), int(topLeft.y())), QPointF(int(bottomRight.x()), int(bottomRight.y())))
        .normalized();
}

double CurveView::progress() const
{
    if (sampleStart < 0)
        return 0.0;
    return double(Clock::now() - sampleStart) / qMax(1, sampleTimerPointer->interval());
}

void CurveView::restartSampleClock()
{
    sampleStart = Clock::now();
}

void CurveView::setAnimationPlaying(bool play)
{
    if (play) {
        restartSampleClock();
        sampleTimerPointer->start();
    } else {
        sampleTimerPointer->stop();
        pauseTimerPointer->stop();
    }
}

void CurveView::setSampleLength(int ms)
{
    sampleTimerPointer->setInterval(ms);
}

void CurveView::on_sampleTimer_timeout()
{
    restartSampleClock();
}

void CurveView::on_scrollTimer_timeout()
{
    checkZoom();
}

void CurveView::drawBackground(QPainter* painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    const TweenInfo* curve = tweenInfo();
    const double w = sceneRect().width();
    const double z = zoom;
    const int top = int(z);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    painter->setPen(solidPen(QColor(100, 100, 100), 1));
    painter->drawLine(QPoint(0, 0), QPoint(int(w), top));
    painter->setPen(solidPen(Qt::gray, 1));
    painter->drawLine(QPoint(0, 0), QPoint(viewport()->width(), 0));
    painter->drawLine(QPoint(0, top), QPoint(viewport()->width(), top));

    painter->setPen(solidPen(QColor(100, 100, 255), 5));
    painter->setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(0, 0));
    if (curve->isBezier()) {
        path.cubicTo(inPos(), outPos(), QPointF(w, z));
    } else if (curve->is1D()) {
        for (int i = 1; i <= 29; ++i)
            path.lineTo(QPoint(int(i / 29.0 * w), int(curve->trueT(i / 29.0) * z)));
    } else if (curve->isInstant()) {
        path.lineTo(w, 0);
        path.lineTo(w, z);
    } else {
        path.lineTo(w, z);
    }
    painter->drawPath(path);

    const double p = progress();
    const bool playing = playAnimation();
    const int frames = frameCount();
    for (int i = 0; i < frames; ++i) {
        const double f = framePosition(i, frames);
        const double b = frameGlow(p, f, playing);
        painter->setPen(solidPen(QColor(255, 255, 255, int(7 * b + 8)), 1));
        painter->drawLine(QPoint(int(f * w), 0), QPoint(int(f * w), top));
    }

    if (playing && p >= 0.0 && p <= 1.0) {
        const double y = curve->trueT(p) * z;
        painter->setPen(solidPen(QColor(255, 255, 255, 10), 1));
        painter->drawLine(QPointF(w, y), QPointF(0, y));
        painter->drawLine(QPointF(p * w, 0), QPointF(p * w, z));
        painter->setPen(solidPen(Qt::white, 2));
        for (const QPointF& end : {QPointF(w, y), QPointF(0, y), QPointF(p * w, 0), QPointF(p * w, z)})
            painter->drawPoint(end);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(QPointF(p * w, y), 3, 3);
    }

    const QColor handle(180, 180, 250);
    if (curve->isBezier()) {
        painter->setPen(solidPen(QColor(255, 255, 255, 50), 2));
        painter->drawLine(QPointF(0, 0), inPos());
        painter->drawLine(QPointF(w, z), outPos());
        painter->setPen(Qt::NoPen);
        painter->setBrush(handle);
        painter->drawEllipse(inPos(), 5, 5);
        painter->drawEllipse(outPos(), 5, 5);
    } else if (curve->is1D()) {
        const int n = curve->cCount();
        painter->setPen(Qt::NoPen);
        painter->setBrush(handle);
        for (int i = 1; i <= n; ++i)
            painter->drawEllipse(QPointF(double(i) / (n + 1) * w, curve->cAt(i - 1) * z), 5, 5);
    }
    painter->restore();
}

void CurveView::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = mapToScene(event->pos());
    const QPointF toIn = inPos() - at;
    const QPointF toOut = outPos() - at;
    const double inDistance = std::hypot(toIn.x(), toIn.y());
    const double outDistance = std::hypot(toOut.x(), toOut.y());
    grabbedHandle = outDistance > inDistance ? 1 : 2;
    QGraphicsView::mousePressEvent(event);
}

void CurveView::mouseMoveEvent(QMouseEvent* event)
{
    if (grabbedHandle == 0 && editorDialog && editorDialog->curveTypeBezier->isChecked())
        return;
    TweenInfo* curve = tweenInfo();
    const QPointF at = mapToScene(event->pos());
    const QRectF visible = visibleRect(true);
    const double my = qBound(double(int(visible.top())), double(int(at.y())), double(int(visible.bottom())));
    const double mx = at.x();
    const double w = sceneRect().width();
    if (!scrollTimerPointer->isActive())
        scrollTimerPointer->start();
    double value = zoom > 0 ? my / zoom : 0.0;
    if (constrainCurve())
        value = qBound(0.0, value, 1.0);
    if (curve->is1D()) {
        const int n = curve->cCount();
        int nearest = 1;
        int best = -1;
        for (int k = 1; k <= n; ++k) {
            const int distance = int(std::fabs(double(k) / (n + 1) * w - mx));
            if (best < 0 || distance < best) {
                best = distance;
                nearest = k;
            }
        }
        if (n > 0)
            curve->setC(nearest - 1, value);
    } else if (curve->isBezier()) {
        const double x = w > 0 ? mx / w : 0.0;
        if (grabbedHandle == 1)
            curve->setIn(x, value);
        else
            curve->setOut(x, value);
    }
    checkZoom();
    viewport()->update();
    if (editorDialog)
        editorDialog->updateSpinBoxesToTweenInfo();
    QGraphicsView::mouseMoveEvent(event);
}

void CurveView::mouseReleaseEvent(QMouseEvent* event)
{
    grabbedHandle = 0;
    QGraphicsView::mouseReleaseEvent(event);
}

void CurveView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    checkZoom();
}
