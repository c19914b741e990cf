/*
 * Stores a pose request and carries it out from a zero-length single-shot timer. Another doIt
 * before the timer fires overwrites the request and restarts the timer, so only the latest one is
 * applied.
 */
#include "canvas/instancerefresher.h"

#include "canvas/entityinstance.h"
#include "model/kelvanesettings.h"

InstanceRefresher::InstanceRefresher()
{
    timer.setSingleShot(true);
    timer.setInterval(0);
    connect(&timer, SIGNAL(timeout()), this, SLOT(setCurrentTime()));
}

void InstanceRefresher::doIt(EntityInstance* newTarget, int newTime, QColor newColour, double newOpacity,
                             QTime newStamp)
{
    target = newTarget;
    time = newTime;
    colour = newColour;
    opacity = newOpacity;
    stamp = newStamp;
    timer.start();
}

void InstanceRefresher::setCurrentTime()
{
    // The stamp has to equal lastUpdateTime still, or the request is dropped.
    if (!target || stamp != KelvaneSettings::lastUpdateTime)
        return;
    target->setCurrentTime(time, false, true, false, false, KelvaneSettings::updateStamp(), EntityInstance::identityInfo(),
                           nullptr, 0.0);
    target->setColorEffect(colour);
    target->refreshOpacity(opacity);
}
