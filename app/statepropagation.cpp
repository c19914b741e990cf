/*
 * Spreads the state of one object or one key over the other keys of its timeline or animation,
 * through commands on the main document's undo stack. Each copy method first gathers what it needs
 * and returns without touching the stack if something is missing, then opens a macro and pushes
 * its commands inside it. The snapshot pair has to be called in order: snapshot() stores a
 * transform and an address, and pasteRelativeDifference() compares the object's present transform
 * with the stored one.
 */
#include "app/statepropagation.h"

#include <QUndoStack>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/commands/refs/overwritezordercommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

namespace {

// Null while there is no main document; the copy and paste methods then do nothing.
QUndoStack* undoStack()
{
    KelxData* document = KelvaneSettings::mainKelx();
    return document ? document->undoStack() : nullptr;
}

double propertyOf(const DisplayInfo& info, StatePropagation::Property property)
{
    switch (property) {
    case StatePropagation::X: return info.x();
    case StatePropagation::Y: return info.y();
    case StatePropagation::ScaleX: return info.scaleX();
    case StatePropagation::ScaleY: return info.scaleY();
    case StatePropagation::Angle: return info.angle();
    case StatePropagation::Alpha: return info.alpha();
    }
    return 0.0;
}

void setProperty(DisplayInfo* info, StatePropagation::Property property, double value)
{
    switch (property) {
    case StatePropagation::X: info->setX(value); break;
    case StatePropagation::Y: info->setY(value); break;
    case StatePropagation::ScaleX: info->setScaleX(value); break;
    case StatePropagation::ScaleY: info->setScaleY(value); break;
    case StatePropagation::Angle: info->setAngle(value); break;
    case StatePropagation::Alpha: info->setAlpha(value); break;
    }
}

// The stored z index of every z reference becomes its position.
void renumber(MainlineKey* key)
{
    for (int i = 0; i < key->zRefCount(); ++i) {
        // An empty slot still uses up its number, so the index stays equal to the list position.
        if (ZRef* ref = key->zRef(i))
            ref->setLoadZIndex(i);
    }
}

// Moves the object's z reference in key from its position to target, counted
// in the list before it is taken out.
void moveZRef(QUndoStack* stack, MainlineKey* key, int objectId, int target)
{
    ZRef* own = key->zRefFromId(objectId);
    const int from = own ? key->zOrderFromRef(own) : -1;
    if (from < 0)
        return;
    // Taking the reference out shifts those above it down by one. In A, B, C, D, moving A from 0
    // to target 3 gives 2, hence B, C, A, D; moving D from 3 to target 1 stays 1, hence A, D, B,
    // C.
    const int to = target > from ? target - 1 : target;
    if (to == from)
        return;
    stack->push(new ChangeZOrderCommand(*key, from, to));
    renumber(key);
}

// The selected item's z reference in the key in force, with its key, object id and animation.
struct SelectedZRef
{
    explicit SelectedZRef(KelvaneCanvasScene* scene)
    {
        // Each lookup passes a null on to the next, so a failure ends as a null member or position
        // -1, which valid() rejects.
        ObjectGraphicsProxy* item = scene ? scene->selectedItem(0) : nullptr;
        ObjectRef* found = item ? item->ref(false) : nullptr;
        ref = dynamic_cast<ZRef*>(found);
        animation = item ? item->animation() : nullptr;
        key = ref ? ref->parentMainlineKey() : nullptr;
        position = key ? key->zOrderFromRef(ref) : -1;
    }
    // Includes the undo stack, so callers may use undoStack() unchecked after this.
    bool valid() const { return ref && animation && key && position >= 0 && undoStack(); }

    ZRef* ref = nullptr;
    Animation* animation = nullptr;
    MainlineKey* key = nullptr;
    int position = -1;
};

}

void StatePropagation::copyPropertyToAllKeys(KelvaneCanvasScene* scene, Property property)
{
    ObjectGraphicsProxy* item = scene ? scene->selectedItem(0) : nullptr;
    QUndoStack* stack = undoStack();
    if (!item || !stack)
        return;
    const double value = propertyOf(item->displayInfo(), property);
    Timeline* timeline = item->timeline();
    // An infinite or NaN value would otherwise be written into every key.
    if (!timeline || !std::isfinite(value))
        return;
    UndoMacroGuard step(stack, QStringLiteral("Copy Selected Property to All Frames"));
    for (int i = 0; i < timeline->keyCount(); ++i) {
        TimelineKey* key = timeline->key(i);
        if (!key)
            continue;
        // The command takes a whole transform, so start from the key's own and change one
        // property: with Alpha at 0.5, a key at x 10 keeps its x.
        DisplayInfo copy = key->displayInfo();
        setProperty(&copy, property, value);
        stack->push(new TimeKeyDisplayInfoChangeCommand(*key, copy, false));
    }
}

void StatePropagation::copyAbsoluteZOrder(KelvaneCanvasScene* scene)
{
    const SelectedZRef selected(scene);
    if (!selected.valid())
        return;
    QUndoStack* stack = undoStack();
    const int objectId = selected.ref->objectId();
    UndoMacroGuard step(stack, QStringLiteral("Copy Selected Absolute Z Order to All Frames"));
    for (int i = 0; i < selected.animation->mainlineKeyCount(); ++i) {
        MainlineKey* key = selected.animation->mainlineKey(i);
        ZRef* own = key ? key->zRefFromId(objectId) : nullptr;
        const int from = own ? key->zOrderFromRef(own) : -1;
        // Skips keys without the object and keys where it already has the position, among them the
        // selected key itself. Selected at 2, an object found at 0 in another key moves from 0 to
        // 2.
        if (from < 0 || from == selected.position)
            continue;
        stack->push(new ChangeZOrderCommand(*key, from, selected.position));
        renumber(key);
    }
}

void StatePropagation::copyRelativeZOrder(KelvaneCanvasScene* scene)
{
    const SelectedZRef selected(scene);
    if (!selected.valid())
        return;
    QUndoStack* stack = undoStack();
    const int objectId = selected.ref->objectId();
    ZRef* below = selected.position > 0 ? selected.key->zRef(selected.position - 1) : nullptr;
    ZRef* above = selected.key->zRef(selected.position + 1);
    const int belowId = below ? below->objectId() : -1;
    const int aboveId = above ? above->objectId() : -1;
    UndoMacroGuard step(stack, QStringLiteral("Copy Selected Relative Z Order to All Frames"));
    for (int i = 0; i < selected.animation->mainlineKeyCount(); ++i) {
        MainlineKey* key = selected.animation->mainlineKey(i);
        if (!key)
            continue;
        ZRef* lower = below ? key->zRefFromId(belowId) : nullptr;
        ZRef* upper = above ? key->zRefFromId(aboveId) : nullptr;
        int target = selected.position;
        // The lower neighbour wins when both are present. With S just over A in the selected key,
        // a key ordered S, B, A has A at 2, so the target is 3 and moveZRef() turns it into B, A,
        // S. In the selected key the result is the present position and nothing is pushed.
        if (lower)
            target = key->zOrderFromRef(lower) + 1;
        else if (upper)
            target = key->zOrderFromRef(upper);
        moveZRef(stack, key, objectId, target);
    }
}

void StatePropagation::copyZOrderToOtherFrames(KelvaneCanvasScene* scene)
{
    // The source is the instance's mainline key, not a selected item.
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    MainlineKey* key = instance ? instance->mainlineKey(false) : nullptr;
    Animation* animation = instance ? instance->animation() : nullptr;
    QUndoStack* stack = undoStack();
    if (!key || !animation || !stack)
        return;
    UndoMacroGuard step(stack, QStringLiteral("z order copied from key ")
                                   + QString::number(animation->indexOfMainlineKey(key))
                                   + QStringLiteral(" to all other keys"));
    stack->push(new OverwriteZOrderCommand(key));
}

void StatePropagation::snapshot(KelvaneCanvasScene* scene)
{
    // With none or several selected, the earlier snapshot stays in place.
    if (!scene || scene->selectedItems().size() != 1)
        return;
    ObjectGraphicsProxy* item = scene->selectedItem(0);
    Object* object = item ? item->object() : nullptr;
    if (!object)
        return;
    snapshotTransform = item->displayInfo();
    // An address and not a pointer is kept; pasteRelativeDifference() resolves it again before
    // use.
    snapshotObject = object->address();
}

void StatePropagation::pasteRelativeDifference(KelvaneCanvasScene* scene)
{
    Object* object = scene ? snapshotObject.object() : nullptr;
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    ObjectGraphicsProxy* item = object && instance ? instance->timelineProxy(object) : nullptr;
    QUndoStack* stack = undoStack();
    if (!item || !stack)
        return;
    const DisplayInfo now = item->displayInfo();
    const DisplayInfo& then = snapshotTransform;
    // Position and angle carry over as differences, scale and alpha as factors. From x 10 to 25
    // and scale 1 to 2, a key at x 100 with scale 0.5 becomes x 115 with scale 1.
    const double dx = now.x() - then.x();
    const double dy = now.y() - then.y();
    const double dAngle = now.angle() - then.angle();
    // A value that was 0 gives no ratio: that factor stays 1.
    auto ratio = [](double after, double before) {
        const double r = before != 0.0 ? after / before : 1.0;
        return std::isfinite(r) ? r : 1.0;
    };
    const double sx = ratio(now.scaleX(), then.scaleX());
    const double sy = ratio(now.scaleY(), then.scaleY());
    const double alpha = ratio(now.alpha(), then.alpha());
    // A ratio that is not finite falls back to 1, but a difference has no such fallback, so the
    // paste stops before the stack is touched.
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dAngle))
        return;

    // The key the change was made on: exactly at the current time.
    TimelineKey* current = item->actualCurrentKey(true);
    Timeline* timeline = current ? current->parentTimeline() : nullptr;
    const int index = timeline ? timeline->indexOfChild(current) : -1;
    if (!timeline || index < 0 || timeline->keyCount() < 2)
        return;
    UndoMacroGuard step(stack, QStringLiteral("Snapshot relative paste to all keys on ") + timeline->name());
    // The two selection commands enclose the key changes, so one of them also runs last when the
    // step is undone in reverse order.
    stack->push(new ObjectSelectionCommand(scene, false, false, false));
    for (int i = 0; i < timeline->keyCount(); ++i) {
        TimelineKey* key = timeline->key(i);
        // The current key already holds the change; adding dx again would take x from 25 to 40.
        if (!key || i == index)
            continue;
        DisplayInfo copy = key->displayInfo();
        copy.setX(copy.x() + dx);
        copy.setY(copy.y() + dy);
        copy.setAngle(copy.angle() + dAngle);
        copy.setScaleX(copy.scaleX() * sx);
        copy.setScaleY(copy.scaleY() * sy);
        copy.setAlpha(copy.alpha() * alpha);
        stack->push(new TimeKeyDisplayInfoChangeCommand(*key, copy, false));
    }
    stack->push(new ObjectSelectionCommand(scene, true, false, false));
}
