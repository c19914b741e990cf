#include "timeline/curveframeview.h"

#include <QTimer>

#include "timeline/curveview.h"

CurveFrameView::CurveFrameView(QWidget* parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scale(1, -1);
}

const TweenInfo* CurveFrameView::tweenInfo() const
{
    return curveView ? curveView->tweenInfo() : nullptr;
}

double CurveFrameView::zoomMultiplier() const
{
    return curveView ? curveView->zoomMultiplier() : 1.0;
}

double CurveFrameView::yMin() const
{
    return curveView ? curveView->yMin() : 0.0;
}

double CurveFrameView::yMax() const
{
    return curveView ? curveView->yMax() : 0.0;
}

int CurveFrameView::frameCount() const
{
    return curveView ? curveView->frameCount() : 0;
}

bool CurveFrameView::playAnimation() const
{
    return curveView ? curveView->playAnimation() : false;
}

double CurveFrameView::progress() const
{
    return curveView ? curveView->progress() : 0.0;
}

void CurveFrameView::drawBackground(QPainter* painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    const TweenInfo* curve = tweenInfo();
    if (!curveView || !curve)
        return;
    const double zm = zoomMultiplier();
    setSceneRect(0, yMin() * zm, viewport()->width(), (yMax() - yMin()) * zm);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::gray, 1));
    painter->drawLine(QPointF(0, 0), QPointF(viewport()->width(), 0));
    painter->drawLine(QPointF(0, int(zm)), QPointF(viewport()->width(), int(zm)));
    painter->setPen(Qt::NoPen);

    const double cx = sceneRect().width() / 2;
    const double phase = progress();
    const bool playing = playAnimation();
    QVector<double> dots;
    if (curve->isInstant()) {
        dots = {0.0, 1.0};
    } else {
        const int count = frameCount();
        for (int i = 0; i < count; ++i)
            dots << framePosition(i, count);
    }
    for (double f : dots) {
        const double glow = frameGlow(phase, f, playing);
        const double y = zm * curve->trueT(f);
        QColor colour = linear(Qt::red, Qt::green, f);
        colour.setAlphaF(0.5 + 0.3 * glow);
        const double r = 6 + 4 * glow;
        painter->setBrush(colour);
        painter->drawEllipse(QRectF(cx - r, y - r, 2 * r, 2 * r));
    }

    if (playing) {
        double at = phase;
        if (curve->isInstant() && at > 1.0 && at <= 1.05)
            at = 1.0;
        if (at >= 0.0 && at <= 1.0) {
            painter->setBrush(linear(QColor(200, 150, 150, 200), QColor(150, 200, 150, 200), at));
            painter->drawEllipse(QPointF(cx, zm * curve->trueT(at)), 12, 12);
        }
    }
    painter->restore();
}
