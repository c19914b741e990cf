// KelvaneCanvasScene: the undo macros a mouse release commits (recentring, a new object, a move).
#include <QGraphicsSceneMouseEvent>
#include <QTime>
#include <QUndoStack>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/commands/keys/sortkeyscommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

// A default size scaled by the item over its parent; the unscaled size when that is not finite.
double scaledSize(double size, double scale, double parentScale)
{
    // With size 200, scale 1.5 and parentScale 0.5 this gives 600. A parentScale of 0 yields an
    // infinity, or a NaN when scale is 0 too, and both fall back to size. A negative scale over a
    // positive parent keeps its sign, so callers may get a negative size.
    const double value = size * scale / parentScale;
    return std::isfinite(value) ? value : size;
}

}

// Bakes the dragged offset into the keys of every reference without a parent bone, across all
// mainline keys of the current animation, then scrolls the view by the same amount and puts the
// offset back to zero.
void KelvaneCanvasScene::commitRecentering(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mouseReleaseEvent(event);
    startUndoWithSelection(QStringLiteral("recentered animation"), false, false);
    const QPointF offset = recenterOffset;
    if (Animation* shown = animation()) {
        // A key in force at several mainline keys is moved once.
        QVector<TimelineKey*> done;
        for (int i = 0; i < shown->mainlineKeyCount(); ++i) {
            MainlineKey* key = shown->mainlineKey(i);
            if (!key)
                continue;
            for (int r = 0; r < key->refCount(); ++r) {
                ObjectRef* ref = key->ref(r);
                if (!ref || ref->parentBoneRef())
                    continue;
                TimelineKey* inForce = ref->timelineKey(false, true, false);
                Timeline* line = inForce ? inForce->parentTimeline() : nullptr;
                // The comparison is by key address. A key at x 50 in force at three mainline keys,
                // with an offset of 10, ends at 40; without this test it would be shifted three
                // times, to 20.
                if (!line || done.contains(inForce))
                    continue;
                // The shift is made on a copy that goes to createUndoFromKey, so the edit passes
                // through the undo step instead of being written into the key here.
                TimelineKey copy(*inForce);
                // Subtracting makes the dragged cross the new origin: with an offset of (30, -20)
                // a key at (100, 50) becomes (70, 70).
                if (ref->isSprite() || ref->isBone() || ref->isBox() || ref->isPoint() || ref->isSubEntity()) {
                    copy.displayInfo().setX(copy.displayInfo().x() - offset.x());
                    copy.displayInfo().setY(copy.displayInfo().y() - offset.y());
                } else if (ref->isSkin()) {
                    // The same shift for skins, whose position is held in skinInfo; the negated
                    // offset keeps them moving along with the other objects.
                    copy.skinInfo().moveSkinInfo(-offset);
                } else {
                    continue;
                }
                done.append(inForce);
                line->createUndoFromKey(copy, this, false, false, false);
            }
        }
    }
    endUndoWithSelection(true, false, true);
    // The offset is in scene units and the scroll in view pixels, hence the zoom factor: an offset
    // of 30 at zoom 2 scrolls by -60.
    if (KelvaneGraphicsView* canvas = view())
        canvas->scrollBy(QPointF(-offset.x() * zoomFactor, -offset.y() * zoomFactor));
    setRecenterOffset(QPointF());
    if (KelvaneGraphicsView* canvas = view())
        canvas->refreshView();
}

// Turns spawnPreview into a real object within one undo step: object, timeline, mainline key,
// reference and timeline key, in that order, since each is looked up or built from the one before.
// The new item is then parented to a lone selected bone, selected and, for bones and boxes, given
// a default size.
void KelvaneCanvasScene::commitNewObject(QGraphicsSceneMouseEvent* event)
{
    EntityInstance* current = entityInstance(-1);
    Entity* owner = current ? current->entity() : nullptr;
    QUndoStack* stack = undoStack();
    ObjectGraphicsProxy* preview = spawnPreview;
    if (!preview)
        return;
    // Nothing else would ever remove a preview left behind: every way out drops it.
    auto dropPreview = [this, preview]() {
        // The scene's pointers to the item must be cleared before it is deleted. The captured
        // pointer dangles afterwards, so everything needed from the preview is read before this
        // runs.
        forgetProxy(preview);
        removeItem(preview);
        delete preview;
        spawnPreview = nullptr;
    };
    if (!owner || !stack) {
        dropPreview();
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    const QString typeName = preview->objectTypeName();
    UndoMacroGuard step(stack, QStringLiteral("new ") + typeName + QStringLiteral(" created"));
    stack->push(new RefreshTimelineCommand(model(), false));
    stack->push(new ObjectSelectionCommand(this, false, false, true));

    const QString name = owner->uniqueObjectName(typeName + QStringLiteral("_000"));
    Object made(name, preview->objectType());
    made.defaultState() = preview->defaultState();
    stack->push(new AppendObjectCommand(&made, owner, false));

    Animation* shown = current->animation();
    // The entity's own object is fetched by its unique name, because made is a local that ends
    // with this function.
    Object* newObject = owner->objectFromName(name);
    if (!shown || !newObject) {
        dropPreview();
        return;
    }
    stack->push(new AppendObjectAsTimelineCommand(shown, newObject, this));

    const DisplayInfo& posed = preview->currentInfo;
    // The position comes from the item itself, while angle, scale, pivot and size come from its
    // currentInfo.
    DisplayInfo first(preview->pos().x(), preview->pos().y(), posed.angle(), posed.scaleX(), posed.scaleY(),
                      posed.pivotX(false), posed.pivotY(false), 1.0, QColor(Qt::white), posed.width(),
                      posed.height());
    const int time = current->currentTime(false);
    Timeline* line = shown->timelineFromObjectId(newObject->id());
    if (!line) {
        dropPreview();
        return;
    }
    MainlineKey* mainKey = shown->createUndoAndReturnMainlineKeyAtTime(time);
    MainlineKey* atTime = shown->mainlineKeyFromTime(time, false);
    if (!mainKey || !atTime) {
        dropPreview();
        return;
    }
    const int refType = newObject->refType();
    // Reference type 0 is a bone; every other type gets a ZRef. The cast gives both branches of
    // the conditional a common pointer type.
    ObjectRef* reference = refType == 0 ? static_cast<ObjectRef*>(new BoneRef(line)) : new ZRef(line);
    stack->push(new AppendRefCommand(*atTime, this, reference, refType));
    line->createUndoFromKey(TimelineKey(first, time), this, false, false, false);

    // The preview has done its work: the new object's own item takes its place.
    dropPreview();
    current->setCurrentAnimation(shown, KelvaneSettings::updateStamp());
    const QString lineName = line->name();
    ObjectGraphicsProxy* madeItem = current->timelineProxy(lineName);

    // The preview is already out of the scene, so it cannot count here: exactly one selected item,
    // if it is a bone, becomes the new object's parent.
    const QList<QGraphicsItem*> selected = selectedItems();
    if (madeItem && selected.size() == 1) {
        ObjectGraphicsProxy* parentItem = madeItem->parentProxy(nullptr, true);
        // Copied before the refresh and the parenting command below, which needs the transform of
        // the old parent; without a parent the identity stands in.
        const DisplayInfo old = parentItem ? parentItem->currentInfo : EntityInstance::identityInfo();
        ObjectGraphicsProxy* bone = selectedItem(0);
        if (bone && bone->isBone()) {
            refresh(false, false, false, false);
            MainlineKey* key = shown->mainlineKeyFromTime(time, false);
            ObjectRef* child = madeItem->ref(false);
            ObjectRef* parentRef = bone->ref(false);
            if (key && child && parentRef)
                stack->push(new ChangeParentingCommand(*key, this, child, parentRef, old, bone->currentInfo, true));
            // Fetched again by timeline name instead of relying on the pointer from before the
            // command.
            madeItem = current->timelineProxy(lineName);
        }
    }
    if (madeItem) {
        clearSelection();
        madeItem->setSelected(true);
        if (madeItem->isBone() || madeItem->isBox()) {
            madeItem->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
            TimelineKey key = madeItem->mappedCurrentKey();
            // A reference into key, so the size and flips set below reach setDefaultState.
            DisplayInfo& info = key.displayInfo();
            const DisplayInfo parent = madeItem->parentCurrentInfo();
            const bool isBone = madeItem->isBone();
            double w = scaledSize(isBone ? 200.0 : 100.0, info.scaleX(), parent.scaleX());
            double h = scaledSize(isBone ? 10.0 : 100.0, info.scaleY(), parent.scaleY());
            // A box must not keep a negative width, so it is mirrored: scaleX -1.5 under a parent
            // scale of 1 gives -150, which becomes 150 with scaleX 1.5, and a pivot of 0.25
            // becomes 0.75. Bones keep their sign.
            if (!isBone && w < 0) {
                w = -w;
                info.setScaleX(-info.scaleX());
                info.setPivotX(1.0 - info.pivotX(false), false);
            }
            if (!isBone && h < 0) {
                h = -h;
                info.setScaleY(-info.scaleY());
                info.setPivotY(1.0 - info.pivotY(false), false);
            }
            info.setWidth(w);
            info.setHeight(h);
            if (Object* defined = madeItem->object())
                defined->setDefaultState(key, false, true);
        }
    }
    stack->push(new ObjectSelectionCommand(this, true, false, true));
    createUndoKeysForMandatoryRefs(shown->mainlineKeyFromTime(time, true));
    stack->push(new RefreshTimelineCommand(model(), true));
    // Closed explicitly so that the re-pose, the transform box and the bone structure signal come
    // after the finished step.
    step.close();

    refresh(false, false, false, false);
    if (transformBox())
        transformBox()->setBoxToChildren(true);
    if (KelxData* document = model())
        document->emitBoneStructureChanged();
}

// Records a finished drag of the selection as one undo step. The refresh, selection and sort
// commands are pushed in pairs, around the keying.
void KelvaneCanvasScene::commitMove(QGraphicsSceneMouseEvent* event)
{
    QUndoStack* stack = undoStack();
    if (!stack)
        return;
    QGraphicsScene::mouseReleaseEvent(event);
    // Taken once after the release is delivered, so the step's text and the keyed items come from
    // the same selection.
    const QList<QGraphicsItem*> selected = selectedItems();
    QString text;
    if (selected.size() == 1) {
        ObjectGraphicsProxy* only = selectedItem(0);
        if (Object* moved = only ? only->object() : nullptr)
            text = moved->name() + QStringLiteral(" moved");
    } else {
        text = QString::number(selected.size()) + QStringLiteral(" objects moved");
    }
    UndoMacroGuard step(stack, text);
    Animation* shown = animation();
    stack->push(new RefreshTimelineCommand(model(), false));
    stack->push(new ObjectSelectionCommand(this, false, false, false));
    stack->push(new SortKeysCommand(shown, false));
    // Solves the anchored bones without keying first, so the moved items are keyed with the
    // anchors already applied; the second call keys the solved bones.
    doAnchoredIk(false, nullptr);
    createUndosForSprites(timelineProxys(selected, true), false, false, true, false);
    doAnchoredIk(true, nullptr);
    stack->push(new ObjectSelectionCommand(this, true, true, false));
    stack->push(new SortKeysCommand(shown, true));
    EntityInstance* current = entityInstance(-1);
    createUndoKeysForMandatoryRefs(current ? current->mainlineKey(true) : nullptr);
    stack->push(new RefreshTimelineCommand(model(), true));
    step.close();
    if (transformBox())
        transformBox()->setBoxToChildren(true);
}
