#include "model/timelinekey.h"

#include "model/animation.h"
#include "model/timeline.h"

TimelineKey::TimelineKey() : keyId(Animation::currentTimeKeyId++) {}

TimelineKey::~TimelineKey()
{
    if (parent())
        parent()->removeChildItem(this);
}

Address TimelineKey::address()
{
    Timeline* timeline = parentTimeline();
    if (!timeline)
        return Address(model(), QVector<int>(), this);
    Address address = timeline->address();
    if (address.path().isEmpty())
        return Address(model(), QVector<int>(), this);
    QVector<int> path = address.path();
    path.push_back(row());
    return Address(model(), path, this);
}

Timeline* TimelineKey::parentTimeline() const
{
    return parent() ? parent()->toTimeline() : nullptr;
}
