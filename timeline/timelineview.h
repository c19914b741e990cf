#ifndef TIMELINEVIEW_H
#define TIMELINEVIEW_H

#include <QGraphicsView>

class CurveFloater;

// The timeline editor's rows of keys.
class TimelineView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit TimelineView(QWidget* parent = nullptr);

    int timeFromX(double x) const;
    double xFromTime(int time) const;
    CurveFloater* curveFloater() const { return floater; }

private:
    double zoom = 1.0;
    int shownLength = 1000;
    CurveFloater* floater = nullptr;
};

#endif
