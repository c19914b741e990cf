#ifndef INSTANCEREFRESHER_H
#define INSTANCEREFRESHER_H

#include <QColor>
#include <QObject>
#include <QTime>
#include <QTimer>

class EntityInstance;

// Poses an instance one event-loop pass later, unless a newer time change came meanwhile.
class InstanceRefresher : public QObject
{
    Q_OBJECT
public:
    InstanceRefresher();

    void doIt(EntityInstance* target, int time, QColor colour, double opacity, QTime stamp);
    bool isPending() const { return timer.isActive(); }

public slots:
    void setCurrentTime();

private:
    QTimer timer;
    QTime stamp;
    EntityInstance* target = nullptr;
    int time = 0;
    QColor colour;
    double opacity = 0.0;
};

#endif
