#ifndef PAINTSDURING_H
#define PAINTSDURING_H

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QVector>
#include <QWidget>

// The paints of some widgets made while an event of one type is handled by its target, and
// after it: the event is handed on from here, so that what it paints at once is told from what
// waits for the loop.
class PaintsDuring : public QObject
{
public:
    PaintsDuring(QObject* target, QEvent::Type type, const QVector<QWidget*>& watched)
        : target(target), type(type), watched(watched)
    {
        target->installEventFilter(this);
        for (QWidget* widget : watched)
            widget->installEventFilter(this);
    }
    int during = 0;
    int after = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == target && event->type() == type && !handling) {
            handling = true;
            QCoreApplication::sendEvent(target, event);
            handling = false;
            return true;
        }
        if (event->type() == QEvent::Paint && watched.contains(static_cast<QWidget*>(object)))
            ++(handling ? during : after);
        return false;
    }

private:
    QObject* target;
    QEvent::Type type;
    QVector<QWidget*> watched;
    bool handling = false;
};

#endif
