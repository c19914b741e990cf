#ifndef ANIMMAINLINEGRAPHICSPROXY_H
#define ANIMMAINLINEGRAPHICSPROXY_H

#include "timeline/animtimelinegraphicsproxy.h"
#include "timeline/keyclustergraphicslineproxy.h"
#include "timeline/timelinegraphicsproxy.h"

class Animation;
class MainlineKey;

// The root row: the animation's mainline keys, one row per shown object
// timeline and the animation's meta-data row.
class AnimMainlineGraphicsProxy : public TimelineGraphicsProxy
{
public:
    AnimMainlineGraphicsProxy() = default;
    AnimMainlineGraphicsProxy(const AnimMainlineGraphicsProxy&) = delete;
    AnimMainlineGraphicsProxy& operator=(const AnimMainlineGraphicsProxy&) = delete;
    ~AnimMainlineGraphicsProxy() override;

    int height(bool withChildren) override;
    QString label() override;
    void init() override;
    void enactChangesCommand(bool passOn) override;
    void setCurveEditorToKey(TimelineKeyGraphicsProxy* item) override;
    void deleteSelectedItemsCommand() override;
    void showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos) override;
    void changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve) override;
    TweenInfo getTweenInfo(TimelineKeyGraphicsProxy* item) override;
    void openCustomTweenEditor(TimelineKeyGraphicsProxy* item) override;
    QVector<int> keyTimes() override;
    QVector<TimelineGraphicsProxy*> childTimelines() override;
    QColor color() override;

    void setTo(Animation* newAnimation);
    // setTo in slices: beginSetTo, then setNextRows until it answers false.
    void beginSetTo(Animation* newAnimation);
    // Sets up to count more rows; false once every row is set.
    bool setNextRows(int count);
    MainlineKey* mainlineKeyFromProx(TimelineKeyGraphicsProxy* item);
    // The root's own key item at the time of another row's key item.
    TimelineKeyGraphicsProxy* mainlineKeyFromTimelineKeyProx(TimelineKeyGraphicsProxy* item);
    KeyTimeChangeInstructionSet allChanges();
    void copySelected();

    Animation* shownAnimation()
    {
        refreshAnimation();
        return animation;
    }
    int timelineRowCount() const { return timelineRows.size(); }
    AnimTimelineGraphicsProxy* timelineRow(int index);
    KeyClusterGraphicsLineProxy* metaData() { return &metaDataRow; }

private:
    QVector<MainlineKey*> selectedMainlineKeys();
    void refreshAnimation();

    Animation* animation = nullptr;
    QVector<AnimTimelineGraphicsProxy> timelineRows;
    // The timelines a setTo in slices has still to give rows, from the next one on.
    QVector<Timeline*> pendingTimelines;
    int nextPending = 0;
    KeyClusterGraphicsLineProxy metaDataRow;
};

#endif
