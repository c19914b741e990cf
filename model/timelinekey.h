#ifndef TIMELINEKEY_H
#define TIMELINEKEY_H

#include "model/address.h"
#include "model/kelvanemodelitem.h"

class Timeline;

// One key of a timeline.
class TimelineKey : public KelvaneModelItem
{
public:
    TimelineKey();
    ~TimelineKey() override;

    int kelvaneItemType() const override { return TimelineKeyItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    Timeline* parentTimeline() const;
    int id() const { return keyId; }

private:
    int keyId;
};

#endif
