#ifndef PAINTCOUNTER_H
#define PAINTCOUNTER_H

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paints of the widgets it watches: one given, and with inside, those in it too.
class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    explicit PaintCounter(QWidget* watched, bool inside = false)
    {
        watched->installEventFilter(this);
        if (inside) {
            for (QWidget* child : watched->findChildren<QWidget*>())
                child->installEventFilter(this);
        }
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

#endif
