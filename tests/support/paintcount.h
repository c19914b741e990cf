/*
 * An event filter adds one to count for each Paint event sent to the widget and lets every event
 * through.
 */
#ifndef PAINTCOUNT_H
#define PAINTCOUNT_H

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paints of a widget.
struct PaintCount : QObject
{
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

#endif
