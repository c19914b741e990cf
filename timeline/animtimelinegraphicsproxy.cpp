#include "timeline/animtimelinegraphicsproxy.h"

AnimTimelineGraphicsProxy::AnimTimelineGraphicsProxy(const AnimTimelineGraphicsProxy& other)
    : TimelineGraphicsProxy(other), canvasItemAddress(other.canvasItemAddress), labelTextColor(Qt::lightGray)
{
}
AnimTimelineGraphicsProxy& AnimTimelineGraphicsProxy::operator=(const AnimTimelineGraphicsProxy& other)
{
    TimelineGraphicsProxy::operator=(other);
    canvasItemAddress = other.canvasItemAddress;
    return *this;
}
AnimTimelineGraphicsProxy::~AnimTimelineGraphicsProxy() = default;
void AnimTimelineGraphicsProxy::selectAllFromSceneSelection() {}
int AnimTimelineGraphicsProxy::height(bool withChildren) { return TimelineGraphicsProxy::height(withChildren); }
QString AnimTimelineGraphicsProxy::label() { return QString(); }
void AnimTimelineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy*) {}
void AnimTimelineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy*, QPointF) {}
void AnimTimelineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy*, TweenInfo) {}
TweenInfo AnimTimelineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy*) { return TweenInfo(); }
void AnimTimelineGraphicsProxy::openSpecialDialog(TimelineKeyGraphicsProxy*) {}
void AnimTimelineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy*) {}
void AnimTimelineGraphicsProxy::performSpecialActionAtTime(int) {}
QVector<int> AnimTimelineGraphicsProxy::keyTimes() { return {}; }
QVector<TimelineGraphicsProxy*> AnimTimelineGraphicsProxy::childTimelines() { return {&metaDataRow}; }
QColor AnimTimelineGraphicsProxy::color() { return QColor(50, 50, 50); }
QColor AnimTimelineGraphicsProxy::textColor() { return Qt::lightGray; }
void AnimTimelineGraphicsProxy::setTo(Timeline*) {}
Timeline* AnimTimelineGraphicsProxy::timeline() { return nullptr; }
KelvaneCanvasScene* AnimTimelineGraphicsProxy::scene() { return nullptr; }
ObjectGraphicsProxy* AnimTimelineGraphicsProxy::sceneProx() { return nullptr; }
TimelineKey* AnimTimelineGraphicsProxy::timelineKeyFromProx(TimelineKeyGraphicsProxy*) { return nullptr; }
QVector<TimelineKey*> AnimTimelineGraphicsProxy::selectedKeys() { return {}; }
QVector<TimelineKey*> AnimTimelineGraphicsProxy::timeKeysToDelete(QVector<MainlineKey*>*) { return {}; }
QPair<AddressWrapper, ValueLineHolder> AnimTimelineGraphicsProxy::copiedHolder(int length)
{
    return metaDataRow.copyOfSelected(length);
}
bool AnimTimelineGraphicsProxy::hasCanvasItem() { return false; }
