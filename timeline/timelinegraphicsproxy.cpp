#include "timeline/timelinegraphicsproxy.h"

TimelineGraphicsProxy::TimelineGraphicsProxy()
{
    init();
}

TimelineGraphicsProxy::TimelineGraphicsProxy(const TimelineGraphicsProxy& other)
{
    init();
    setTo(other);
}

TimelineGraphicsProxy& TimelineGraphicsProxy::operator=(const TimelineGraphicsProxy& other)
{
    if (this != &other)
        setTo(other);
    return *this;
}

TimelineGraphicsProxy::~TimelineGraphicsProxy()
{
    deleteGraphicsItems();
}

void TimelineGraphicsProxy::selectAllFromSceneSelection() {}
int TimelineGraphicsProxy::height(bool) { return 20; }
void TimelineGraphicsProxy::init()
{
    top = 0;
    indent = 0;
}
TimelineGraphicsProxy* TimelineGraphicsProxy::proxFromTimeline(Timeline*) { return nullptr; }
void TimelineGraphicsProxy::enactChangesCommand(bool) {}
KeyTimeChangeInstructionSet TimelineGraphicsProxy::childChanges() { return KeyTimeChangeInstructionSet(); }
void TimelineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy*) {}
void TimelineGraphicsProxy::deleteSelectedItemsCommand() {}
void TimelineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy*, QPointF) {}
void TimelineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy*, TweenInfo) {}
TweenInfo TimelineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy*) { return TweenInfo(); }
void TimelineGraphicsProxy::openSpecialDialog(TimelineKeyGraphicsProxy*) {}
void TimelineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy*) {}
void TimelineGraphicsProxy::performSpecialActionAtTime(int) {}
QColor TimelineGraphicsProxy::textColor() { return Qt::lightGray; }
bool TimelineGraphicsProxy::showCheckBox() { return true; }
void TimelineGraphicsProxy::setTo(const TimelineGraphicsProxy& other)
{
    address = other.address;
    top = other.top;
    indent = other.indent;
}
void TimelineGraphicsProxy::initGraphicsItems() {}
TimelineKeyGraphicsProxy* TimelineGraphicsProxy::key(int index) const { return keys.value(index, nullptr); }
QGraphicsItem* TimelineGraphicsProxy::rectAsItem() const { return nullptr; }
QRectF TimelineGraphicsProxy::textLabelRect() const { return QRectF(); }
bool TimelineGraphicsProxy::childrenExpanded() const { return false; }
void TimelineGraphicsProxy::setChildrenExpanded(bool) {}
TimelineGraphicsProxy* TimelineGraphicsProxy::timelineFromY(int) { return nullptr; }
void TimelineGraphicsProxy::updateKeys(QVector<int>, TimelineView*, int y, int x, int)
{
    top = y;
    indent = x;
}
void TimelineGraphicsProxy::updateKeys(TimelineView* view, int y, int x, int depth)
{
    updateKeys(keyTimes(), view, y, x, depth);
}
void TimelineGraphicsProxy::updateKeyProxies(TimelineView* view) { updateKeys(view, -20, -8, 0); }
void TimelineGraphicsProxy::repaintRects() {}
void TimelineGraphicsProxy::clearProxies() {}
void TimelineGraphicsProxy::hideChildren() {}
void TimelineGraphicsProxy::hideSelfAndChildren() {}
QVector<QPair<int, int> > TimelineGraphicsProxy::changes() const { return {}; }
QVector<int> TimelineGraphicsProxy::selectedTimes(bool) const { return {}; }
RowSelection TimelineGraphicsProxy::overallSelection(bool) { return {}; }
void TimelineGraphicsProxy::setSelection(RowSelection*) {}
void TimelineGraphicsProxy::selectKeyAtTime(int, bool, bool) {}
void TimelineGraphicsProxy::selectChildrenAtTime(int, bool) {}
void TimelineGraphicsProxy::selectAllChildrenRecursive() {}
void TimelineGraphicsProxy::markAllSelectedKeysForDeletion() {}
int TimelineGraphicsProxy::keyWidth(const QVector<int>&, int, TimelineView*) { return 5; }
void TimelineGraphicsProxy::deleteGraphicsItems() {}
