// KelvaneCanvasScene: cloning, deleting, hiding and locking the selected objects, and the bone handle.
#include <QGraphicsPixmapItem>
#include <QMap>
#include <QTime>
#include <QUndoStack>

#include <cmath>
#include <optional>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/topz.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/undostepjob.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/refs/deleterefcommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/copy.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/editorfeedback.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

// Keeps only items whose type() is ObjectGraphicsProxy::Type, in the order given, and drops null
// entries. proxyOf casts without a check, so a list from selectedItems() has to pass through here
// before its entries go to proxyOf.
QList<QGraphicsItem*> objectItems(const QList<QGraphicsItem*>& items)
{
    QList<QGraphicsItem*> kept;
    for (QGraphicsItem* item : items) {
        if (item && item->type() == ObjectGraphicsProxy::Type)
            kept.append(item);
    }
    return kept;
}

ObjectGraphicsProxy* proxyOf(QGraphicsItem* item)
{
    return static_cast<ObjectGraphicsProxy*>(item);
}

void emptyBoneChildren(ObjectRef* ref)
{
    while (ref->boneChildCount() > 0) {
        const ObjectRef::ChildId child = ref->boneChildren().first();
        ref->removeBoneChild(child.first, child.second);
    }
}

}

// Cloning

QList<QGraphicsItem*> KelvaneCanvasScene::cloneSelected()
{
    // Cloning runs in three stages: each source gets a new object, timeline and key; then
    // references are attached, bones before drawn objects; last the clones are selected. The list
    // returned holds the source items, not the clones, also when the work stops early.
    TransformControlItemGroup* box = transformBox();
    const int primaryId = box && box->primaryChild() ? box->primaryChild()->objectId : -1;
    QList<QGraphicsItem*> items = objectItems(selectedItems());
    EntityInstance* current = entityInstance(-1);
    Animation* shown = current ? current->animation() : nullptr;
    QUndoStack* stack = undoStack();
    // No undo step is open yet, so a plain return is enough. An early return after
    // startUndoWithSelection has to call closeUndoStep first, or the step would stay open.
    if (items.isEmpty() || !current || !shown || !stack)
        return items;
    // Undo gives back the selection held before the clone.
    savedSelection.setToSelection(this);
    startUndoWithSelection(QStringLiteral("item(s) cloned"), false, false);
    const int time = current->currentTime(false);
    if (!shown->createUndoAndReturnMainlineKeyAtTime(time)) {
        closeUndoStep();
        return items;
    }
    // The order set here carries over into sources. attach gives up on a child whose parent has no
    // reference in the key, so a cloned parent must come before its cloned children.
    sortItemsAsFlattenedHeirarchy(items);

    QMap<int, int> idMap;
    QVector<Timeline*> timelines;
    QVector<bool> dragFlags;
    QVector<ObjectGraphicsProxy*> sources;
    Object* primaryClone = nullptr;
    for (QGraphicsItem* entry : items) {
        ObjectGraphicsProxy* item = proxyOf(entry);
        ObjectRef* ref = item->ref(false);
        Object* source = item->object();
        Entity* owner = source ? source->parentEntity() : nullptr;
        if (!ref || !source || !owner) {
            closeUndoStep();
            return items;
        }
        // push() runs the command at once, which is why the new object can be read back from the
        // owner right after it. The local copy lasts only for this turn of the loop, so the code
        // goes on with made.
        Object copy(*source);
        copy.setName(owner->uniqueObjectName(source->name()));
        stack->push(new AppendObjectCommand(&copy, owner, false));
        Object* made = owner->object(-1);
        if (!made) {
            closeUndoStep();
            return items;
        }
        idMap.insert(source->id(), made->id());
        if (source->id() == primaryId)
            primaryClone = made;
        stack->push(new AppendObjectAsTimelineCommand(shown, made, this));
        Timeline* line = shown->timelineFromObjectId(made->id());
        if (line) {
            TimelineKey key = item->currentKey();
            stack->push(new AppendTimelineKeyCommand(key, line, false));
        }
        // Appended even when line is null: timelines, dragFlags and sources are read by the same
        // index later, and attach skips an entry without a timeline.
        timelines.append(line);
        dragFlags.append(item->angleDragging);
        sources.append(item);
    }

    // References: the key is found again by time, the commands above may have replaced it.
    auto attach = [&](int index, int refType) {
        MainlineKey* key = shown->mainlineKeyFromTime(time, true);
        ObjectGraphicsProxy* item = sources.at(index);
        ObjectRef* ref = item->ref(false);
        Timeline* line = timelines.at(index);
        if (!key || !ref || !line)
            return;
        // The clone belongs to this lambda until it is handed to AppendRefCommand; the path that
        // pushes no command deletes it.
        ObjectRef* clone = ref->clone();
        clone->setObjectId(line->objectId());
        // Children listed in a bone's copy would be those of the source. The list is emptied, and
        // each cloned child is linked on its own through ChangeParentingCommand.
        if (refType == 0)
            emptyBoneChildren(clone);
        const int parentId = ref->parentId();
        clone->setParentIdValue(-1);
        if (parentId < 0) {
            stack->push(new AppendRefCommand(*key, this, clone, refType));
            return;
        }
        // If object 5 was cloned as 12, the clone of a child of 5 hangs on 12. If 5 was not
        // selected, the map has no entry and the clone stays on 5, next to its source.
        const int wanted = idMap.contains(parentId) ? idMap.value(parentId) : parentId;
        ObjectRef* parentRef = key->refFromId(wanted, -1);
        if (!parentRef) {
            delete clone;
            return;
        }
        stack->push(new AppendRefCommand(*key, this, clone, refType));
        // parentRef was looked up before the push and may be stale, so both ends are found again,
        // the clone by its new object id and the source's segment index.
        key = shown->mainlineKeyFromTime(time, true);
        ObjectRef* added = key ? key->refFromId(line->objectId(), ref->segmentIndex()) : nullptr;
        parentRef = key ? key->refFromId(wanted, -1) : nullptr;
        if (added && parentRef)
            stack->push(new ChangeParentingCommand(*key, this, added, parentRef, EntityInstance::identityInfo(),
                                                   EntityInstance::identityInfo(), false));
    };
    // Bones go first so that a drawn object hanging on a cloned bone finds the bone's reference
    // already in the key.
    for (int i = 0; i < sources.size(); ++i) {
        ObjectRef* ref = sources.at(i)->ref(false);
        if (ref && ref->isBone())
            attach(i, 0);
    }
    // Drawn objects go on top of everything, keeping their relative z order.
    QVector<int> drawn;
    for (int i = 0; i < sources.size(); ++i) {
        ObjectRef* ref = sources.at(i)->ref(false);
        if (ref && !ref->isBone() && (ref->isSprite() || ref->isBox() || ref->isPoint()))
            drawn.append(i);
    }
    // Each round attaches the clone of the source with the lowest row, so rows 7, 2 and 4 are
    // handled as 2, 4, 7. A source without a z reference counts as TopZ and waits for the lower
    // ones; when no row is below TopZ, best stays 0 and the first entry is taken, so each round
    // shortens the list.
    while (!drawn.isEmpty()) {
        MainlineKey* key = shown->mainlineKeyFromTime(time, true);
        int best = 0;
        int bestRow = TopZ;
        for (int n = 0; n < drawn.size(); ++n) {
            ObjectRef* ref = sources.at(drawn.at(n))->ref(false);
            ZRef* z = key && ref ? key->zRefFromId(ref->objectId()) : nullptr;
            const int row = z ? key->zOrderFromRef(z) : TopZ;
            if (row < bestRow) {
                bestRow = row;
                best = n;
            }
        }
        attach(drawn.takeAt(best), 1);
    }

    clearSelection();
    stack->push(new ObjectSelectionCommand(this, true, true, false));
    for (int i = 0; i < timelines.size(); ++i) {
        ObjectGraphicsProxy* clone = timelineProxy(timelines.at(i), current);
        if (!clone)
            continue;
        clone->setSelected(true);
        clone->angleDragging = dragFlags.at(i);
        if (clone->isBone() && dragFlags.at(i))
            sources.at(i)->forwardProxy = clone;
    }
    // Null when the former primary object was not among the cloned items, which leaves the box
    // without a primary child.
    if (box)
        box->setPrimaryChild(primaryClone ? objectIdProxy(primaryClone->id(), nullptr) : nullptr);
    endUndoWithSelection(false, false, true);
    return items;
}

// Deleting

void KelvaneCanvasScene::deleteSelectedItems(MainlineKey* key)
{
    // With a key, the deletion runs to its end in this call, inside the undo step the caller has
    // open; the all-frames job uses it this way. Without one, a job is set up, and the objects may
    // still be there when this method returns.
    QUndoStack* stack = undoStack();
    if (!stack)
        return;
    if (key) {
        // The caller's step holds this one.
        hoveredProxy = nullptr;
        refresh(false, false, false, false);
        const DeletionPlan plan = planDeletion(key);
        if (!plan.planned)
            return;
        for (int id : plan.ids)
            deleteObjectAtTime(id, plan.time, false);
        concludeDeletion();
        return;
    }
    // Alone, the deletion is a job of the window's loop, an object a slice, and one undo step.
    auto plan = std::make_shared<DeletionPlan>();
    // plan and next are shared because the job's functions can run after this method has returned,
    // and the plan is filled in only after the job is built. A plain copy taken now would stay
    // empty.
    auto next = std::make_shared<int>(0);
    QPointer<KelvaneCanvasScene> scene(this);
    auto* job = new UndoStepJob(
        stack, QStringLiteral("object(s) deleted"),
        [scene, plan, next]() {
            // The result is true while ids are left. With three ids the calls return true, true
            // and false; an empty plan returns false at once.
            if (!scene || *next >= plan->ids.size())
                return false;
            scene->deleteObjectAtTime(plan->ids.at((*next)++), plan->time, true);
            scene->jobProgress(*next, plan->ids.size());
            return *next < plan->ids.size();
        },
        [scene, plan]() {
            if (scene && plan->planned)
                scene->concludeDeletion();
        },
        [scene]() {
            if (scene)
                scene->closeDeletionStep();
        },
        {}, this);
    // These two commands go in before the deletion, and closeDeletionStep pushes the same pair in
    // reverse order with the opposite leading flag. The deletion commands have to lie between the
    // two pairs.
    stack->push(new RefreshTimelineCommand(model(), false));
    stack->push(new ObjectSelectionCommand(this, false, false, true));
    Animation* shown = animation();
    EntityInstance* current = entityInstance(-1);
    hoveredProxy = nullptr;
    refresh(false, false, false, false);
    if (shown && current) {
        if (MainlineKey* frame = shown->createUndoAndReturnMainlineKeyAtTime(current->currentTime(false))) {
            savedSelection.setToSelection(this);
            *plan = planDeletion(frame);
        }
    }
    // Started even when no plan could be made: the ids are empty then, and the first slice returns
    // false.
    startDeletionJob(job);
}

// Turns the selection into object ids and the key into a time, as both can be looked up again
// after a command. planned is false when the animation, instance or key is missing; an empty
// selection still gives a plan with no ids, so concludeDeletion runs for it.
KelvaneCanvasScene::DeletionPlan KelvaneCanvasScene::planDeletion(MainlineKey* key)
{
    DeletionPlan plan;
    if (!animation() || !entityInstance(-1) || !key)
        return plan;
    plan.planned = true;
    plan.time = key->currentTime();
    key->updateCurrentInfo(true);
    QList<QGraphicsItem*> items = objectItems(selectedItems());
    sortItemsAsFlattenedHeirarchy(items);
    // Items are named by object id: the commands below may rebuild the instance.
    for (QGraphicsItem* entry : items)
        plan.ids.append(proxyOf(entry)->objectId);
    return plan;
}

// Takes the object's reference off its parent and the bone children off it, then deletes the
// reference and the timeline key. standAlone adds the undo keys for mandatory references here; the
// all-frames route passes false and makes them once at its end. An id with no canvas item, or a
// time with no mainline key, changes nothing.
void KelvaneCanvasScene::deleteObjectAtTime(int id, int time, bool standAlone)
{
    QUndoStack* stack = undoStack();
    Animation* shown = animation();
    EntityInstance* current = entityInstance(-1);
    if (!stack || !shown || !current)
        return;
    ObjectGraphicsProxy* item = objectIdProxy(id, current);
    MainlineKey* frame = shown->mainlineKeyFromTime(time, true);
    if (!item || !frame)
        return;
    item->setVisible(false);
    ObjectRef* ref = item->ref(false);
    ObjectGraphicsProxy* parentItem = item->parentProxy(nullptr, true);
    if (ref) {
        // Kept by value: pushing a command can replace both key and reference, so they are found
        // again by time, id and segment after each stage.
        const int objectId = ref->objectId();
        const int segment = ref->segmentIndex();
        item->createUndosForSelfAndDescendants();
        if (standAlone)
            createUndoKeysForMandatoryRefs(nullptr, nullptr, ref, true, frame, false);
        frame = shown->mainlineKeyFromTime(time, true);
        ref = frame ? frame->refFromId(objectId, segment) : nullptr;
        if (ref && parentItem)
            stack->push(new ChangeParentingCommand(*frame, this, ref, parentItem->currentInfo, true));
        // Detaching a child shortens the list, so the next child moves to the same n. With three
        // children the count goes 3, 2, 1, 0 while n stays 0. For a child without a canvas item
        // the count does not drop, and n moves past it.
        int n = 0;
        while (ref && n < ref->boneChildCount()) {
            const int before = ref->boneChildCount();
            ObjectRef* child = ref->boneChild(n);
            if (child && objectIdProxy(child->objectId(), current)) {
                child->createUndo(-1);
                stack->push(new ChangeParentingCommand(*frame, this, child, item->currentInfo, true));
            }
            frame = shown->mainlineKeyFromTime(time, true);
            ref = frame ? frame->refFromId(objectId, segment) : nullptr;
            if (!ref || ref->boneChildCount() >= before)
                ++n;
        }
        item->createUndosForSelfAndDescendants();
        frame = shown->mainlineKeyFromTime(time, true);
        ref = frame ? frame->refFromId(objectId, segment) : nullptr;
        if (ref)
            stack->push(new DeleteRefCommand(ref));
    }
    if (item->isSkinFragment(nullptr)) {
        const int objectId = item->objectId;
        for (int n = 0;; ++n) {
            frame = shown->mainlineKeyFromTime(time, true);
            ObjectRef* part = frame ? frame->refFromId(objectId, n) : nullptr;
            if (!part)
                break;
            stack->push(new DeleteRefCommand(part));
        }
    }
    if (Timeline* line = shown->timelineFromObjectId(id)) {
        // Only the key found for this time goes. Objects left empty are removed later by
        // concludeDeletion, after the whole selection is done.
        if (TimelineKey* exact = line->actualKeyFromTime(time, true, false))
            stack->push(new DeleteTimelineKeyCommand(exact));
    }
}

// Runs once after the last id of a plan, so the all-frames job comes through here once for each
// key it clears. Empty objects go last, when no id of the plan has to be looked up any more.
void KelvaneCanvasScene::concludeDeletion()
{
    Animation* shown = animation();
    if (!shown)
        return;
    savedSelection.restoreSelection();
    reindexTimelinesForProxys();
    if (Entity* owner = shown->parentEntity())
        owner->deleteEmptyObjectsCommand();
}

// Ends the step of a lone deletion. The box lets go of its children first, as they may be the
// items just deleted.
void KelvaneCanvasScene::closeDeletionStep()
{
    QUndoStack* stack = undoStack();
    if (!stack)
        return;
    if (TransformControlItemGroup* box = transformBox())
        box->clearChildren();
    stack->push(new ObjectSelectionCommand(this, true, false, true));
    stack->push(new RefreshTimelineCommand(model(), true));
}

// deletion is set before start() so that jobProgress can already report a slice run from there,
// and ended is connected first so that a job finishing early is still deleted. deleteLater waits
// for the event loop, which keeps job valid for showJob.
void KelvaneCanvasScene::startDeletionJob(UndoStepJob* job)
{
    deletion = job;
    connect(job, &LongJob::ended, job, &QObject::deleteLater);
    job->start();
    EditorFeedback::current().showJob(job);
}

void KelvaneCanvasScene::jobProgress(int value, int maximum)
{
    if (deletion)
        deletion->reportProgress(value, maximum);
}

void KelvaneCanvasScene::deleteSelectedItemsFromAllFrames()
{
    EntityInstance* current = entityInstance(-1);
    Animation* shown = animation();
    QUndoStack* stack = undoStack();
    savedSelection.setToSelection(this);
    // The job restores this copy at each frame. savedSelection will not do, because beginPress
    // overwrites it.
    auto chosen = std::make_shared<SelectionSave>();
    chosen->setToSelection(this);
    if (!current || !shown || !stack)
        return;
    const int remembered = current->currentTime(false);
    // The job keeps an address instead of a pointer and resolves it in each slice; when it no
    // longer leads to an animation, the slice returns false.
    const AddressWrapper animationAddress(shown->address());
    auto next = std::make_shared<int>(0);
    QPointer<KelvaneCanvasScene> scene(this);
    // A mainline key a slice, all of it one undo step.
    auto* job = new UndoStepJob(
        stack, QStringLiteral("object(s) deleted from all frames"),
        [scene, chosen, next, animationAddress]() {
            Animation* each = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
            EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
            if (!each || !instance || *next >= each->mainlineKeyCount())
                return false;
            const int i = (*next)++;
            if (MainlineKey* key = each->mainlineKey(i)) {
                const QTime now = KelvaneSettings::updateStamp();
                // The instance has to show the key's time before the selection is restored,
                // because deleteSelectedItems works on the items selected at that moment.
                instance->setCurrentAnimation(each, now);
                instance->setCurrentTime(key->currentTime(), false, false, false, true, now,
                                         EntityInstance::identityInfo(), nullptr, 0);
                chosen->restoreSelection();
                scene->deleteSelectedItems(each->mainlineKey(i));
            }
            scene->jobProgress(*next, each->mainlineKeyCount());
            return *next < each->mainlineKeyCount();
        },
        [scene, remembered]() {
            if (!scene)
                return;
            if (EntityInstance* instance = scene->entityInstance(-1))
                instance->setCurrentTime(remembered, false, false, false, false, KelvaneSettings::updateStamp(),
                                         EntityInstance::identityInfo(), nullptr, 0);
            scene->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, true, true);
            scene->savedSelection.restoreSelection();
        },
        [scene]() {
            if (QUndoStack* undo = scene ? scene->undoStack() : nullptr) {
                undo->push(new ObjectSelectionCommand(scene, true, false, true));
                undo->push(new RefreshTimelineCommand(scene->model(), true));
            }
        },
        [scene, remembered, animationAddress]() {
            // Taken back: the frame shown before.
            EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
            Animation* each = animationAddress.isEmpty() ? nullptr : animationAddress->animation();
            if (!instance || !each)
                return;
            const QTime now = KelvaneSettings::updateStamp();
            instance->setCurrentAnimation(each, now);
            instance->setCurrentTime(remembered, false, false, false, false, now, EntityInstance::identityInfo(),
                                     nullptr, 0);
            scene->savedSelection.restoreSelection();
        },
        this);
    stack->push(new RefreshTimelineCommand(model(), false));
    stack->push(new ObjectSelectionCommand(this, false, false, true));
    startDeletionJob(job);
}

// Hiding and locking

void KelvaneCanvasScene::setSelectedObjsToHidden(bool hide)
{
    // hide also serves as the deselect flag: hiding clears the selection, showing keeps it. The
    // flag is set on the canvas item and, when there is one, on its object.
    changeSelectedObjects(hide, [hide](ObjectGraphicsProxy* item, Object* shown) {
        item->hidden = hide;
        if (shown)
            shown->setHidden(hide);
    });
}

void KelvaneCanvasScene::setSelectedObjsToLocked(bool lock)
{
    changeSelectedObjects(lock, [lock](ObjectGraphicsProxy* item, Object* shown) {
        item->locked = lock;
        if (shown)
            shown->setLocked(lock);
    });
}

// Adds the right-clicked object to the selection, applies the change to the selected items, and
// only then deselects; clearing earlier would leave nothing to change.
void KelvaneCanvasScene::changeSelectedObjects(bool deselect,
                                               const std::function<void(ObjectGraphicsProxy*, Object*)>& change)
{
    EntityInstance* current = entityInstance(-1);
    // The object a menu was opened on counts as selected.
    if (ObjectGraphicsProxy* clicked = objectIdProxy(rightClickedObjectId, current)) {
        if (!clicked->isSelected())
            clicked->setSelected(true);
    }
    const QList<ObjectGraphicsProxy*> selected = timelineProxys(selectedItems(), false);
    for (ObjectGraphicsProxy* item : selected)
        change(item, item->object());
    if (current)
        current->setCurrentAnimation(current->animation(), KelvaneSettings::updateStamp());
    if (deselect && !selectedItems().isEmpty())
        clearSelection();
    refreshViewOptions();
}

void KelvaneCanvasScene::setAllObjsVisible()
{
    forEveryObjectItem([](ObjectGraphicsProxy* item, Object* shown) {
        item->hidden = false;
        if (shown)
            shown->setHidden(false);
    });
}

void KelvaneCanvasScene::setAllObjsUnlocked()
{
    forEveryObjectItem([](ObjectGraphicsProxy* item, Object* shown) {
        item->locked = false;
        if (shown)
            shown->setLocked(false);
    });
}

void KelvaneCanvasScene::forEveryObjectItem(const std::function<void(ObjectGraphicsProxy*, Object*)>& change)
{
    for (ObjectGraphicsProxy* item : objectProxies())
        change(item, item->object());
    if (EntityInstance* current = entityInstance(-1))
        current->setCurrentAnimation(current->animation(), KelvaneSettings::updateStamp());
    refreshViewOptions();
}

// Stops objects from being picked or moved and turns the rubber band off, so a drag can go to the
// export box. Without an instance the loop does not run, but the view is still switched.
void KelvaneCanvasScene::lockEverything()
{
    EntityInstance* current = entityInstance(-1);
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        if (ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i)) {
            item->setFlag(QGraphicsItem::ItemIsSelectable, false);
            item->setFlag(QGraphicsItem::ItemIsMovable, false);
        }
    }
    if (KelvaneGraphicsView* canvas = view())
        canvas->setDragMode(QGraphicsView::NoDrag);
    refresh(true, false, false, false);
}

void KelvaneCanvasScene::unlockEverything()
{
    EntityInstance* current = entityInstance(-1);
    for (int i = 0; current && i < current->timelineProxyCount(); ++i) {
        if (ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i))
            item->setFlag(QGraphicsItem::ItemIsMovable, true);
    }
    if (KelvaneGraphicsView* canvas = view())
        canvas->setDragMode(QGraphicsView::RubberBandDrag);
    refreshViewOptions();
}

// The bone handle

void KelvaneCanvasScene::setBoneHandleVisible(ObjectGraphicsProxy* bone, bool nearTipTest)
{
    // A null or hidden bone is the request to take the handle away. hoveredProxy is cleared before
    // the repaint is asked for, so the old bone no longer counts as hovered when it is painted.
    if (!bone || !bone->isVisible()) {
        if (hoveredProxy) {
            ObjectGraphicsProxy* old = hoveredProxy;
            hoveredProxy = nullptr;
            old->update();
        }
        if (rotateCursorItem)
            rotateCursorItem->hide();
        boneTipHovered = false;
        return;
    }
    const QRectF bounds = bone->boundingRect();
    const QPointF tip = bone->mapToScene(QPointF(bounds.left() + bounds.width(), 0.0));
    if (nearTipTest) {
        KelvaneGraphicsView* canvas = view();
        QPointF cursor = tip;
        if (canvas)
            cursor = canvas->mapToScene(canvas->viewport()->mapFromGlobal(InputState::cursorPos()));
        const double d = std::hypot(tip.x() - cursor.x(), tip.y() - cursor.y());
        // Half of this length is the reach of the tip. At a horizontal scale of 0.5 or -0.5 the
        // length is 100, so the cursor has to be less than 50 scene units away. A scale of 0 gives
        // no reach at all.
        const double length = std::fabs(std::trunc(200.0 * bone->currentInfo.scaleX()));
        // A cursor too far away leaves the handle as it is; it is not hidden here. Written as a
        // negated less-than, the test also returns when d is not a number.
        if (!(d < length / 2.0))
            return;
        TransformControlItemGroup* box = transformBox();
        if (box && box->specialBoneMode && box->handleBeingHovered(true))
            return;
    }
    if (rotateCursorItem) {
        rotateCursorItem->show();
        rotateCursorItem->setPos(tip);
        rotateCursorItem->setRotation(bone->currentInfo.angle());
    }
    boneTipHovered = true;
    // Repaint and signal come only when another bone takes over, not on repeated calls for the
    // same one, while the cursor item above is placed on each call that gets this far.
    if (hoveredProxy != bone) {
        hoveredProxy = bone;
        bone->update();
        emit repaintTimelineRects();
    }
}

// Default pivot

void KelvaneCanvasScene::setUseDefault()
{
    if (transformControl)
        transformControl->setFirstSpriteToDefault();
}

void KelvaneCanvasScene::overwriteDefault()
{
    if (transformControl)
        transformControl->setDefaultPivotToFirstSprite();
}
