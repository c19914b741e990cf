/*
 * Keeps the root row of the timeline in step with one animation: its mainline keys, a child row
 * for each timeline that passes the view's filters, and a meta-data row at the end. beginSetTo
 * picks the timelines and setNextRows fills their rows in slices, so a caller has to go on until
 * it answers false. An item's position in keys is the index of its mainline key. Key lookups,
 * copying, moving and deleting start with refreshAnimation, because the model may have changed
 * since the rows were set. Edits are pushed as undo commands whose order matters.
 */
#include "timeline/animmainlinegraphicsproxy.h"

#include <QGraphicsScene>
#include <QHash>
#include <QMenu>
#include <QTime>
#include <QUndoStack>

#include <climits>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/scenecopy.h"
#include "document/commands/keys/deletemainlinekeycommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/curveeditordialog.h"
#include "timeline/curvefloater.h"
#include "timeline/keycurvemenu.h"
#include "timeline/keyselectioncommand.h"
#include "timeline/refreshvariablescommand.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelineview.h"
#include "timeline/timelineviewtimelinerect.h"

namespace {

// The defaults let every kind through, and filtersOf returns them unchanged when the row has no
// view.
struct Filters
{
    bool sprites = true, bones = true, skins = true, boxes = true, points = true, sounds = true, events = true,
         subEntities = true, selectedOnly = false;
};

Filters filtersOf(TimelineView* view)
{
    Filters f;
    if (view) {
        f.sprites = view->showSprites;
        f.bones = view->showBones;
        f.skins = view->showSkins;
        f.boxes = view->showBoxes;
        f.points = view->showPoints;
        f.sounds = view->showSounds;
        f.events = view->showEvents;
        f.subEntities = view->showSubEntities;
        f.selectedOnly = view->showSelectedOnly;
    }
    return f;
}

// Deletion names keys by time and finds them again here. The first key at that time wins, and a
// null animation ends the loop before its key count is asked for.
MainlineKey* mainlineKeyAt(Animation* animation, int time)
{
    for (int i = 0; animation && i < animation->mainlineKeyCount(); ++i) {
        MainlineKey* key = animation->mainlineKey(i);
        if (key && key->currentTime() == time)
            return key;
    }
    return nullptr;
}

} // namespace

// The members go first (the meta-data row, then the object rows), then the base with the root's own items.
AnimMainlineGraphicsProxy::~AnimMainlineGraphicsProxy() = default;

int AnimMainlineGraphicsProxy::height(bool withChildren)
{
    return TimelineGraphicsProxy::height(withChildren);
}

QString AnimMainlineGraphicsProxy::label()
{
    return QString();
}

// The stored pointer is only compared here, not dereferenced, since it may name a deleted
// animation. Once cleared it stays null until the next beginSetTo.
void AnimMainlineGraphicsProxy::refreshAnimation()
{
    // Looked up again through the address: an undo or a clear may have deleted it,
    // and another animation found at its place is not the one the rows show.
    if (animation && address->animation() != animation)
        animation = nullptr;
}

void AnimMainlineGraphicsProxy::init()
{
    // With no animation setNextRows answers false at once, so a set-up in slices that is still
    // under way ends here.
    animation = nullptr;
    pendingTimelines.clear();
    nextPending = 0;
    // The rows below go with their items; the next setTo makes them again.
    timelineRows.clear();
    for (TimelineGraphicsProxy* line : metaDataRow.childTimelines())
        line->init();
    metaDataRow.init();
    TimelineGraphicsProxy::init();
}

QVector<int> AnimMainlineGraphicsProxy::keyTimes()
{
    refreshAnimation();
    QVector<int> times;
    for (int i = 0; animation && i < animation->mainlineKeyCount(); ++i)
        if (MainlineKey* key = animation->mainlineKey(i))
            times.append(key->currentTime());
    return times;
}

// The pointers lead into the storage of timelineRows, so they hold only until that list is
// resized, reserved or cleared. The meta-data row is there even when no timeline is shown.
QVector<TimelineGraphicsProxy*> AnimMainlineGraphicsProxy::childTimelines()
{
    QVector<TimelineGraphicsProxy*> rows;
    rows.reserve(timelineRows.size() + 1);
    for (AnimTimelineGraphicsProxy& row : timelineRows)
        rows.append(&row);
    rows.append(&metaDataRow);
    return rows;
}

QColor AnimMainlineGraphicsProxy::color()
{
    return QColor(35, 35, 35);
}

AnimTimelineGraphicsProxy* AnimMainlineGraphicsProxy::timelineRow(int index)
{
    return index >= 0 && index < timelineRows.size() ? &timelineRows[index] : nullptr;
}

void AnimMainlineGraphicsProxy::setTo(Animation* newAnimation)
{
    // INT_MAX asks for all rows in one slice, so the first call already answers false and the loop
    // needs no body.
    beginSetTo(newAnimation);
    while (setNextRows(INT_MAX)) {
    }
}

// A null animation empties the pending list but leaves the old rows standing; init is what clears
// those.
void AnimMainlineGraphicsProxy::beginSetTo(Animation* newAnimation)
{
    animation = newAnimation;
    pendingTimelines.clear();
    nextPending = 0;
    if (!animation)
        return;
    setAddress(animation->address());
    if (timelineRect)
        timelineRect->hide();
    const Filters f = filtersOf(rowView());
    // A copy: setting a row up may ask the animation for other rows.
    pendingTimelines = animation->filteredTimelines(
        f.sprites, f.bones, f.skins, f.boxes, f.points, f.sounds, f.events, f.subEntities, f.selectedOnly);
    // Surplus rows go now, missing ones are made by setNextRows, and the rest are reused. With 10
    // old rows and 6 timelines the last 4 are cut here; with 6 old rows and 10 timelines the 4 new
    // ones come with the slices.
    const int count = pendingTimelines.size();
    if (count < timelineRows.size())
        timelineRows.resize(count);
    // Room for them all at once: the rows are then made in place, never copied as the list grows.
    if (count > timelineRows.capacity())
        timelineRows.reserve(count);
}

// Sets at least one row a call while some are pending, even for a count of 0 or less, so a loop on
// the result comes to an end. The pending list holds plain pointers, so its timelines have to live
// until the last slice.
bool AnimMainlineGraphicsProxy::setNextRows(int count)
{
    if (!animation)
        return false;
    const int total = pendingTimelines.size();
    // Summed in 64 bits, as nextPending plus INT_MAX would overflow an int. With 25 timelines and
    // a count of 10, end is 10, 20 and then 25; the first two calls answer true and the third
    // false.
    const int end = int(qMin<qint64>(total, qint64(nextPending) + qMax(1, count)));
    if (end > timelineRows.size())
        timelineRows.resize(end);
    for (; nextPending < end; ++nextPending)
        timelineRows[nextPending].setTo(pendingTimelines.at(nextPending));
    if (nextPending < total)
        return true;
    // Reached only with the last slice, so the meta-data row is set after all object rows.
    pendingTimelines.clear();
    nextPending = 0;
    metaDataRow.setTo(animation);
    return false;
}

// Null when the item belongs to another row, or when the model now has fewer keys than the row has
// items.
MainlineKey* AnimMainlineGraphicsProxy::mainlineKeyFromProx(TimelineKeyGraphicsProxy* item)
{
    refreshAnimation();
    const int index = item ? keys.indexOf(item) : -1;
    if (!animation || index < 0 || index >= animation->mainlineKeyCount())
        return nullptr;
    return animation->mainlineKey(index);
}

// Turns away the root's own items and those whose line address is of the animation or timeline
// line kind. An item without an address still goes on to the match, where the first own item with
// the same originalTime wins.
TimelineKeyGraphicsProxy* AnimMainlineGraphicsProxy::mainlineKeyFromTimelineKeyProx(TimelineKeyGraphicsProxy* item)
{
    refreshAnimation();
    if (!animation || !item || keys.contains(item))
        return nullptr;
    const Address* address = item->lineAddress();
    if (address && (address->kind() == Address::AnimationLineKind || address->kind() == Address::TimelineLineKind))
        return nullptr;
    for (TimelineKeyGraphicsProxy* own : keys)
        if (own && own->originalTime() == item->originalTime())
            return own;
    return nullptr;
}

// With timelines A, B and C, and B filtered out, the set holds five lines in this order: root, A,
// an empty one, C, meta-data. Without an animation it holds the root's line alone.
KeyTimeChangeInstructionSet AnimMainlineGraphicsProxy::allChanges()
{
    refreshAnimation();
    KeyTimeChangeInstructionSet set;
    set.appendKeyChanges(changes());
    if (!animation)
        return set;
    // The applying side numbers the object lines by every timeline, unfiltered:
    // timelines without a row here get an empty line.
    // The first row of each timeline gives its changes.
    QHash<Timeline*, AnimTimelineGraphicsProxy*> rowOf;
    rowOf.reserve(timelineRows.size());
    for (AnimTimelineGraphicsProxy& row : timelineRows) {
        Timeline* shown = row.timeline();
        if (shown && !rowOf.contains(shown))
            rowOf.insert(shown, &row);
    }
    const QVector<Timeline*> every =
        animation->filteredTimelines(true, true, true, true, true, true, true, true, false);
    for (Timeline* timeline : every) {
        AnimTimelineGraphicsProxy* row = timeline ? rowOf.value(timeline) : nullptr;
        set.appendKeyChanges(row ? row->changes() : QVector<QPair<int, int> >());
    }
    set.appendKeyChanges(metaDataRow.changes());
    return set;
}

void AnimMainlineGraphicsProxy::enactChangesCommand(bool passOn)
{
    refreshAnimation();
    KelxData* document = animation ? animation->model() : nullptr;
    if (!document)
        return;
    // Undo runs a macro's commands backwards, so the pair of refresh commands around the edits
    // leaves one of them to run last in either direction.
    document->pushUndo(new RefreshVariablesCommand(false));
    // Asked for through the address again, in case the push above changed what is found there.
    if (Animation* shown = address->animation())
        shown->setLinesToMovedLinesCommand(allChanges());
    TimelineGraphicsProxy::enactChangesCommand(passOn);
    document->pushUndo(new RefreshVariablesCommand(true));
}

// An item that is not the root's own still reaches showBeside, with a null key.
void AnimMainlineGraphicsProxy::setCurveEditorToKey(TimelineKeyGraphicsProxy* item)
{
    CurveFloater::showBeside(mainlineKeyFromProx(item), item);
}

void AnimMainlineGraphicsProxy::showMenu(TimelineKeyGraphicsProxy* item, QPointF scenePos)
{
    MainlineKey* key = mainlineKeyFromProx(item);
    // The last argument marks sound keys in the object rows; a mainline key is not one.
    showKeyMenu(item, scenePos, key ? &key->tweenInfo() : nullptr, false);
}

void AnimMainlineGraphicsProxy::changeTweenInfoCommand(TimelineKeyGraphicsProxy* item, TweenInfo curve)
{
    if (MainlineKey* key = mainlineKeyFromProx(item))
        key->changeTweenInfoCommand(curve);
}

TweenInfo AnimMainlineGraphicsProxy::getTweenInfo(TimelineKeyGraphicsProxy* item)
{
    MainlineKey* key = mainlineKeyFromProx(item);
    return key ? key->tweenInfo() : TweenInfo();
}

void AnimMainlineGraphicsProxy::openCustomTweenEditor(TimelineKeyGraphicsProxy* item)
{
    MainlineKey* key = mainlineKeyFromProx(item);
    TimelineView* view = rowView();
    if (!key || !view)
        return;
    runCurveEditor(new CurveEditorDialog(view, key), view);
}

QVector<MainlineKey*> AnimMainlineGraphicsProxy::selectedMainlineKeys()
{
    QVector<MainlineKey*> selected;
    for (TimelineKeyGraphicsProxy* item : keys)
        if (item && item->isSelected())
            if (MainlineKey* key = mainlineKeyFromProx(item))
                selected.append(key);
    return selected;
}

// Goes through the shown rows only, so keys of filtered-out timelines are not copied. The holders
// come in row order, with the animation's own meta-data last.
void AnimMainlineGraphicsProxy::copySelected()
{
    refreshAnimation();
    if (!animation)
        return;
    KelxData* document = animation->model();
    if (!document)
        return;
    const int length = animation->length();
    QVector<TimelineKey*> timelineKeys;
    QVector<QPair<AddressWrapper, ValueLineHolder> > holders;
    for (AnimTimelineGraphicsProxy& row : timelineRows) {
        timelineKeys += row.selectedKeys();
        holders.append(row.copiedHolder(length));
    }
    holders.append(metaDataRow.copyOfSelected(length));
    SceneCopy::copyKeys(document, selectedMainlineKeys(), timelineKeys, holders);
}

// Works in stages: note what goes, delete mainline keys, delete timeline keys, remove emptied
// timelines, then restore the selection so the base class can delete the rest of what is marked.
void AnimMainlineGraphicsProxy::deleteSelectedItemsCommand()
{
    refreshAnimation();
    TimelineView* view = rowView();
    KelxData* document = animation ? animation->model() : nullptr;
    if (!animation || !document || !view || !view->scene())
        return;
    // Counts the selection of the whole scene, meta-data items included, and so can exceed the
    // object and mainline keys gathered below.
    const int selectedCount = view->scene()->selectedItems().size();
    if (selectedCount == 0)
        return;
    // Everything that goes is named by time before anything is deleted: a
    // deletion can free or move keys that a pointer would still name.
    QVector<int> mainlineTimes;
    // Gathered before the object rows are asked, because a mandatory key may go only together with
    // its mainline key.
    QVector<MainlineKey*> goingMainline = selectedMainlineKeys();
    for (MainlineKey* key : goingMainline)
        mainlineTimes.append(key->currentTime());
    QVector<QPair<AddressWrapper, int> > timelineKeyPlaces;
    // Two selected mandatory keys whose mainline keys stay give 2 of 2 and two empty lists, so
    // nothing happens. With a meta-data item selected as well it is 2 of 3, and the deletion goes
    // on.
    int objectKeysSelected = 0;
    for (AnimTimelineGraphicsProxy& row : timelineRows) {
        objectKeysSelected += row.selectedKeys().size();
        for (TimelineKey* key : row.timeKeysToDelete(&goingMainline))
            if (key && key->parentTimeline())
                timelineKeyPlaces.append(qMakePair(AddressWrapper(key->parentTimeline()->address()), key->time(true)));
    }
    // Only keys their mainline key needs are selected: nothing goes, and no step is made.
    if (goingMainline.isEmpty() && timelineKeyPlaces.isEmpty() && objectKeysSelected == selectedCount)
        return;

    const QString text = selectedCount == 1 ? QStringLiteral("key deleted")
                                            : QString::number(selectedCount) + QStringLiteral("keys deleted");
    UndoMacroGuard step(document->undoStack(), text);

    // Taken while the selected items still exist; the commands below change the rows' keys.
    const RowSelection before = overallSelection(false);
    KelvaneCanvasScene* canvas = EditorContext::mainScene;
    document->pushUndo(new RefreshTimelineCommand(document, false));
    if (canvas)
        document->pushUndo(new ObjectSelectionCommand(canvas, false, false, true));
    document->pushUndo(new KeySelectionCommand(view, before, false));

    for (int time : mainlineTimes)
        if (MainlineKey* key = mainlineKeyAt(animation, time))
            document->pushUndo(new DeleteMainlineKeyCommand(key));
    // Each place is resolved anew, since an earlier round may have removed its timeline or key;
    // such a place is skipped.
    for (const QPair<AddressWrapper, int>& place : timelineKeyPlaces) {
        Timeline* timeline = place.first->timeline();
        TimelineKey* key = timeline ? timeline->actualKeyFromTime(place.second, true, true) : nullptr;
        if (!key)
            continue;
        // This is the timeline's last key, so the references to the timeline go first; the emptied
        // timeline itself goes in the loop below.
        if (timeline->keyCount() == 1)
            animation->deleteTimelineRefsCommand(timeline);
        // The references' deletion can take keys with it.
        key = timeline->actualKeyFromTime(place.second, true, true);
        if (key)
            document->pushUndo(new DeleteTimelineKeyCommand(key));
    }
    // The index stands still after a deletion, because the next timeline moves into the freed
    // place: once 1 is deleted, the former 2 is at 1. Timelines that were empty beforehand go too.
    for (int i = 0; i < animation->timelineCount();) {
        Timeline* timeline = animation->timeline(i);
        if (timeline && timeline->keyCount() == 0)
            animation->deleteTimelineCommand(i);
        else
            ++i;
    }

    if (canvas)
        if (EntityInstance* instance = canvas->entityInstance(-1))
            instance->setCurrentAnimation(animation, KelvaneSettings::updateStamp());
    document->pushUndo(new KeySelectionCommand(view, before, true));
    // This tree's items carry the marks below, whichever tree the command restored.
    RowSelection selectedAgain = before;
    setSelection(&selectedAgain);
    if (canvas) {
        document->pushUndo(new ObjectSelectionCommand(canvas, true, false, true));
        canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, false);
    }
    markAllSelectedKeysForDeletion();
    TimelineGraphicsProxy::deleteSelectedItemsCommand();
    document->pushUndo(new RefreshTimelineCommand(document, true));
    document->pushUndo(new KeySelectionCommand(view, RowSelection(), true));
    // Closed before the end of the scope, so that the view's refresh stays outside the undo macro.
    step.close();
    view->refreshToEntityInstance(nullptr, false);
}
