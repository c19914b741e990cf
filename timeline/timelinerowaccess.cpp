/*
 * Carries requests from the view and its key items to the rows, which all hang from view->rootRow.
 * A row is found by a y position, by its Timeline, or through the item's own row pointer. Where no
 * row is found, look-ups answer with null, an empty value or a default, and most actions do
 * nothing. Nothing but the view pointer is kept here, and it is used without a null check, so the
 * view must exist for as long as this object is used.
 */
#include "timeline/timelinerowaccess.h"

#include <climits>

#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "timeline/curvefloater.h"
#include "timeline/timelinegraphicsproxy.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"

TimelineRowAccess::TimelineRowAccess(TimelineView* view) : view(view) {}

TimelineRowAccess::~TimelineRowAccess() = default;

// Builds the rows in one go through the same two calls that a stepped rebuild uses; INT_MAX sets
// no practical limit on the rows per step.
void TimelineRowAccess::rebuild(Animation* animation)
{
    beginRebuild(animation);
    while (rebuildStep(INT_MAX)) {
    }
}

void TimelineRowAccess::beginRebuild(Animation* animation)
{
    // The root is always open: nobody needs telling, and a refresh told would build the rows twice.
    view->rootRow.setChildrenExpanded(true, false);
    // This only starts the change of animation; the rows follow from calls to rebuildStep(), to be
    // repeated until it returns false.
    view->rootRow.beginSetTo(animation);
}

bool TimelineRowAccess::rebuildStep(int rows)
{
    return view->rootRow.setNextRows(rows);
}

int TimelineRowAccess::height(bool withChildren)
{
    return view->rootRow.height(withChildren);
}

void TimelineRowAccess::updateKeyProxies()
{
    view->rootRow.updateKeyProxies(view);
}

void TimelineRowAccess::repaintRects()
{
    view->rootRow.repaintRects();
}

void TimelineRowAccess::reinit()
{
    view->dropSteppedRefresh();
    view->dropRowItems();
    view->rootRow.init();
}

void TimelineRowAccess::hideCurveFloater()
{
    if (view->curveFloater)
        view->curveFloater->setKey();
}

Timeline* TimelineRowAccess::timelineFromY(int y)
{
    TimelineGraphicsProxy* row = view->rootRow.timelineFromY(y);
    return row && !row->address.isEmpty() ? row->address->timeline() : nullptr;
}

Timeline* TimelineRowAccess::timelineOfShownRow(int index)
{
    // The rows as they are shown, top to bottom: the root, then each shown row below its parent.
    QVector<TimelineGraphicsProxy*> pending{&view->rootRow};
    int position = 0;
    while (!pending.isEmpty()) {
        TimelineGraphicsProxy* row = pending.takeFirst();
        if (position++ == index)
            return row->address.isEmpty() ? nullptr : row->address->timeline();
        // Putting the children ahead of what is pending gives the order on screen. With an open
        // row A holding A1, and B after it, the root is 0, A is 1, A1 is 2 and B is 3. Closed rows
        // add none of their children, and an index beyond the last shown row runs the list empty.
        if (row->childrenExpanded())
            pending = row->childTimelines() + pending;
    }
    return nullptr;
}

bool TimelineRowAccess::hasRowAt(int y)
{
    return view->rootRow.timelineFromY(y) != nullptr;
}

// Returns a copy. An empty Address can mean no row at y or a row without an address; hasRowAt()
// tells the two apart.
Address TimelineRowAccess::rowAddressAt(int y)
{
    TimelineGraphicsProxy* row = view->rootRow.timelineFromY(y);
    return row && !row->address.isEmpty() ? *row->address : Address();
}

QRectF TimelineRowAccess::textLabelRectAt(int y)
{
    TimelineGraphicsProxy* row = view->rootRow.timelineFromY(y);
    return row ? row->textLabelRect() : QRectF();
}

QGraphicsItem* TimelineRowAccess::rectOfTimeline(Timeline* timeline)
{
    TimelineGraphicsProxy* row = view->rootRow.proxFromTimeline(timeline);
    return row ? row->rectAsItem() : nullptr;
}

int TimelineRowAccess::rowHeightOfTimeline(Timeline* timeline)
{
    TimelineGraphicsProxy* row = view->rootRow.proxFromTimeline(timeline);
    // A timeline without a row counts as 20 high, the same height a key item's paint() takes for a
    // sound without a row.
    return row ? row->height(false) : 20;
}

QString TimelineRowAccess::timelineName(Timeline* timeline)
{
    Object* object = timeline ? timeline->object() : nullptr;
    return object ? object->name() : QString();
}

TimelineRowAccess::Selection TimelineRowAccess::overallSelection(bool dragged)
{
    return view->rootRow.overallSelection(dragged);
}

void TimelineRowAccess::setSelection(Selection* selection)
{
    view->rootRow.setSelection(selection);
}

void TimelineRowAccess::selectAllChildrenRecursive()
{
    view->rootRow.selectAllChildrenRecursive();
}

void TimelineRowAccess::enactChangesCommand()
{
    view->rootRow.enactChangesCommand(true);
}

void TimelineRowAccess::deleteSelectedItemsCommand()
{
    view->rootRow.deleteSelectedItemsCommand();
}

void TimelineRowAccess::copySelected()
{
    view->rootRow.copySelected();
}

void TimelineRowAccess::showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos)
{
    // The row is the one under the click, found from the scene position and not from the item's
    // row pointer.
    if (TimelineGraphicsProxy* row = view->rootRow.timelineFromY(int(scenePos.y())))
        row->showMenu(item, scenePos);
}

void TimelineRowAccess::changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve)
{
    // A key's box lies above the item's y, so 10 less falls inside its own row: an item at y 60 is
    // looked up at 50. The y itself could belong to the row below.
    if (TimelineGraphicsProxy* row = view->rootRow.timelineFromY(int(item->y() - 10)))
        row->changeTweenInfoCommand(item, curve);
}

TweenInfo TimelineRowAccess::tweenInfo(TimelineKeyGraphicsProxy* item)
{
    // An item not yet placed in a row gets a default TweenInfo.
    return item->row ? item->row->getTweenInfo(item) : TweenInfo();
}

void TimelineRowAccess::openSpecialDialog(TimelineKeyGraphicsProxy* item)
{
    if (item->row)
        item->row->openSpecialDialog(item);
}

void TimelineRowAccess::openCustomTweenEditor(TimelineKeyGraphicsProxy* item)
{
    if (item->row)
        item->row->openCustomTweenEditor(item);
}

void TimelineRowAccess::setCurveEditorToKey(TimelineKeyGraphicsProxy* item)
{
    if (item->row)
        item->row->setCurveEditorToKey(item);
}

// Only notes the item as the floater's owner. The key's hover handler later asks
// curveFloaterBoundTo() and, if it matches, loads the key through setCurveEditorToKey().
void TimelineRowAccess::bindCurveFloater(TimelineKeyGraphicsProxy* item)
{
    if (view->curveFloater)
        view->curveFloater->ownerItem = item;
}

bool TimelineRowAccess::curveFloaterBoundTo(TimelineKeyGraphicsProxy* item)
{
    return view->curveFloater && view->curveFloater->ownerItem == item;
}

TimelineKeyGraphicsProxy* TimelineRowAccess::mainlineKeyItemFor(TimelineKeyGraphicsProxy* item)
{
    return view->rootRow.mainlineKeyFromTimelineKeyProx(item);
}

void TimelineRowAccess::showTimelineEditorAt(int y, int time)
{
    // The call is made even when y hits no row; the editor is then given an empty Address.
    KelvaneSettings::showTimelineEditor(rowAddressAt(y), time);
}

void TimelineRowAccess::performSpecialActionAtTime(int y, int time)
{
    if (TimelineGraphicsProxy* row = view->rootRow.timelineFromY(y))
        row->performSpecialActionAtTime(time);
}
