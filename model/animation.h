#ifndef ANIMATION_H
#define ANIMATION_H

#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "variables/valuelineholder.h"

class Entity;
class MainlineKey;
class Timeline;

// One animation of an entity: its mainline keys and timelines.
class Animation : public KelvaneModelItem
{
public:
    static int currentAnimationId;
    static int currentMainKeyId;
    static int currentTimeKeyId;

    explicit Animation(const QString& name = QStringLiteral("NewAnimation"));
    ~Animation() override;

    int kelvaneItemType() const override { return AnimationItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    Entity* parentEntity() const;
    int id() const { return animationId; }
    void setId(int id) { animationId = id; }
    QString name() const { return animationName; }

    int mainlineKeyCount() const { return mainlineKeys.size(); }
    MainlineKey* mainlineKey(int index) const;
    MainlineKey* mainlineKeyFromId(int id) const;
    void appendMainlineKey(MainlineKey* key);

    int timelineCount() const { return timelines.size(); }
    Timeline* timeline(int index) const;
    Timeline* timelineFromObjectId(int objectId) const;
    void appendTimeline(Timeline* timeline, int index);
    Timeline* removeTimeline(int index);

    ValueLineHolder* valueLines() { return &lines; }

private:
    int animationId;
    QString animationName;
    QVector<MainlineKey*> mainlineKeys;
    QVector<Timeline*> timelines;
    ValueLineHolder lines;
};

#endif
