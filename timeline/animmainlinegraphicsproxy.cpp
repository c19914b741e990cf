#include "timeline/animmainlinegraphicsproxy.h"

AnimMainlineGraphicsProxy::~AnimMainlineGraphicsProxy() = default;
int AnimMainlineGraphicsProxy::height(bool withChildren) { return TimelineGraphicsProxy::height(withChildren); }
QString AnimMainlineGraphicsProxy::label() { return QString(); }
void AnimMainlineGraphicsProxy::init() { TimelineGraphicsProxy::init(); }
void AnimMainlineGraphicsProxy::enactChangesCommand(bool) {}
void AnimMainlineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy*) {}
void AnimMainlineGraphicsProxy::deleteSelectedItemsCommand() {}
void AnimMainlineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy*, QPointF) {}
void AnimMainlineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy*, TweenInfo) {}
TweenInfo AnimMainlineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy*) { return TweenInfo(); }
void AnimMainlineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy*) {}
QVector<int> AnimMainlineGraphicsProxy::keyTimes() { return {}; }
QVector<TimelineGraphicsProxy*> AnimMainlineGraphicsProxy::childTimelines()
{
    QVector<TimelineGraphicsProxy*> rows;
    for (AnimTimelineGraphicsProxy& row : timelineRows)
        rows.append(&row);
    rows.append(&metaDataRow);
    return rows;
}
QColor AnimMainlineGraphicsProxy::color() { return QColor(35, 35, 35); }
void AnimMainlineGraphicsProxy::setTo(Animation* newAnimation) { animation = newAnimation; }
MainlineKey* AnimMainlineGraphicsProxy::mainlineKeyFromProx(TimelineKeyGraphicsProxy*) { return nullptr; }
MainlineKey* AnimMainlineGraphicsProxy::mainlineKeyFromTimelineKeyProx(TimelineKeyGraphicsProxy*) { return nullptr; }
KeyTimeChangeInstructionSet AnimMainlineGraphicsProxy::allChanges() { return KeyTimeChangeInstructionSet(); }
void AnimMainlineGraphicsProxy::copySelected() {}
AnimTimelineGraphicsProxy* AnimMainlineGraphicsProxy::timelineRow(int index)
{
    return index >= 0 && index < timelineRows.size() ? &timelineRows[index] : nullptr;
}
QVector<MainlineKey*> AnimMainlineGraphicsProxy::selectedMainlineKeys() { return {}; }
