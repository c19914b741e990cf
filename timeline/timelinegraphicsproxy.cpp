/*
 * Lays out one row of the timeline tree and hands work down to the rows that childTimelines()
 * reports. A layout enters through updateKeys(), which fixes the row's place, makes missing items,
 * matches the key items to the key times or puts that off, then lays out the shown children or
 * hides the folded ones. Selection and moves are read from the key items, so a row whose items are
 * pending needs ensureKeyItems() before its keys can take part. Item pointers hold only as long as
 * the scenes they were made in, which the row watches through two guarded pointers.
 */
#include "timeline/timelinegraphicsproxy.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QSet>

#include "canvas/editorcontext.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "timeline/keycurvemenu.h"
#include "timeline/labelviewtimelinerect.h"
#include "timeline/timelinegfxproxcheckbox.h"
#include "timeline/timelineitemsteps.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinekeylayer.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelineview.h"
#include "timeline/timelineviewtimelinerect.h"

namespace {

// Takes the item out of its scene before deleting it and counts that as a step; an item in no
// scene is just deleted. The pointer comes by value, so a caller that keeps its own copy has to
// null it.
void removeAndDelete(QGraphicsItem* item)
{
    if (!item)
        return;
    if (QGraphicsScene* scene = item->scene()) {
        TimelineItemSteps::addItemTakenOut();
        scene->removeItem(item);
    }
    delete item;
}

// Null without a view or a label view, in which case initGraphicsItems() makes no items at all.
QGraphicsScene* labelSceneOf(TimelineView* view)
{
    return view && view->labelView ? view->labelView->scene() : nullptr;
}

} // namespace

TimelineGraphicsProxy::TimelineGraphicsProxy()
{
    // A virtual call from a constructor stops at this class, so an init() overridden in a subclass
    // does not run here.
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

// Treats the two scenes separately, since either may go first and take its items along. Items are
// deleted only where their scene is still alive; elsewhere the pointers are just dropped. A band
// that outlives its partner has its partner pointer nulled, so it is not left pointing at a
// deleted item.
void TimelineGraphicsProxy::deleteGraphicsItems()
{
    const bool labelItemsAlive = !labelItemsScene.isNull();
    const bool keyItemsAlive = !keyItemsScene.isNull();
    if (keyItemsAlive) {
        clearProxies();
    } else {
        keys.clear();
        // Its partner is gone with its scene.
        if (labelRect && labelItemsAlive)
            labelRect->partner = nullptr;
    }
    if (labelItemsAlive) {
        removeAndDelete(checkBox);
        removeAndDelete(labelText);
        // The bands are partners: deleting one unhooks the other.
        removeAndDelete(labelRect);
    } else if (timelineRect && keyItemsAlive) {
        timelineRect->partner = nullptr;
    }
    if (keyItemsAlive) {
        // The key items are children of this layer, and a graphics item deletes its children. They
        // have to be cleared first, as above, or the list would hold pointers to items already
        // deleted.
        removeAndDelete(keyLayer);
        removeAndDelete(timelineRect);
    }
    keyLayer = nullptr;
    keysPending = false;
    checkBox = nullptr;
    expandedUnshown = false;
    labelText = nullptr;
    labelRect = nullptr;
    timelineRect = nullptr;
}

void TimelineGraphicsProxy::setAddress(const Address& to)
{
    address = to;
    if (timelineRect)
        timelineRect->setAddress(address);
}

TimelineView* TimelineGraphicsProxy::rowView() const
{
    if (TimelineView* view = EditorContext::timelineView())
        return view;
    return shownIn.data();
}

// The menu item is set even without a curve; then no menu pops up. It is set before the menu is
// made, so it is in place by the time an entry can be chosen.
void TimelineGraphicsProxy::showKeyMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos, const TweenInfo* curve,
                                        bool soundEntries)
{
    TimelineView* view = rowView();
    if (!view)
        return;
    view->menuKeyItem = item;
    if (curve)
        popUpKeyMenu(makeKeyCurveMenu(view, *curve, soundEntries), view, scenePos);
}

void TimelineGraphicsProxy::selectAllFromSceneSelection()
{
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->selectAllFromSceneSelection();
}

// A row counts 20 by itself, and its children add theirs only while it is expanded. An expanded
// row with two folded children of this height gives 20 + 20 + 20 = 60 with children and 20
// without.
int TimelineGraphicsProxy::height(bool withChildren)
{
    int total = 20;
    if (withChildren && childrenExpanded()) {
        for (TimelineGraphicsProxy* child : childTimelines())
            if (child)
                total += child->height(true);
    }
    return total;
}

void TimelineGraphicsProxy::init()
{
    // Old items go with the pointers, so a document clear leaks nothing. New ones are made
    // when the row is first laid out: the rows inside a folded row never are.
    deleteGraphicsItems();
    top = 0;
    indent = 0;
}

// Searches depth first, this row before its children, and goes into folded rows too. A null
// timeline matches the first row whose address has none.
TimelineGraphicsProxy* TimelineGraphicsProxy::proxFromTimeline(Timeline* timeline)
{
    if (address->timeline() == timeline)
        return this;
    for (TimelineGraphicsProxy* child : childTimelines()) {
        if (!child)
            continue;
        if (TimelineGraphicsProxy* found = child->proxFromTimeline(timeline))
            return found;
    }
    return nullptr;
}

// The base row has nothing of its own to enact: it only hands the command down, and with passOn
// false it does nothing.
void TimelineGraphicsProxy::enactChangesCommand(bool passOn)
{
    if (!passOn)
        return;
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->enactChangesCommand(true);
}

KeyTimeChangeInstructionSet TimelineGraphicsProxy::childChanges()
{
    KeyTimeChangeInstructionSet set;
    // A null child still adds an empty entry, so entry i of the set belongs to child i.
    for (TimelineGraphicsProxy* child : childTimelines())
        set.appendKeyChanges(child ? child->changes() : QVector<QPair<int, int> >());
    return set;
}

void TimelineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy*) {}

void TimelineGraphicsProxy::deleteSelectedItemsCommand()
{
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->deleteSelectedItemsCommand();
}

void TimelineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy*, QPointF) {}
void TimelineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy*, TweenInfo) {}

TweenInfo TimelineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy*)
{
    return TweenInfo();
}

void TimelineGraphicsProxy::openSpecialDialog(TimelineKeyGraphicsProxy*) {}
void TimelineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy*) {}
void TimelineGraphicsProxy::performSpecialActionAtTime(int) {}

QColor TimelineGraphicsProxy::textColor()
{
    return Qt::lightGray;
}

bool TimelineGraphicsProxy::showCheckBox()
{
    return true;
}

// Copies the address and the place but no item pointers: a row deletes the items it holds, so two
// rows sharing them would delete them twice. The expanded state is not copied either.
void TimelineGraphicsProxy::setTo(const TimelineGraphicsProxy& other)
{
    address = other.address;
    if (timelineRect)
        timelineRect->setAddress(address);
    top = other.top;
    indent = other.indent;
}

// Needs both scenes and makes nothing if one is missing. Each item is made only where its pointer
// is null, so calling this at every layout adds just what is not there yet.
void TimelineGraphicsProxy::initGraphicsItems(TimelineView* view)
{
    if (!view)
        view = EditorContext::timelineView();
    QGraphicsScene* labelScene = labelSceneOf(view);
    if (!labelScene || !view->scene())
        return;
    labelItemsScene = labelScene;
    keyItemsScene = view->scene();
    if (!labelRect) {
        labelRect = new LabelViewTimelineRect(labelScene);
        labelRect->setBrush(QBrush(Qt::white));
    }
    if (!checkBox && showCheckBox()) {
        checkBox = new TimelineGfxProxCheckBox(this);
        // Restores the state given before the box existed. It is not announced, since this runs
        // during a layout and a refresh request would come in the middle of it.
        checkBox->setCheckState(expandedUnshown, false);
        labelScene->addItem(checkBox);
        checkBox->setPos(indent, top);
    }
    if (!labelText) {
        labelText = new QGraphicsSimpleTextItem();
        labelText->setBrush(QBrush(Qt::lightGray));
        labelScene->addItem(labelText);
    }
    if (!timelineRect) {
        timelineRect = new TimelineViewTimelineRect(view->scene());
        timelineRect->setPartner(labelRect);
        timelineRect->setAddress(address);
    }
}

TimelineKeyGraphicsProxy* TimelineGraphicsProxy::key(int index) const
{
    return index >= 0 && index < keys.size() ? keys.at(index) : nullptr;
}

QGraphicsItem* TimelineGraphicsProxy::rectAsItem() const
{
    return timelineRect;
}

QRectF TimelineGraphicsProxy::textLabelRect() const
{
    if (!labelText)
        return QRectF(0, 0, 0, 0);
    return labelText->mapRectToScene(labelText->boundingRect());
}

// The box holds the state once it exists; expandedUnshown counts only while there is no box. Ask
// here instead of reading either one.
bool TimelineGraphicsProxy::childrenExpanded() const
{
    return checkBox ? checkBox->checked() : expandedUnshown;
}

void TimelineGraphicsProxy::setChildrenExpanded(bool expanded, bool announce)
{
    if (checkBox) {
        checkBox->setCheckState(expanded, announce);
        return;
    }
    // A row not laid out yet keeps the state for the box it gets then.
    if (!showCheckBox() || expanded == expandedUnshown)
        return;
    expandedUnshown = expanded;
    if (!announce)
        return;
    if (KelxData* document = KelvaneSettings::mainKelx())
        document->emitRefreshTimelines();
}

// The strip includes its top and excludes its bottom: with top 40 and height 20, y 59 hits this
// row and y 60 falls to the next. Null means that no shown row lies there.
TimelineGraphicsProxy* TimelineGraphicsProxy::timelineFromY(int y)
{
    if (y >= top && y < top + height(false))
        return this;
    // Hidden rows keep their last place: only shown children are asked.
    if (!childrenExpanded())
        return nullptr;
    for (TimelineGraphicsProxy* child : childTimelines()) {
        if (!child)
            continue;
        if (TimelineGraphicsProxy* found = child->timelineFromY(y))
            return found;
    }
    return nullptr;
}

// With snapping on, a key is one snap step wide but never reaches past the next key. At zoom 2 and
// a snap size of 50 a step is 100 pixels, so a key at 100 followed by one at 130 gets min(100, 60)
// = 60. The view must not be null in that case.
int TimelineGraphicsProxy::keyWidth(const QVector<int>& times, int i, TimelineView* view)
{
    if (!KelvaneSettings::snappingEnabled)
        return 5;
    const double zoom = view->zoomFactor();
    const auto pixels = [zoom](int span) { return int(zoom * span); };
    const int snap = pixels(int(view->snapSize()));
    const int t = times.at(i);
    if (i + 1 < times.size())
        return qMin(snap, pixels(times.at(i + 1) - t));
    // The last key has the animation's end as its limit instead. A key exactly on the end would
    // get width 0, so it is given 10.
    if (Animation* animation = address->animation()) {
        const int length = animation->length();
        return t == length ? 10 : qMin(snap, pixels(length - t));
    }
    return snap;
}

void TimelineGraphicsProxy::updateKeys(QVector<int> times, TimelineView* view, int y, int x, int depth,
                                       bool children)
{
    // The place is stored before anything else, because making the items, asking whether key items
    // are wanted and placing the children all read it.
    top = y;
    indent = x;
    // Verdicts depend on the times of the row's keys, which this layout may change.
    moveVerdicts.clear();
    if (!view || !view->scene())
        return;
    shownIn = view;
    initGraphicsItems(view);
    // Also without a label view, where initGraphicsItems makes nothing.
    keyItemsScene = view->scene();
    if (checkBox && !showCheckBox()) {
        removeAndDelete(checkBox);
        checkBox = nullptr;
    }

    // Rows far from the shown area wait for their key items until they come near it.
    if (keys.isEmpty() && !times.isEmpty() && !view->keyItemsWanted(top)) {
        keysPending = true;
    } else {
        keysPending = false;
        layOutKeyItems(times, view);
    }

    if (checkBox) {
        checkBox->show();
        checkBox->setPos(indent, top);
        checkBox->setZValue(1000);
    }
    // Both bands reach down over the shown children. The z value grows by 10 with each level, so a
    // child's band is drawn over its parent's.
    const int fullHeight = height(true);
    if (labelRect) {
        labelRect->show();
        labelRect->setPos(indent, top);
        const int viewportWidth = view->labelView ? view->labelView->viewport()->width() : 0;
        labelRect->setRect(0, 0, viewportWidth - indent, fullHeight);
        labelRect->setZValue(depth * 10);
        labelRect->setBrush(QBrush(color()));
    }
    if (labelText) {
        labelText->show();
        const int offset = checkBox ? int(5 + checkBox->boundingRect().width()) : 5;
        labelText->setPos(indent + offset, top);
        labelText->setText(label());
        labelText->setZValue(1000);
        labelText->setBrush(QBrush(textColor()));
    }
    if (timelineRect) {
        // Hides the band of a row placed above 0, such as the root that updateKeyProxies() puts at
        // -20.
        timelineRect->setVisible(top >= 0);
        timelineRect->setPos(0, top);
        timelineRect->setRect(0, 0, view->sceneRect().width() - 10, fullHeight);
        timelineRect->setZValue(depth * 10);
        timelineRect->setBrush(QBrush(color()));
    }

    if (!children)
        return;
    if (childrenExpanded()) {
        // Children stack below this row's own strip, each starting where the shown rows of the one
        // before it end. With top 40 and plain folded children, they land at 60, 80 and 100.
        int childTop = top + height(false);
        for (TimelineGraphicsProxy* child : childTimelines()) {
            if (!child)
                continue;
            child->updateKeys(child->keyTimes(), view, childTop, indent + 8, depth + 1);
            childTop += child->height(true);
        }
    } else {
        hideChildren();
    }
}

// Reuses the items by index: surplus ones go from the end, missing ones are added, and then item i
// takes time i. A row that keeps its number of keys therefore makes and deletes none.
void TimelineGraphicsProxy::layOutKeyItems(const QVector<int>& times, TimelineView* view)
{
    // Items of timelines and of value lines (an animation's too) carry the row's address.
    const bool itemsCarryAddress = address->timeline() || address->kind() == Address::AnimationLineKind;
    // One copy of it for all the row's keys, made again when the row shows another line.
    if (itemsCarryAddress && (!keysAddress || !sameRow(**keysAddress, *address))) {
        keysAddress = std::make_shared<AddressWrapper>(*address);
        // Items past this count are removed just below, and new ones get the address when they are
        // made, so only those that stay need the new pointer.
        const int count = qMin(keys.size(), times.size());
        for (int i = 0; i < count; ++i)
            if (keys.at(i))
                keys.at(i)->rowAddress = keysAddress;
    }
    while (keys.size() > times.size())
        removeAndDelete(keys.takeLast());
    // A row that has never had keys gets no layer.
    if (times.isEmpty() && keys.isEmpty())
        return;
    if (!keyLayer) {
        keyLayer = new TimelineKeyLayer;
        view->scene()->addItem(keyLayer);
    }
    keyLayer->setRowTop(top);
    while (keys.size() < times.size()) {
        TimelineKeyGraphicsProxy* item = new TimelineKeyGraphicsProxy(view);
        if (itemsCarryAddress)
            item->rowAddress = keysAddress;
        item->setParentItem(keyLayer);
        keys.append(item);
    }
    for (int i = 0; i < times.size(); ++i) {
        TimelineKeyGraphicsProxy* item = keys.at(i);
        const int width = keyWidth(times, i, view);
        // The selection belongs to a key, not to the item that shows it. If times 100 and 200
        // become just 200 while the first item is selected, that item moves from 100 to 200 and
        // must not carry the selection to the other key.
        if (item->isSelected() && item->currentTime() != times.at(i))
            item->setSelected(false);
        item->setCurrentTime(times.at(i), top + 20, width, this);
    }
}

void TimelineGraphicsProxy::updateKeys(TimelineView* view, int y, int x, int depth)
{
    updateKeys(keyTimes(), view, y, x, depth);
}

void TimelineGraphicsProxy::updateKeyProxies(TimelineView* view)
{
    // Places the root row just out of sight: its strip of 20 ends at 0 and its children are
    // indented by -8 + 8 = 0, so the first visible row starts at (0, 0).
    updateKeys(view, -20, -8, 0);
}

void TimelineGraphicsProxy::ensureKeyItems()
{
    if (!keysPending)
        return;
    // Cleared before the view is checked, so if the view has gone the request is dropped and the
    // row waits for its next layout.
    keysPending = false;
    TimelineView* view = shownIn.data();
    if (!view || !view->scene())
        return;
    moveVerdicts.clear();
    layOutKeyItems(keyTimes(), view);
}

void TimelineGraphicsProxy::makeKeyItemsBetween(int from, int to)
{
    // Shown rows lie top to bottom in their order: the walk skips the subtrees above the
    // span and stops at the first row below it.
    if (top >= from && top <= to)
        ensureKeyItems();
    if (!childrenExpanded())
        return;
    for (TimelineGraphicsProxy* child : childTimelines()) {
        if (!child)
            continue;
        if (child->rowTop() > to)
            break;
        // The whole shown subtree is measured, not just the child's strip, since a child above the
        // span may have rows inside it. With from 100, a child at 40 is skipped if its subtree is
        // 40 high and entered if it is 80 high.
        if (child->rowTop() + child->height(true) < from)
            continue;
        child->makeKeyItemsBetween(from, to);
    }
}

// Changes colours only and leaves places and sizes alone. Folded children are left out, as
// updateKeys() sets their brushes when they are next shown.
void TimelineGraphicsProxy::repaintRects()
{
    const QColor fill = color();
    if (timelineRect)
        timelineRect->setBrush(QBrush(fill));
    if (labelRect)
        labelRect->setBrush(QBrush(fill));
    if (labelText)
        labelText->setBrush(QBrush(textColor()));
    if (childrenExpanded())
        for (TimelineGraphicsProxy* child : childTimelines())
            if (child)
                child->repaintRects();
}

// Each pointer leaves the list before its item is deleted, so the list does not hold a deleted
// item in between. The layer stays for the next layout to fill.
void TimelineGraphicsProxy::clearProxies()
{
    while (!keys.isEmpty())
        removeAndDelete(keys.takeLast());
}

void TimelineGraphicsProxy::forgetGraphicsItems()
{
    // The rows below with a stack of their own: a row's own items first, then its children's.
    QVector<TimelineGraphicsProxy*> pending{this};
    while (!pending.isEmpty()) {
        TimelineGraphicsProxy* row = pending.takeLast();
        row->keys.clear();
        row->keysAddress.reset();
        row->moveVerdicts.clear();
        row->checkBox = nullptr;
        row->expandedUnshown = false;
        row->labelText = nullptr;
        row->labelRect = nullptr;
        row->timelineRect = nullptr;
        row->keyLayer = nullptr;
        row->keysPending = false;
        // With the scene pointers cleared as well, a later deleteGraphicsItems() finds nothing
        // left to delete.
        row->labelItemsScene.clear();
        row->keyItemsScene.clear();
        for (TimelineGraphicsProxy* child : row->childTimelines())
            if (child)
                pending.append(child);
    }
}

void TimelineGraphicsProxy::hideChildren()
{
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->hideSelfAndChildren();
}

void TimelineGraphicsProxy::hideSelfAndChildren()
{
    if (checkBox)
        checkBox->hide();
    if (labelRect)
        labelRect->hide();
    if (labelText)
        labelText->hide();
    if (timelineRect)
        timelineRect->hide();
    // Key items are deleted, not just hidden, so folding a row drops the selection of the keys
    // below it. The pending flag goes too, or ensureKeyItems() would make visible keys for a
    // hidden row.
    clearProxies();
    keysPending = false;
    hideChildren();
}

// Pairs each key's original time with its positional one, unmoved keys included. A row whose key
// items are pending gives an empty list.
QVector<QPair<int, int> > TimelineGraphicsProxy::changes() const
{
    QVector<QPair<int, int> > pairs;
    for (TimelineKeyGraphicsProxy* item : keys)
        if (item)
            pairs.append(qMakePair(item->originalTime(), item->positionalTime()));
    return pairs;
}

QVector<int> TimelineGraphicsProxy::selectedTimes(bool positional) const
{
    QVector<int> times;
    for (TimelineKeyGraphicsProxy* item : keys)
        if (item && item->isSelected())
            times.append(positional ? item->positionalTime() : item->originalTime());
    return times;
}

// Lists this row before its children and adds no entry for a row without selected keys.
RowSelection TimelineGraphicsProxy::overallSelection(bool positional)
{
    RowSelection selection;
    const QVector<int> times = selectedTimes(positional);
    if (!times.isEmpty())
        selection.append(qMakePair(AddressWrapper(*address), times));
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            selection += child->overallSelection(positional);
    return selection;
}

bool TimelineGraphicsProxy::sameRow(const Address& a, const Address& b)
{
    return a == b && a.kind() == b.kind() && a.line() == b.line();
}

// Uses up the caller's list: an entry is removed once its row is found, so the rows after it
// search a shorter list. What remains at the end matched no row.
void TimelineGraphicsProxy::setSelection(RowSelection* selection)
{
    if (!selection)
        return;
    for (int i = 0; i < selection->size(); ++i) {
        if (sameRow(*(*selection)[i].first, *address)) {
            // Copied out first, because removing the entry would leave a reference to its times
            // dangling.
            const QVector<int> times = selection->at(i).second;
            selection->remove(i);
            for (int time : times)
                selectKeyAtTime(time, false, false);
            break;
        }
    }
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->setSelection(selection);
}

// Selects every key of the row with this original time. With spread alone the direct children
// follow; with spreadFurther as well, the selection runs down through all the expanded rows below.
void TimelineGraphicsProxy::selectKeyAtTime(int time, bool spread, bool spreadFurther)
{
    ensureKeyItems();
    for (TimelineKeyGraphicsProxy* item : keys) {
        if (!item || item->originalTime() != time)
            continue;
        // The flag is up just for this call, during which Qt reports the selection change to the
        // item, so the item can tell a selection made by its row from another.
        item->selectingFromRow = true;
        item->setSelected(true);
        item->selectingFromRow = false;
    }
    if (spread)
        selectChildrenAtTime(time, spreadFurther);
}

void TimelineGraphicsProxy::selectChildrenAtTime(int time, bool spreadFurther)
{
    if (!childrenExpanded())
        return;
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->selectKeyAtTime(time, spreadFurther, spreadFurther);
}

void TimelineGraphicsProxy::selectAllChildrenRecursive()
{
    // The selected times once, so each child key is looked at once.
    if (childrenExpanded()) {
        QSet<int> times;
        for (TimelineKeyGraphicsProxy* item : keys)
            if (item && item->isSelected())
                times.insert(item->originalTime());
        if (!times.isEmpty())
            for (TimelineGraphicsProxy* child : childTimelines())
                if (child) {
                    child->ensureKeyItems();
                    for (TimelineKeyGraphicsProxy* item : child->keys)
                        if (item && !item->isSelected() && times.contains(item->originalTime())) {
                            item->selectingFromRow = true;
                            item->setSelected(true);
                            item->selectingFromRow = false;
                        }
                }
    }
    // Goes down only after the children have been given this row's times, so each child passes on
    // its own keys together with the ones just selected.
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->selectAllChildrenRecursive();
}

bool TimelineGraphicsProxy::keysMayMove(TimelineKeyGraphicsProxy* item, int offset, int length)
{
    // With a selected item the moving keys are the selected ones, whichever of them asks, so the
    // verdict can be kept by offset. An unselected item joins the moving keys for this call only,
    // and its verdict must not be reused.
    const bool cached = item && item->isSelected();
    if (cached) {
        const auto known = moveVerdicts.constFind(offset);
        if (known != moveVerdicts.constEnd())
            return known.value();
    }
    QSet<int> staying;
    QVector<int> moving;
    for (TimelineKeyGraphicsProxy* key : keys) {
        if (!key)
            continue;
        if (key == item || key->isSelected())
            moving.append(key->originalTime());
        else
            staying.insert(key->originalTime());
    }
    bool allowed = true;
    QSet<int> landed;
    for (int time : moving) {
        // Clamping can bring two keys together: with keys at 0 and 100 both moving by -150, each
        // lands on 0 and the move is refused. A single key moving from 100 to 300 is refused if a
        // key stays at 300. The inner qMax keeps the bounds in order for a negative length.
        const int target = qBound(0, time + offset, qMax(0, length));
        if (staying.contains(target) || landed.contains(target)) {
            allowed = false;
            break;
        }
        landed.insert(target);
    }
    if (cached)
        moveVerdicts.insert(offset, allowed);
    return allowed;
}

// The mark is a positional time of -1, set on the key items only; nothing in the document is
// changed here.
void TimelineGraphicsProxy::markAllSelectedKeysForDeletion()
{
    for (TimelineKeyGraphicsProxy* item : keys)
        if (item && item->isSelected())
            item->setPositionalTime(-1);
    for (TimelineGraphicsProxy* child : childTimelines())
        if (child)
            child->markAllSelectedKeysForDeletion();
}
