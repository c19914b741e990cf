// ObjectGraphicsProxy: the members that turn the item's canvas state into undoable keys.
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/tweeninfo.h"
#include "model/valkey_deprecated.h"

namespace {

// x and y from the item's position; relative to a parent bone unless worldSpace.
DisplayInfo keyedTransform(const ObjectGraphicsProxy* item, bool worldSpace)
{
    // The item keeps its own currentInfo, because only this copy takes the position and the
    // mapping.
    DisplayInfo info = item->currentInfo;
    info.setPos(item->pos());
    ObjectGraphicsProxy* parent = item->parentProxy(nullptr, true);
    // An item without a parent, or whose parent is not a bone, gives the same result for either
    // value of worldSpace.
    if (!worldSpace && parent && parent->isBone())
        info = info.mapToParentInfo(parent->currentInfo);
    return info;
}

}

// Builds a key at the owner's current time and returns it without touching the timeline. A default
// key comes back when the item has no timeline or no owner. Unlike createUndo(), it also fills in
// the file.
TimelineKey ObjectGraphicsProxy::timeKeyFromCurrentInfo(bool worldSpace) const
{
    EntityInstance* owner = entityInstance();
    if (!timeline() || !owner)
        return TimelineKey();
    TimelineKey key(keyedTransform(this, worldSpace), owner->currentTime(false));
    key.fileInfo() = currentFileInfo;
    if (isSubEntity())
        key.entityInfo() = currentEntityInfo;
    if (isSkinFragment())
        key.skinInfo() = currentSkin;
    return key;
}

// Takes the transform from mappedCurrentInfo() instead of keyedTransform(), and passes file,
// entity and skin along whatever kind of item this is.
TimelineKey ObjectGraphicsProxy::mappedCurrentKey() const
{
    return TimelineKey(currentFileInfo, mappedCurrentInfo(), TweenInfo(), 0, currentEntityInfo, ValKey_DEPRECATED(),
                       currentSkin);
}

// Hands the item's state to its timeline as a key that carries no file, so a change of image needs
// a command of its own. Without a timeline or an owner nothing is recorded.
void ObjectGraphicsProxy::createUndo(bool changeFlag)
{
    EntityInstance* owner = entityInstance();
    Timeline* line = timeline();
    if (!line || !owner)
        return;
    if (subEntityRootBone) {
        // Turning or moving a sub-entity's root bone moves the sub-entity object itself.
        if (ObjectGraphicsProxy* carrier = owner->subEntityProx()) {
            // The scale is read before currentInfo is overwritten and put back after it. A carrier
            // scaled 2 by 1 keeps that scale whatever the root bone's is. Without a carrier the
            // bone is keyed like any other item.
            const double scaleX = carrier->currentInfo.scaleX();
            const double scaleY = carrier->currentInfo.scaleY();
            carrier->currentInfo = currentInfo;
            carrier->currentInfo.setScaleX(scaleX);
            carrier->currentInfo.setScaleY(scaleY);
            carrier->createUndo(changeFlag);
            return;
        }
    }
    TimelineKey key(keyedTransform(this, false), owner->currentTime(false));
    if (isSubEntity())
        key.entityInfo() = currentEntityInfo;
    if (isSkinFragment())
        key.skinInfo() = currentSkin;
    line->createUndoFromKey(key, canvasScene(), changeFlag, false, false);
}

// Walks the tree from parent to child and keys the items that do not inherit a changed component,
// such as a child with inhAngle() false when angleChanged is true. An item without a definition
// ends the walk for its whole branch.
void ObjectGraphicsProxy::keyNonInheritingProxies(bool skipSelf, bool angleChanged, bool posChanged, bool scaleChanged)
{
    const Object* definition = objectConst();
    if (!definition)
        return;
    // An anchored item is keyed whichever flags are set. skipSelf spares just the item the walk
    // starts from, since children are passed false.
    if (!skipSelf
        && ((angleChanged && !definition->inhAngle()) || (posChanged && !definition->inhPos())
            || (scaleChanged && !definition->inhScale()) || definition->anchored()))
        createUndo(true);
    // Worked out after the item's own test, so ikMoved counts as a change of angle for the
    // children but not for the item itself. Once true, it stays true all the way down the branch.
    const bool passedAngle = angleChanged || ikMoved;
    for (ObjectGraphicsProxy* child : childrenProxys(nullptr))
        child->keyNonInheritingProxies(false, passedAngle, posChanged, scaleChanged);
}

// Follows the bone children of the model, not the child items of the canvas, and keys each item
// before its descendants. Ids with no item on the canvas are skipped.
void ObjectGraphicsProxy::createUndosForSelfAndDescendants()
{
    createUndo(false);
    ObjectRef* own = ref(false);
    KelvaneCanvasScene* canvas = canvasScene();
    if (!own || !canvas)
        return;
    // A local list, so the recursive calls do not disturb the loop over it.
    const QVector<ObjectRef::ChildId> children = own->boneChildren();
    for (const ObjectRef::ChildId& child : children) {
        if (ObjectGraphicsProxy* item = canvas->objectIdProxy(child.first, nullptr))
            if (item != this)
                item->createUndosForSelfAndDescendants();
    }
}
