#ifndef TIMELINE_H
#define TIMELINE_H

#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "variables/valuelineholder.h"

class Animation;
class Object;
class TimelineKey;

// One object's track of keys in an animation.
class Timeline : public KelvaneModelItem
{
public:
    explicit Timeline(int objectId = -1);
    ~Timeline() override;

    int kelvaneItemType() const override { return TimelineItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    Animation* parentAnimation() const;
    Object* object() const;
    int objectId() const { return objectIdentifier; }

    int keyCount() const { return keys.size(); }
    TimelineKey* key(int index) const;
    void appendKey(TimelineKey* key, int index);
    TimelineKey* removeKey(int index);

    ValueLineHolder* valueLines() { return &lines; }

private:
    int objectIdentifier;
    QVector<TimelineKey*> keys;
    ValueLineHolder lines;
};

#endif
