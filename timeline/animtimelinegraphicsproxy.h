/*
 * Ties one object timeline to its key items, its canvas item and a nested meta-data row. setTo
 * names the timeline, and the other methods find model and canvas objects from there on demand.
 * Copying is allowed because the root row holds these rows by value in a QVector.
 */
#ifndef ANIMTIMELINEGRAPHICSPROXY_H
#define ANIMTIMELINEGRAPHICSPROXY_H

#include "timeline/keyclustergraphicslineproxy.h"
#include "timeline/timelinegraphicsproxy.h"

class KelvaneCanvasScene;
class MainlineKey;
class ObjectGraphicsProxy;
class TimelineKey;

// The row of one object timeline of the shown animation.
class AnimTimelineGraphicsProxy : public TimelineGraphicsProxy
{
public:
    AnimTimelineGraphicsProxy() = default;
    AnimTimelineGraphicsProxy(const AnimTimelineGraphicsProxy& other);
    AnimTimelineGraphicsProxy& operator=(const AnimTimelineGraphicsProxy& other);
    ~AnimTimelineGraphicsProxy() override;

    void selectAllFromSceneSelection() override;
    int height(bool withChildren) override;
    QString label() override;
    void setCurveEditorToKey(TimelineKeyGraphicsProxy* item) override;
    void showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos) override;
    void changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve) override;
    TweenInfo getTweenInfo(TimelineKeyGraphicsProxy* item) override;
    void openSpecialDialog(TimelineKeyGraphicsProxy* item) override;
    void openCustomTweenEditor(TimelineKeyGraphicsProxy* item) override;
    void performSpecialActionAtTime(int time) override;
    QVector<int> keyTimes() override;
    QVector<TimelineGraphicsProxy*> childTimelines() override;
    QColor color() override;
    QColor textColor() override;

    void setTo(Timeline* timeline);
    Timeline* timeline();
    // The editor's one main scene, not a scene of the row's own; it can be null.
    KelvaneCanvasScene* scene();
    ObjectGraphicsProxy* sceneProx();
    TimelineKey* timelineKeyFromProx(TimelineKeyGraphicsProxy* item);
    QVector<TimelineKey*> selectedKeys();
    QVector<TimelineKey*> timeKeysToDelete(QVector<MainlineKey*>* goingMainlineKeys);
    QPair<AddressWrapper, ValueLineHolder> copiedHolder(int length);
    KeyClusterGraphicsLineProxy* metaData() { return &metaDataRow; }

private:
    bool hasCanvasItem();

    // Filled by setTo or sceneProx, and left invalid while no canvas item is found.
    AddressWrapper canvasItemAddress;
    QColor labelTextColor;
    // Stays behind when the row is copied or assigned.
    KeyClusterGraphicsLineProxy metaDataRow;
};

#endif
