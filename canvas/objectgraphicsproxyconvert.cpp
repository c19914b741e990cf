// ObjectGraphicsProxy: changing what an object is (mesh conversion, default state, kind) and
// the time bone that scrubs a sub-entity.
#include <QUndoStack>
#include <cmath>

#include "canvas/canvasitems.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/timebonemath.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/structure/editobjectcommand.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

// With undo this needs a canvas and its stack and changes nothing when either is absent; without
// undo it also runs for an item that has no canvas.
void ObjectGraphicsProxy::convertToSkin(bool withUndo)
{
    KelvaneCanvasScene* canvas = canvasScene();
    if (isSkinFragment() || (withUndo && !canvas))
        return;
    QUndoStack* stack = canvas ? canvas->undoStack() : nullptr;
    if (withUndo && !stack)
        return;
    // Taken before the kind, the parenting or the key changes, because the key written further
    // down stores this same mesh.
    currentSkin = SkinInfo(CanvasItems::cornersInParentBone(this), 2, 2);
    if (withUndo)
        canvas->startUndoWithSelection(name() + QStringLiteral("skin position set"), false, false);
    heldObjectType = SkinObjectType;
    if (Object* definition = object()) {
        // The edit goes into a copy: the command takes the old definition and the new one side by
        // side, and the path without undo assigns the copy back.
        Object skin(*definition);
        skin.setObjectType(SkinObjectType);
        DisplayInfo defaults = mappedCurrentInfo();
        defaults.setWidth(pixmap().width());
        defaults.setHeight(pixmap().height());
        skin.defaultState().displayInfo() = defaults;
        if (withUndo) {
            stack->push(new EditObjectCommand(definition, skin, QString()));
            canvas->createUndoForSprite(this, false, false, true, true, true);
        } else {
            *definition = skin;
        }
    }
    EntityInstance* owner = entityInstance();
    Animation* shown = owner ? owner->animation() : nullptr;
    if (shown && withUndo) {
        ObjectRef* own = ref(0, false);
        canvas->createUndoForSprite(this, false, false, true, true, true);
        ObjectGraphicsProxy* parent = parentProxy(nullptr, true);
        MainlineKey* inForce = owner->mainlineKey(false);
        if (parent && own && parent->ref(false) && inForce)
            stack->push(new ChangeParentingCommand(*inForce, canvas, own, parent->ref(false),
                                                   EntityInstance::identityInfo(), parent->currentInfo, true));
    }
    TimelineKey key = currentKey();
    // The corners were taken in the parent bone's space, so the mesh points already carry the
    // placement. Keeping the old pose in the key would apply it a second time.
    key.displayInfo() = EntityInstance::identityInfo();
    key.skinInfo() = currentSkin;
    if (withUndo) {
        if (Timeline* line = timeline())
            line->createUndoFromKey(key, canvas, false, false, false);
    }
    applyObjectType(true);
    if (withUndo)
        canvas->endUndoWithSelection(false, true, true);
}

void ObjectGraphicsProxy::setDefaultState(bool overwrite, bool withUndo)
{
    Object* definition = object();
    if (!definition)
        return;
    TimelineKey key = mappedCurrentKey();
    if (isSprite() || isSkinFragment()) {
        key.displayInfo().setWidth(pixmap().width());
        key.displayInfo().setHeight(pixmap().height());
    }
    // Overwriting a skin's default renews the mesh but not the pose: the stored pose replaces the
    // mapped one, including the pixmap size set just above.
    if (isSkinFragment() && definition->defaultStateSet() && overwrite) {
        key.displayInfo() = definition->defaultState().displayInfo();
    } else if (isBone() || isBox()) {
        const DisplayInfo parent = parentCurrentInfo();
        const DisplayInfo& defaults = definition->defaultState().displayInfo();
        // The item's scale is folded into the default size and the parent's scale is divided out.
        // With a default width of 200, a scale of 3 and a parent scale of 2, the new width is 200
        // * 3 / 2 = 300.
        const double width = defaults.width() * currentInfo.scaleX() / parent.scaleX();
        const double height = defaults.height() * currentInfo.scaleY() / parent.scaleY();
        // Under a zero-scale parent the divided size has no number: keep the unscaled one.
        key.displayInfo().setWidth(std::isfinite(width) ? width : defaults.width() * currentInfo.scaleX());
        key.displayInfo().setHeight(std::isfinite(height) ? height : defaults.height() * currentInfo.scaleY());
        // The fallback above still yields no number when the item's own scale is not finite; the
        // default size is used then.
        if (!std::isfinite(key.displayInfo().width()))
            key.displayInfo().setWidth(defaults.width());
        if (!std::isfinite(key.displayInfo().height()))
            key.displayInfo().setHeight(defaults.height());
    }
    definition->setDefaultState(key, overwrite, withUndo);
}

// The kind is read before applyObjectType runs, and that earlier value decides the rest. Bones and
// points are then posed again where they stand; other kinds are finished after the first call.
void ObjectGraphicsProxy::makeObjectToType(bool force)
{
    const ObjectType kind = objectType();
    applyObjectType(force);
    // A bone turns about its root, a point about its centre.
    if (kind != BoneObjectType && kind != PointObjectType)
        return;
    const double pivotX = kind == PointObjectType ? 0.5 : 0.0;
    refreshToDisplayInfo(DisplayInfo(pos().x(), pos().y(), currentInfo.angle(), currentInfo.scaleX(),
                                     currentInfo.scaleY(), pivotX, 0.5, currentInfo.alpha(), Qt::white, 200, 200),
                         false, nullptr, true, false, nullptr, nullptr);
}

// Turns the time bone's angle into a play ratio for the sub-entity, with the angles and times of
// the bone's own keys as the scale. Returns 0.0 and leaves the sub-entity alone when there are
// fewer than two keys, no parent or no carrier.
double ObjectGraphicsProxy::setSubEntTimeRatioToAngle()
{
    if (!subEntityTimeBone)
        return 0.0;
    EntityInstance* owner = entityInstance();
    Timeline* line = timeline();
    ObjectGraphicsProxy* parent = parentProxy(nullptr, true);
    if (!owner || !line || line->keyCount() < 2 || !parent)
        return 0.0;
    QVector<TimeBoneMath::AngleKey> keys;
    for (int i = 0; i < line->keyCount(); ++i) {
        if (TimelineKey* key = line->key(i))
            keys.append({key->displayInfo().angle(), key->time(true)});
    }
    ObjectGraphicsProxy* carrier = owner->subEntityProx();
    if (keys.size() < 2 || !carrier)
        return 0.0;
    // The parent's turn is taken out first: a bone at 100 degrees under a parent at 30 is looked
    // up at 70.
    const double cur = TimeBoneMath::normalizedAngle(currentInfo.angle() - parent->currentInfo.angle());
    const Animation* played = animation();
    const TimeBoneMath::Result result = TimeBoneMath::timeRatio(keys, cur, played ? played->length() : 0);
    // An angle outside the keyed pairs is not kept: the bone goes back to the end angle, with the
    // parent's turn added again.
    if (!result.inPair)
        setAngleTemporarily(parent->currentInfo.angle() + result.endAngle);
    carrier->currentEntityInfo.setTimeRatio(result.ratio);
    // The refresh gets a copy, and the ratio is written once more afterwards, so the carrier ends
    // with this ratio whatever the refresh stored.
    EntityInfo payload = carrier->currentEntityInfo;
    carrier->refreshSubEntity(&payload);
    carrier->currentEntityInfo.setTimeRatio(result.ratio);
    return result.ratio;
}
