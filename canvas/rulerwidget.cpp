/*
 * Paints ticks, numbers and a mouse mark for a canvas view, across or down as isVertical says. The
 * drawing happens in drawBackground, which takes the canvas's scene range, has majorInterval pick
 * a round spacing and turns each value into a place on the ruler. The canvas has to be set from
 * outside; until then paintEvent paints nothing.
 */
#include "canvas/rulerwidget.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

#include "canvas/inputstate.h"
#include "canvas/kelvanegraphicsview.h"

RulerWidget::RulerWidget(QWidget* parent) : QGraphicsView(parent)
{
    QGraphicsScene* own = new QGraphicsScene(this);
    own->setSceneRect(0, 0, width(), height());
    setScene(own);
    // A view centres a scene smaller than itself by default, which would shift scene coordinates
    // against pixels.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = font();
    small.setPixelSize(9);
    setFont(small);
    markerLine = new QGraphicsLineItem;
    markerLine->setPen(QPen(Qt::lightGray));
    // It has no line; shown, its pen would leave a dot in the corner.
    markerLine->setVisible(false);
    own->addItem(markerLine);
}

// The comparisons are strict: 130 gives b = 100 and returns 200, but 200 itself is not below 2 * b
// and goes on to 500. Powers of ten stay as they are: 100 gives e = 2 and b = 10, and falls
// through to 100.
int RulerWidget::roundToCoolValue(int v)
{
    if (v <= 1)
        return 1;
    // Without this cap, 5 * b would overflow an int for values from 2000000000 up.
    if (v > 500000000)
        return 1000000000;
    const int e = int(std::ceil(std::log10(double(v))));
    const int b = int(std::pow(10.0, e - 1));
    if (v < 2 * b)
        return 2 * b;
    if (v < 5 * b)
        return 5 * b;
    return int(std::pow(10.0, e));
}

int RulerWidget::majorInterval(int span, int pixels)
{
    if (pixels <= 0)
        return 0;
    // The argument is the number of units in 100 pixels: 800 units over 600 pixels give 133,
    // rounded up to 200, so major ticks stand 150 pixels apart.
    const int major = roundToCoolValue(int(double(span) * 100.0 / pixels));
    return major < 1 ? 1 : major;
}

void RulerWidget::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    // buttons() holds all the buttons now down, so a left press made while another is held starts
    // no drag.
    if (event->buttons() == Qt::LeftButton)
        emit dragStarted(isVertical);
}

void RulerWidget::paintEvent(QPaintEvent* event)
{
    if (canvas)
        QGraphicsView::paintEvent(event);
}

void RulerWidget::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    scene()->setSceneRect(0, 0, viewport()->width(), viewport()->height());
}

void RulerWidget::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawBackground(painter, rect);
    if (!canvas)
        return;
    const int H = 20;
    const int W = 20;
    const QRectF r = canvas->viewportRect(true);
    const int a = int(isVertical ? r.top() : r.left());
    const int b = int(isVertical ? r.bottom() : r.right());
    auto onRuler = [this](QPoint canvasPoint) {
        const QPoint viewPoint = mapFromGlobal(canvas->mapToGlobal(canvasPoint));
        return mapToScene(mapFromGlobal(canvas->viewport()->mapToGlobal(viewPoint))).toPoint();
    };
    const QPoint corner0 = onRuler(canvas->mapFromScene(r.topLeft()));
    const QPoint corner1 = onRuler(canvas->mapFromScene(r.bottomRight()));
    const int p0 = isVertical ? corner0.y() : corner0.x();
    const int p1 = isVertical ? corner1.y() : corner1.x();
    // A collapsed canvas has no pixels to spread the values over.
    const int M = majorInterval(b - a, p1 - p0);
    if (M <= 0)
        return;
    // A major spacing above 9 is a multiple of ten, so the minor step divides it evenly and v
    // lands on the major values: 200 gives steps of 20. Spacings of 1, 2 and 5 step by single
    // units.
    const int m = M > 9 ? int(M / 10.0) : 1;
    const QPoint originPoint = mapToScene(mapFromGlobal(canvas->mapToGlobal(canvas->mapFromScene(QPointF(0, 0))))).toPoint();
    const int z = isVertical ? originPoint.y() : originPoint.x();
    auto interp = [&](int v) {
        const double fraction = a == b ? 0.0 : double(v - a) / double(b - a);
        return int(fraction * (p1 - p0) + p0);
    };
    painter->save();
    painter->setPen(QPen(Qt::lightGray, 1));
    // The division truncates toward zero, so one more interval is taken off to start no later than
    // a: with M = 200, a = -130 starts at -200 and a = 450 at 200.
    for (long long v = (a / M) * M - M; v < b; v += m) {
        // Subtracting interp(0) cancels p0 apart from rounding, so p0 and p1 only give the scale
        // here and the position comes from the scene origin at z.
        const int t = z + interp(int(v)) - interp(0) + 2;
        if (t + 10 < p0)
            continue;
        if (t - 11 > p1) {
            painter->restore();
            return;
        }
        if (v % M != 0) {
            if (isVertical)
                painter->drawLine(W, t, W - 2, t);
            else
                painter->drawLine(t, H, t, H - 2);
        } else {
            // The number sits centred on its tick in the band above it, read along the ruler.
            const int flags = Qt::TextDontClip | Qt::AlignHCenter | Qt::AlignTop;
            const QRect band(-20, 0, 40, H - 7);
            if (isVertical) {
                painter->drawLine(W, t, W - 6, t);
                painter->save();
                painter->translate(0, t);
                // After the turn the band's x axis runs up the ruler and its y axis to the right,
                // so the same band serves both directions. It ends at 13, short of the major
                // tick's inner end at 14.
                painter->rotate(-90);
                painter->drawText(band, flags, QString::number(v));
                painter->restore();
            } else {
                painter->drawLine(t, H, t, H - 6);
                painter->save();
                painter->translate(t, 0);
                painter->drawText(band, flags, QString::number(v));
                painter->restore();
            }
        }
    }
    const QPoint c = mapToScene(mapFromGlobal(InputState::cursorPos())).toPoint();
    if (isVertical)
        painter->drawLine(0, c.y(), W, c.y());
    else
        painter->drawLine(c.x(), 0, c.x(), H);
    painter->restore();
}
