/*
 * Paints a translucent bar with black end lines and a white marker at the form's significantT.
 */
#include "canvas/subentityrightclicktimeline.h"

#include <QPaintEvent>
#include <QPainter>

#include "canvas/subentitycanvasform.h"

SubEntityRightClickTimeline::SubEntityRightClickTimeline(QWidget* parent)
    : QWidget(parent), form(qobject_cast<SubEntityCanvasForm*>(parent))
{
    setMouseTracking(true);
}

void SubEntityRightClickTimeline::paintEvent(QPaintEvent* event)
{
    const QRect area = event->rect();
    const int x1 = area.left();
    const int x2 = area.right();
    QPainter painter(this);
    painter.fillRect(area, QColor(0, 0, 0, 128));
    painter.setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(x1, area.top(), x1, area.bottom());
    painter.drawLine(x2, area.top(), x2, area.bottom());
    painter.setPen(QPen(QBrush(Qt::white), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double t = form ? form->significantT() : 0.0;
    // With x1 = 0, x2 = 200 and t = 0.25 the marker is drawn at 50.
    const int marker = int(t * (x2 - x1) + x1);
    painter.drawLine(marker, area.top(), marker, area.bottom());
}

// The empty body leaves the event accepted, so it doesn't pass on to the parent widget.
void SubEntityRightClickTimeline::mouseMoveEvent(QMouseEvent*) {}
