#include "timeline/timelinerowaccess.h"

#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"

TimelineRowAccess::TimelineRowAccess(TimelineView* view) : view(view) {}

TimelineRowAccess::~TimelineRowAccess() = default;

void TimelineRowAccess::rebuild(Animation* animation)
{
    Q_UNUSED(animation);
}

int TimelineRowAccess::height(bool withChildren)
{
    Q_UNUSED(withChildren);
    return 20;
}

void TimelineRowAccess::updateKeyProxies() {}
void TimelineRowAccess::repaintRects() {}
void TimelineRowAccess::reinit() {}
void TimelineRowAccess::hideCurveFloater() {}

Timeline* TimelineRowAccess::timelineFromY(int y)
{
    Q_UNUSED(y);
    return nullptr;
}

bool TimelineRowAccess::hasRowAt(int y)
{
    Q_UNUSED(y);
    return false;
}

Address TimelineRowAccess::rowAddressAt(int y)
{
    Q_UNUSED(y);
    return Address();
}

QRectF TimelineRowAccess::textLabelRectAt(int y)
{
    Q_UNUSED(y);
    return QRectF();
}

QGraphicsItem* TimelineRowAccess::rectOfTimeline(Timeline* timeline)
{
    Q_UNUSED(timeline);
    return nullptr;
}

int TimelineRowAccess::rowHeightOfTimeline(Timeline* timeline)
{
    Q_UNUSED(timeline);
    return 20;
}

QString TimelineRowAccess::timelineName(Timeline* timeline)
{
    Object* object = timeline ? timeline->object() : nullptr;
    return object ? object->name() : QString();
}

TimelineRowAccess::Selection TimelineRowAccess::overallSelection(bool dragged)
{
    Q_UNUSED(dragged);
    return Selection();
}

void TimelineRowAccess::setSelection(Selection* selection)
{
    Q_UNUSED(selection);
}

void TimelineRowAccess::selectAllChildrenRecursive() {}
void TimelineRowAccess::enactChangesCommand() {}
void TimelineRowAccess::deleteSelectedItemsCommand() {}
void TimelineRowAccess::copySelected() {}

void TimelineRowAccess::showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos)
{
    Q_UNUSED(item);
    Q_UNUSED(scenePos);
}

void TimelineRowAccess::changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve)
{
    Q_UNUSED(item);
    Q_UNUSED(curve);
}

TweenInfo TimelineRowAccess::tweenInfo(TimelineKeyGraphicsProxy* item)
{
    Q_UNUSED(item);
    return TweenInfo();
}

void TimelineRowAccess::openSpecialDialog(TimelineKeyGraphicsProxy* item) { Q_UNUSED(item); }
void TimelineRowAccess::openCustomTweenEditor(TimelineKeyGraphicsProxy* item) { Q_UNUSED(item); }
void TimelineRowAccess::setCurveEditorToKey(TimelineKeyGraphicsProxy* item) { Q_UNUSED(item); }
void TimelineRowAccess::bindCurveFloater(TimelineKeyGraphicsProxy* item) { Q_UNUSED(item); }

bool TimelineRowAccess::curveFloaterBoundTo(TimelineKeyGraphicsProxy* item)
{
    Q_UNUSED(item);
    return false;
}

TimelineKeyGraphicsProxy* TimelineRowAccess::mainlineKeyItemFor(TimelineKeyGraphicsProxy* item)
{
    Q_UNUSED(item);
    return nullptr;
}

void TimelineRowAccess::showTimelineEditorAt(int y, int time)
{
    KelvaneSettings::showTimelineEditor(rowAddressAt(y), time);
}

void TimelineRowAccess::performSpecialActionAtTime(int y, int time)
{
    Q_UNUSED(y);
    Q_UNUSED(time);
}
