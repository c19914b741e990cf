// ObjectGraphicsProxy: mouse and item-change handling on the canvas.
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QUndoStack>
#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/gestures/canvasgesture.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/subentitycanvasform.h"
#include "canvas/subentityinstance.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/transformmath.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/animation.h"
#include "model/clock.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// A click: the release comes at most this long after the press.
const qint64 ClickWindowMs = 299;
// A bone click: the pointer moved less than this since the press.
const double ClickDistance = 5.0;

// The object press of the gesture under way; a spare one off the canvas.
ObjectPress& pressOf(KelvaneCanvasScene* canvas)
{
    // Callers get a usable reference even without a canvas. All items off the canvas share this
    // one record.
    static ObjectPress offCanvas;
    return canvas ? canvas->gesture()->objectPress : offCanvas;
}

}

// Takes the place from the item itself and the rest from currentInfo. During a drag Qt has already
// moved the item while currentInfo may still hold the former place.
DisplayInfo ObjectGraphicsProxy::positionedInfo() const
{
    return DisplayInfo(pos().x(), pos().y(), currentInfo.angle(), currentInfo.scaleX(), currentInfo.scaleY(),
                       currentInfo.pivXConst(), currentInfo.pivYConst(), currentInfo.alpha(), Qt::white, 200, 200);
}

// Lets an object give up a press in favour of a selected one under the same point, whichever of
// them lies on top.
bool ObjectGraphicsProxy::pointerOnOtherSelected(const QPointF& scenePoint) const
{
    const QGraphicsScene* own = QGraphicsItem::scene();
    if (!own)
        return false;
    for (QGraphicsItem* item : own->items(scenePoint)) {
        if (item != this && item->type() == Type && item->isSelected() && item->isVisible())
            return true;
    }
    return false;
}

// Press

void ObjectGraphicsProxy::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Sorts the press by mode first and by button second. Ignoring a press makes Qt offer it to
    // the next item under the pointer, which is how modes, locks and hidden items let it through.
    KelvaneCanvasScene* canvas = canvasScene();
    ObjectPress& press = pressOf(canvas);
    // Cleared before any early return, so a right press left over from an earlier gesture cannot
    // open the menu on this release.
    press.right = false;
    // A press on an object is no right click on the empty canvas: the scene shows no menu of its own.
    if (canvas)
        canvas->rightButtonPressed = false;
    if (canvas && canvas->skinModeProxy) {
        event->ignore();
        return;
    }
    if ((canvas && canvas->gesture()->passesObjects()) || locked || hidden
        || (inSubEntity && !subEntityRootBone && !subEntityTimeBone)) {
        event->ignore();
        return;
    }
    // Undo brings back the selection as it was before this press.
    if (canvas)
        canvas->savedSelection.setToSelection(canvas);
    // Both are set before the branches below, because the release handler reads them whichever
    // branch the press takes.
    press.selectedItem = false;
    press.clock = Clock::now();
    // An anchored object can be selected but not dragged: it gets Qt's plain press and skips
    // leftPress, so no angle drag starts. The move and release handlers turn anchored objects away
    // as well.
    if (isAnchored() && canvas && !pointerOnOtherSelected(event->scenePos()) && event->button() == Qt::LeftButton) {
        QGraphicsPixmapItem::mousePressEvent(event);
        event->accept();
        return;
    }
    if (!canvas)
        return;
    if ((isBone() && canvas->lockBones) || ((isSprite() || isSkinFragment()) && canvas->lockSprites))
        event->ignore();
    // Compares the whole set of held buttons, so a right press while another button is down does
    // not count as a right press.
    if (event->buttons() == Qt::RightButton) {
        rightPress(event);
        return;
    }
    if (canvas->boneParentingProxy) {
        boneParentingClick(event);
        return;
    }
    leftPress(event);
}

// Decides whether the press belongs to this item and whether it starts an angle drag, then leaves
// the selecting to Qt. The last lines keep what the move and release handlers compare against.
void ObjectGraphicsProxy::leftPress(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = canvasScene();
    // An item that is itself selected keeps the press, even with other selected items under the
    // pointer.
    if (pointerOnOtherSelected(event->scenePos()) && !isSelected()) {
        event->ignore();
        return;
    }
    if (isSkinFragment() && !isSelected()) {
        // The fragments of one skin can lie on different rows, so the item's own stacking does not
        // tell what is in front. The highest row among the fragments under the pointer counts.
        // With fragments on rows 2 and 5, an object on row 4 leaves the press here, while one on
        // row 6 makes the skin pass it on.
        int top = -1;
        ObjectRef* own = ref(false);
        if (own) {
            for (int i = 0; i < currentSkin.segments.size(); ++i) {
                if (!segShape(i, true).contains(event->pos()))
                    continue;
                if (ObjectRef* fragment = own->fragSegRef(i))
                    top = std::max(top, fragment->row());
            }
        }
        for (QGraphicsItem* item : canvas->items(event->scenePos())) {
            if (item == this || item->type() != Type)
                continue;
            ObjectRef* other = static_cast<ObjectGraphicsProxy*>(item)->ref(false);
            if (other && other->row() > top) {
                event->ignore();
                return;
            }
        }
    }
    if (isBone()) {
        // The half of the bone near its tip turns it, the rest moves it: a bone 200 long starts an
        // angle drag when pressed within 100 of the tip. The absolute value keeps this working for
        // a mirrored bone.
        const double length = std::fabs(std::trunc(currentInfo.scaleX() * defaultState().displayInfo().width()));
        const QPointF tip = sceneBoneTip();
        if (QLineF(tip, event->scenePos()).length() < length / 2.0) {
            angleDragging = true;
            // Set afresh at each press, so the result of an earlier drag does not decide how this
            // one is recorded.
            ikMoved = event->modifiers() & Qt::ShiftModifier;
            // The bend side is settled once at the press. Working it out again during the drag
            // could make the joint flip over.
            setIkReversal();
            // Each drag builds its own chain and reports only the bones it changes.
            canvas->ikJoints.clear();
            canvas->ikBones.clear();
            canvas->ikChain.clear();
            for (ObjectGraphicsProxy* item : canvas->objectProxies())
                item->ikChanged = false;
        }
    }
    ObjectPress& press = pressOf(canvas);
    press.scenePos = event->scenePos();
    // Read before the base handler runs, because that call may select the item.
    const bool wasSelected = isSelected();
    QGraphicsPixmapItem::mousePressEvent(event);
    // An angle drag keeps the pointer even on an item that cannot be selected or moved.
    if (angleDragging)
        event->accept();
    // The mesh as it was at the press. Each move starts over from it.
    press.skin = currentSkin;
    // True only if this very press selected the item. The release handler then knows that the
    // click was spent on selecting and leaves the box mode as it is.
    press.selectedItem = !wasSelected && isSelected();
}

void ObjectGraphicsProxy::rightPress(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = canvasScene();
    if (pointerOnOtherSelected(event->scenePos()) && !isSelected()) {
        event->ignore();
        return;
    }
    // The sub-entity keeps the press for the right drag handled in mouseMoveEvent. It returns
    // before the right flag is set, so no context menu follows.
    if (isSubEntity()) {
        event->accept();
        return;
    }
    // The pop-ups open from the scene after its delay while the button is still held:
    // the inheritance pop-up above the pointer, the image strip below it.
    const QPointF press = event->scenePos();
    // The zoom is a divisor below, so a zero or negative one is replaced by 1.
    const double zoom = canvas->zoom() > 0.0 ? canvas->zoom() : 1.0;
    const int x = int(std::trunc(press.x()));
    if (parentProxy(nullptr, true)) {
        // Dividing by the zoom keeps the gap the same on screen: at a zoom of 2, 20 pixels are 10
        // scene units.
        const double above = isBone() ? 0.0 : 20.0 / zoom;
        canvas->showInheritance(this, x, int(std::trunc(press.y() - above)), event);
    }
    if (isSprite() || isSkinFragment()) {
        EntityInstance* owner = entityInstance();
        // Onion skins and instances that play a sub-entity offer no image choice.
        if (owner && !owner->isOnionSkin() && !owner->playsSubEntity())
            canvas->populateImageSelector(this, x, int(std::trunc(press.y() + 30.0 / zoom)));
        event->accept();
    }
    // A point is turned with the right button; the move handler then aims it at the pointer.
    if (isPoint())
        angleDragging = true;
    // Read by the release handler, which opens the context menu if the button comes up quickly
    // enough.
    pressOf(canvas).right = true;
}

// In parenting mode a click on an object attaches it to the chosen bone, or detaches it if that
// bone is already its parent. All tests come before the first push, so a refused click leaves no
// empty undo step.
void ObjectGraphicsProxy::boneParentingClick(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = canvasScene();
    ObjectGraphicsProxy* target = canvas->boneParentingProxy;
    Timeline* own = timeline();
    if (!target || !target->isBone() || !own || target == this)
        return;
    ObjectRef* ownRef = ref(false);
    ObjectRef* targetRef = target->ref(false);
    if (!ownRef || !targetRef)
        return;
    // An object cannot become the child of its own descendant.
    if (target != parentProxy(nullptr, true) && ownRef->isBoneAncestorOf(targetRef))
        return;
    // A Shift click is taken by this item but changes no parenting.
    if (event->modifiers() & Qt::ShiftModifier) {
        event->accept();
        return;
    }
    event->accept();
    EntityInstance* instance = canvas->entityInstance(-1);
    Animation* shown = instance ? instance->animation() : nullptr;
    QUndoStack* stack = canvas->undoStack();
    if (!instance || !shown || !stack)
        return;
    const int time = instance->currentTime(false);
    UndoMacroGuard step(stack, name() + QStringLiteral(" reparented"));
    // The selection is recorded at both ends of the step, here and again after the changes, so
    // that undo and redo each find one to restore.
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    canvas->savedSelection.setToSelection(canvas);
    stack->push(new RefreshTimelineCommand(canvas->model(), false));
    // The key is made before the lookup by time below, so the parenting command works on the key
    // at the current time and not on an earlier one.
    MainlineKey* key = shown->createUndoAndReturnMainlineKeyAtTime(time);
    ObjectGraphicsProxy* currentParent = parentProxy(nullptr, false);
    // Read before any parenting changes, since the command needs the old parent's pose. An object
    // without a parent counts as being under the identity pose.
    const DisplayInfo oldParent = currentParent ? currentParent->currentInfo : EntityInstance::identityInfo();
    createUndosForSelfAndDescendants();
    MainlineKey* atTime = shown->mainlineKeyFromTime(time, false);
    // The chosen bone is already the parent, so this click detaches: the command is given no new
    // parent.
    if (currentParent == target) {
        canvas->createUndoKeysForMandatoryRefs(ref(false), nullptr, nullptr, true, key, false);
        createUndosForSelfAndDescendants();
        // The ref is asked for again and ownRef is not reused, because ownRef was read before the
        // key for this time was made.
        if (atTime && ref(false))
            stack->push(new ChangeParentingCommand(*atTime, canvas, ref(false), oldParent, true));
    } else {
        // On attaching, the new parent and its descendants are recorded too, as their poses are
        // what the child is measured against.
        canvas->createUndoKeysForMandatoryRefs(ref(false), target->ref(false), nullptr, true, key, false);
        target->createUndosForSelfAndDescendants();
        if (atTime && ref(false) && target->ref(false))
            stack->push(new ChangeParentingCommand(*atTime, canvas, ref(false), target->ref(false), oldParent,
                                                   target->currentInfo, true));
    }
    // Follows the parenting command, so this key describes the object under its new parent.
    createUndo(false);
    canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, true, key, false);
    canvas->savedSelection.restoreSelection();
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    stack->push(new RefreshTimelineCommand(canvas->model(), true));
    // Closed by hand before the signal and the refresh, so that neither runs inside the open undo
    // step.
    step.close();
    if (KelxData* document = canvas->model())
        document->emitBoneStructureChanged();
    if (EntityInstance* current = canvas->entityInstance(-1))
        current->refresh(false, false, false, false, KelvaneSettings::updateStamp(), false,
                         EntityInstance::identityInfo(), nullptr, 0.0, false, nullptr);
}

// Move

void ObjectGraphicsProxy::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // The tests run from special to general: mesh mode, right drag on a sub-entity, forwarded
    // drag, anchored object, angle drag, and only then an ordinary move. An earlier case returns
    // and keeps the later ones from running.
    KelvaneCanvasScene* canvas = canvasScene();
    if (canvas && canvas->skinModeProxy)
        return;
    if (event->buttons() == Qt::RightButton && isSubEntity()) {
        // A right drag points the sub-entity controls at the sub-entity, unless they are open already.
        SubEntityCanvasForm* form = canvas ? canvas->subEntityForm() : nullptr;
        if (form && !(form->proxyWidget && form->proxyWidget->isVisible())) {
            EntityInstance* owner = entityInstance();
            SubEntityInstance* own = owner ? owner->subEntity(this, true) : nullptr;
            canvas->subEntityFormTarget = this;
            form->setTarget(own, this);
        }
        return;
    }
    if (angleDragging && forwardProxy) {
        // The other proxy saw no press of its own, so its flag is set here; without it the call
        // would be handled as an ordinary move.
        forwardProxy->angleDragging = true;
        forwardProxy->mouseMoveEvent(event);
        return;
    }
    if (isAnchored()) {
        event->accept();
        return;
    }
    if (angleDragging) {
        const QPointF target = event->scenePos();
        // Shift asks for inverse kinematics. The chain of selected bones is tried first, and the
        // pair of bone and parent serves when there is no such chain.
        if ((event->modifiers() & Qt::ShiftModifier) && isBone() && parentProxy(nullptr, true)) {
            if (!fullIk(target, false))
                doIkWithParent(target, 0, true, nullptr);
        } else {
            // Without Shift, or without a parent, the bone only turns about its own place.
            angleBoneTowardTarget(target);
            if (canvas) {
                if (canvas->boneHandleProxy == this)
                    canvas->boneHandleProxy = nullptr;
                canvas->refreshTransformBox(true);
            }
        }
        // Takes effect for a time bone only, whose angle scrubs the sub-entity while the pointer
        // moves.
        setSubEntTimeRatioToAngle();
        return;
    }
    // A time bone can be turned but not moved.
    if (subEntityTimeBone)
        return;
    // The gesture is told before Qt moves the item, because that move runs itemChange.
    if (canvas)
        canvas->gesture()->objectDragged();
    QGraphicsPixmapItem::mouseMoveEvent(event);
    DisplayInfo moved = positionedInfo();

    if (isSkinFragment()) {
        const DisplayInfo parentInfo = parentCurrentInfo();
        const ObjectPress& press = pressOf(canvas);
        // Both points are brought into the parent's space before subtracting, since the mesh
        // vertices are kept there and a scene offset would ignore the parent's turn and scale.
        const QPointF d = parentInfo.mapPointToSelf(event->scenePos()) - parentInfo.mapPointToSelf(press.scenePos);
        // The offset is measured from the press, not from the last move. Starting over from the
        // pressed mesh keeps it from being added up move after move.
        currentSkin = press.skin;
        const SkinInfo keyed = currentKey().skinInfo();
        for (int s = 0; s < currentSkin.segments.size(); ++s) {
            // Only the first segment sets its column 0. With three columns in each segment, the
            // first sets columns 0 to 2 and the next sets 1 and 2.
            for (int c = s == 0 ? 0 : 1; c < currentSkin.segXSize(s); ++c) {
                QPointF offset = d;
                // A column bound to a bone of its own may have another scale than the parent, so
                // the offset is converted to that bone before use.
                if (ObjectGraphicsProxy* bone = granularParentProxy(s, false))
                    offset = TransformMath::meshColumnOffset(
                        d, QPointF(parentInfo.scaleX(), parentInfo.scaleY()),
                        QPointF(bone->currentInfo.scaleX(), bone->currentInfo.scaleY()));
                for (int r = 0; r < currentSkin.segYSize(s); ++r)
                    currentSkin.setVertXY(s, c, r, keyed.vertXY(s, c, r) + offset, false);
            }
        }
        refreshToDisplayInfo(currentInfo, false, nullptr, true, false, nullptr, nullptr);
    } else {
        // The other kinds were moved by Qt, and currentInfo has to catch up with the item.
        currentInfo.setX(pos().x());
        currentInfo.setY(pos().y());
    }
    const QList<ObjectGraphicsProxy*> ownChildren = childrenProxys(nullptr);
    for (ObjectGraphicsProxy* child : ownChildren) {
        // An anchored child is held by its anchor and does not simply travel with its parent.
        if (!child->isAnchored())
            child->refresh(&moved, nullptr, false, false, false, nullptr, 0.0, false, nullptr);
    }
    if (canvas) {
        // Qt moves the other selected items together with the one being dragged, but they get no
        // move event. Their children have to be refreshed from here.
        for (ObjectGraphicsProxy* other : canvas->timelineProxys(canvas->selectedItems(), false)) {
            if (other == this || ownChildren.contains(other))
                continue;
            DisplayInfo otherInfo = other->currentInfo;
            // Only the copy gets the new place; the other item's own currentInfo stays as it is.
            otherInfo.setPos(other->pos());
            for (ObjectGraphicsProxy* child : other->childrenProxys(nullptr))
                child->refresh(&otherInfo, nullptr, false, false, false, nullptr, 0.0, false, nullptr);
        }
    }
    // The contents of a sub-entity follow their carrier while the drag is still going on.
    if (event->buttons() != Qt::NoButton && isSubEntity())
        refreshSubEntity(nullptr);
}

// Release

void ObjectGraphicsProxy::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = canvasScene();
    if (canvas)
        canvas->popupProxy = nullptr;
    if (isAnchored()) {
        event->accept();
        return;
    }
    // The pointer is cleared before the call, so the hand-over ends with this release and the next
    // drag starts on its own.
    if (forwardProxy) {
        ObjectGraphicsProxy* forward = forwardProxy;
        forwardProxy = nullptr;
        forward->mouseReleaseEvent(event);
        return;
    }
    QGraphicsPixmapItem::mouseReleaseEvent(event);
    // The flag is cleared only after the commit, and only an item that was being turned records
    // anything here.
    if (angleDragging)
        commitAngleDrag(event);
    angleDragging = false;

    ObjectPress& press = pressOf(canvas);
    const qint64 elapsed = Clock::now() - press.clock;
    TransformControlItemGroup* box = canvas ? canvas->transformBox() : nullptr;
    // A short left click on a bone that was selected before the press switches between two kinds
    // of handles. A press at 1000 ms released at 1250 counts as a click, one released at 1300 does
    // not. The distance test keeps a quick drag from switching.
    if (box && isSelected() && isBone() && box->primaryChild() == this
        && QLineF(event->scenePos(), press.scenePos).length() < ClickDistance && !press.selectedItem
        && elapsed <= ClickWindowMs && event->button() == Qt::LeftButton) {
        box->specialBoneMode = !box->specialBoneMode;
        // The two sets of handles exclude each other: either the box shows its limited set and the
        // bone gives up its handle, or the box is hidden and the bone handle takes over.
        if (box->specialBoneMode) {
            box->setBoneLimitedVisibility();
            if (canvas->boneHandleProxy == this)
                canvas->boneHandleProxy = nullptr;
        } else {
            box->setVisibility(false);
            canvas->boneHandleProxy = this;
        }
    }
    // A right button held longer belongs to the pop-ups opened by rightPress, so the menu answers
    // only a short click.
    if (press.right && elapsed <= ClickWindowMs && !isSubEntity())
        showContextMenu(event);
    press.selectedItem = false;
}

// Records a finished angle drag in one of three ways: a time bone records its carrier, a drag with
// inverse kinematics records the bones it moved, and a plain turn writes one key on the target's
// timeline. Each branch lets anchored bones settle afterwards.
void ObjectGraphicsProxy::commitAngleDrag(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = canvasScene();
    EntityInstance* owner = entityInstance();
    if (!canvas)
        return;
    if (subEntityTimeBone) {
        ObjectGraphicsProxy* carrier = owner ? owner->subEntityProx() : nullptr;
        if (carrier) {
            const Animation* played = animation();
            canvas->startUndoWithSelection(QStringLiteral("subentity ") + name()
                                               + QStringLiteral(" animation state changed to ")
                                               + (played ? played->name() : QString()) + QStringLiteral(":")
                                               + QString::number(carrier->currentEntityInfo.timeRatio()),
                                           false, false);
            // What is kept is the carrier with its new time ratio, not the angle of the time bone.
            carrier->createUndo(false);
            // Runs before the undo step ends, so the corrections to anchored bones are undone
            // together with the turn.
            canvas->doAnchoredIk(true, nullptr);
            canvas->endUndoWithSelection(false, false, true);
        } else {
            canvas->doAnchoredIk(true, nullptr);
        }
        return;
    }
    Timeline* line = timeline();
    if (!line || !owner)
        return;
    ObjectGraphicsProxy* parent = parentProxy(nullptr, true);
    if (ikMoved && parent) {
        canvas->startUndoWithSelection(QStringLiteral("bones changed with ik"), false, false);
        // A chain is solved once more at the release point and records its own bones. If there is
        // none, this bone and its parent are recorded as the moves have left them.
        if (!fullIk(event->scenePos(), true)) {
            createUndo(false);
            parent->keyNonInheritingProxies(true, true, false, false);
            parent->createUndo(true);
        }
        canvas->doAnchoredIk(true, nullptr);
        canvas->endUndoWithSelection(false, false, true);
        return;
    }
    QUndoStack* stack = canvas->undoStack();
    if (!stack)
        return;
    event->accept();
    UndoMacroGuard step(stack, line->name() + QStringLiteral(" angle changed"));
    stack->push(new ObjectSelectionCommand(canvas, false, false, false));
    DisplayInfo info = positionedInfo();
    ObjectGraphicsProxy* target = this;
    // Turning the root bone means turning the whole sub-entity, so the pose goes to the carrier.
    // The carrier keeps its own scale and does not take over the bone's.
    if (subEntityRootBone && owner->subEntityProx()) {
        target = owner->subEntityProx();
        info.setScaleX(target->currentInfo.scaleX());
        info.setScaleY(target->currentInfo.scaleY());
    }
    // A key under a parent bone holds the pose relative to that bone, while positionedInfo gives
    // it in the scene.
    ObjectGraphicsProxy* targetParent = target->parentProxy(nullptr, true);
    if (targetParent && targetParent->isBone())
        info = info.mapToParentInfo(targetParent->currentInfo);
    EntityInstance* targetOwner = target->entityInstance();
    const int time = targetOwner ? targetOwner->currentTime(false) : 0;
    // The carrier's key starts as a copy of its current one and only the pose is replaced, so its
    // other contents survive. This item's own key is built from the pose and the time alone.
    TimelineKey key = target != this ? target->currentKey() : TimelineKey(info, time);
    if (target != this)
        key.displayInfo() = info;
    keyNonInheritingProxies(true, true, false, false);
    // The key goes to the target's timeline, which for a root bone is the carrier's and not this
    // item's.
    if (Timeline* targetLine = target->timeline())
        targetLine->createUndoFromKey(key, canvas, false, false, false);
    canvas->doAnchoredIk(true, nullptr);
    stack->push(new ObjectSelectionCommand(canvas, true, false, false));
    canvas->createUndoKeysForMandatoryRefs(targetOwner ? targetOwner->mainlineKey(true) : nullptr);
}

// The menu opens over the first view of the canvas; a canvas shown in no view gets no menu.
void ObjectGraphicsProxy::showContextMenu(QGraphicsSceneMouseEvent* event)
{
    KelvaneCanvasScene* canvas = canvasScene();
    QGraphicsView* view = canvas && !canvas->views().isEmpty() ? canvas->views().first() : nullptr;
    if (!canvas || !view)
        return;
    canvas->rightClickedObjectId = objectId;
    canvas->showObjectMenu(view, event->scenePos());
}

// Double click and keys

void ObjectGraphicsProxy::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsPixmapItem::mouseDoubleClickEvent(event);
    // The cases are tried in order. An item marked as a skin but not yet a fragment is converted,
    // a fragment without a default state gets one, and otherwise a double click with Shift as the
    // only modifier overwrites the default state.
    if (heldObjectType == SkinObjectType && !isSkinFragment()) {
        convertToSkin(true);
    } else if (isSkinFragment() && !defaultStateSet()) {
        setDefaultSkinState(false, true);
    } else if (event->modifiers() == Qt::ShiftModifier) {
        setDefaultState(true, true);
    }
}

void ObjectGraphicsProxy::keyPressEvent(QKeyEvent* event)
{
    QGraphicsPixmapItem::keyPressEvent(event);
}

// Item changes

QVariant ObjectGraphicsProxy::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // By now the item is in its new scene. The cast gives null when the item has left its scene or
    // the new one is of another class, so no stale canvas is kept.
    if (change == ItemSceneHasChanged)
        ownCanvas = qobject_cast<KelvaneCanvasScene*>(value.value<QGraphicsScene*>());
    // A pose sends transform changes too: those pass without a look at the scene.
    if (change != ItemSceneChange && change != ItemPositionChange && change != ItemPositionHasChanged)
        return QGraphicsPixmapItem::itemChange(change, value);
    KelvaneCanvasScene* canvas = canvasScene();
    // This change is announced while the item is still in the old scene, so the box reached here
    // is the one it has to leave.
    if (change == ItemSceneChange && canvas) {
        // A box child must stay in the box's scene.
        if (TransformControlItemGroup* box = canvas->transformBox())
            box->removeChild(this);
        return QGraphicsPixmapItem::itemChange(change, value);
    }
    // Every pose moves every item: with nothing dragged and no rounding, a move passes as it came.
    if (canvas && !canvas->objectMoved && !KelvaneSettings::pixelArtMode
        && (change == ItemPositionHasChanged || !canvas->mouseGrabberItem()))
        return value;
    // The value is the place asked for, while pos() still returns the old one. What is returned
    // from here becomes the new place.
    if (change == ItemPositionChange && canvas) {
        QPointF place = value.toPointF();
        // The setting first: every pose moves every item through here.
        const bool rounded = KelvaneSettings::pixelArtMode && !canvas->views().isEmpty()
            && (isSprite() || (canvas->objectMoved && isSelected()));
        // Halves round away from zero: 12.5 becomes 13 and -12.5 becomes -13, so both sides of the
        // origin behave alike.
        if (rounded)
            place = QPointF(TransformMath::roundHalfAway(place.x()), TransformMath::roundHalfAway(place.y()));
        TransformControlItemGroup* box = canvas->transformBox();
        // The asked place passes on as it came, without a new variant, unless it was rounded.
        QVariant result = rounded ? QVariant::fromValue(place) : value;
        // Only the topmost ancestor of the box's primary child moves the frame. If other moved
        // items did so too, the frame would shift several times in one drag step.
        if (box && canvas->objectMoved && box->lastAnscestor(box->primaryChild()) == this) {
            // The frame moves by the difference between the asked place and the old one: from x 10
            // to x 25 it shifts by 15. The rounded place is used, so frame and item stay together.
            box->frame->moveBy(place.x() - pos().x(), place.y() - pos().y());
            box->refreshDeepestChildrenInfoToSelf(this);
            result = QGraphicsPixmapItem::itemChange(change, result);
            box->refreshDeepestChildrenInfoToSelf2(this);
        }
        // During a drag the mesh handles go along with whatever moved; a pose places them once
        // for the whole instance, and unbound controls have nothing to place.
        SkinTransformControls* controls = canvas->skinTransformControls();
        if (controls && controls->proxy && canvas->mouseGrabberItem())
            controls->refreshSkin(true);
        return result;
    }
    if (change == ItemPositionHasChanged && canvas) {
        TransformControlItemGroup* box = canvas->transformBox();
        // The item has now really moved, so the box can be reset and fitted to its children again.
        // The same test as before the move limits this to one item.
        if (box && canvas->objectMoved && box->lastAnscestor(box->primaryChild()) == this) {
            box->setIdentityState(nullptr, false);
            box->setBoxToChildren(true);
        }
    }
    return QGraphicsPixmapItem::itemChange(change, value);
}
