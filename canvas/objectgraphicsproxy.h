#ifndef OBJECTGRAPHICSPROXY_H
#define OBJECTGRAPHICSPROXY_H

#include <QGraphicsPixmapItem>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "model/timelinekey.h"

class DisplayInfo;
class File;
class MainlineKey;
class Timeline;

// The canvas item of one timeline object.
class ObjectGraphicsProxy : public KelvaneModelItem, public QGraphicsPixmapItem
{
public:
    enum { Type = QGraphicsItem::UserType + 2 };

    explicit ObjectGraphicsProxy(QGraphicsItem* parent = nullptr);

    int kelvaneItemType() const override { return ObjectGraphicsProxyItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    int type() const override { return Type; }

    double spriteAlpha() const { return alpha; }
    // Re-poses the item from its timeline's key at the instance's current time.
    void refresh(DisplayInfo* info, File* file, bool, bool, bool, Timeline* timeline, double, bool,
                 MainlineKey* mainKey);
    void setSpriteAlpha(double value);

    // The timeline the item shows, posed by its instance.
    void setTimeline(Timeline* timeline, EntityInstance* instance);
    Timeline* timeline() const;
    Object* object() const;
    ObjectRef* ref() const;
    // The key shown at the instance's time.
    TimelineKey currentKey() const;

private:
    double alpha = 1.0;
    AddressWrapper timelineAddress;
    EntityInstance* owner = nullptr;
};

#endif
