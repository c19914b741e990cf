// The paints of a widget timed, for the figures programs that run the whole editor.
#ifndef PAINTTIMES_H
#define PAINTTIMES_H

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

// Times the paints of a widget: the gap between the paint event's arrival and the next turn of
// the loop is the paint's, as nothing else runs between them.
struct PaintTimes : QObject
{
    explicit PaintTimes(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            clock.start();
            ++count;
        }
        return false;
    }
    QElapsedTimer clock;
    int count = 0;
};

#endif
