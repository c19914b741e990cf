#ifndef TIMELINEDOCKWIDGET_H
#define TIMELINEDOCKWIDGET_H

#include <QDockWidget>

class TimelineView;

// The timeline dock: transport, playback and the timeline view.
class TimelineDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit TimelineDockWidget(QWidget* parent = nullptr);

    bool isPlaying() const { return playing; }
    TimelineView* timelineView() const { return view; }

private:
    bool playing = false;
    TimelineView* view = nullptr;
};

#endif
