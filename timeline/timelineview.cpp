#include "timeline/timelineview.h"

#include <QtMath>

TimelineView::TimelineView(QWidget* parent) : QGraphicsView(parent) {}

int TimelineView::timeFromX(double x) const
{
    if (zoom == 0.0)
        return 0;
    return qBound(0, qRound(x / zoom), shownLength);
}

double TimelineView::xFromTime(int time) const
{
    return time * zoom;
}
