/*
 * Shows one animation of an entity on the canvas, with a graphics item for each timeline's object
 * and nested instances for sub-entities and onion skins. Switching the animation rebinds or
 * replaces the items and then goes through setCurrentTime(), which clamps the time and calls
 * refresh(). refresh() first takes z order and parents from the mainline key, then poses the
 * items, shows them, and goes on to the sub-entities and onion skins. The items and their ids lie
 * in two parallel lists that must change together. Entity and animation are kept as addresses and
 * looked up at each use.
 */
#include "canvas/entityinstance.h"

#include <QGraphicsScene>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "canvas/canvasitems.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstancecollection.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/onionskinentityinstance.h"
#include "canvas/skinsatellite.h"
#include "canvas/subentityinstance.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/kelxdata.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/boneref.h"
#include "model/zorderref.h"

namespace {

// Nested sub-entities beyond these bounds are not drawn: far more than any real character holds.
const int MaxSubEntityDepth = 32;
const int MaxSubEntityInstances = 2000;

// A round is one outermost pose with everything it poses inside it.
unsigned int poseRound = 0;
// How many refresh() calls are running inside one another. The call that raises it from 0 opens a
// new round, and the one that brings it back to 0 clears runningPoseRound.
int poseNesting = 0;

// How many instances this one is nested in.
int nestingDepth(const EntityInstance* instance)
{
    int depth = 0;
    for (const KelvaneModelItem* walk = instance->parent(); walk && CanvasItems::entityInstance(walk, false);
         walk = walk->parent()) {
        // Counting ends one past the limit, so the answer is 33 at most and a very long parent
        // chain costs no more than that.
        if (++depth > MaxSubEntityDepth)
            break;
    }
    return depth;
}

// Deletes the instance at index (the last for -1); a null entry just leaves the list.
template <typename Instance>
void deleteInstanceAt(QVector<Instance*>& list, int index)
{
    if (index == -1)
        index = list.size() - 1;
    if (index < 0 || index >= list.size())
        return;
    // A live instance is deleted without touching the list: its row goes when the destructor lets
    // go of the parent. Removing the row here as well could take out the neighbour that moved into
    // it.
    if (Instance* instance = list.at(index))
        delete instance;
    else
        list.remove(index);
}

// Most frames leave an item's z as it was; Qt would still build and pass it round as variants.
void setZIfChanged(QGraphicsItem* item, double z)
{
    if (item->zValue() != z)
        item->setZValue(z);
}

// Deletes every instance from the last; an instance takes itself off the list
// when it can, and is taken off here when it did not.
template <typename Instance>
void deleteAllInstances(QVector<Instance*>& list)
{
    while (!list.isEmpty()) {
        Instance* instance = list.last();
        delete instance;
        // Only the pointer's value is compared, since the instance is already gone. Without this
        // removal the loop would meet the same row again and delete it twice.
        if (!list.isEmpty() && list.last() == instance)
            list.removeLast();
    }
}

// Takes the instance off the list and, when it hangs from owner, off owner.
template <typename Instance>
void removeInstance(QVector<Instance*>& list, Instance* instance, const EntityInstance* owner)
{
    const int index = list.indexOf(instance);
    if (index < 0)
        return;
    // The row goes before the parent does: if letting go of the parent calls back here, indexOf()
    // finds nothing and that call ends at once.
    list.remove(index);
    if (instance->parent() == owner)
        instance->setNewParentItem(nullptr);
}

}

EntityInstance::EntityInstance(Entity* entity, Animation* animation, EntityInstance* onionParent)
    : onionParentInstance(onionParent)
{
    // While busy is set, refresh() returns at once, so the two calls below bind the animation and
    // the time without posing a half-built instance.
    busy = true;
    if (entity) {
        entityAddress = entity->address();
        if (!animation && entity->animationCount() > 0)
            animation = entity->animation(0);
    }
    setCurrentAnimation(animation, KelvaneSettings::updateStamp());
    setCurrentTime(0, false, false, false, false, KelvaneSettings::updateStamp(), identityInfo(), nullptr, 0.0);
    busy = false;
}

EntityInstance::~EntityInstance()
{
    clearAllLinksAndChildren();
    if (parent())
        setNewParentItem(nullptr);
}

DisplayInfo EntityInstance::identityInfo()
{
    return DisplayInfo(0, 0, 0, 1, 1, 0, 0, 1, QColor(Qt::white), 200, 200);
}

void EntityInstance::clearAllLinksAndChildren()
{
    // Taken off the lists whole, then deleted in the order they were made: a deleted
    // item finds no row to leave, where taking each off the front moved every item
    // behind it and the item's own leaving searched the rest of the list.
    const QVector<ObjectGraphicsProxy*> items = std::exchange(proxies, QVector<ObjectGraphicsProxy*>());
    proxyIds.clear();
    // Row hints from the old list may remain, since proxyFromObjectId() checks a hint against its
    // row before using it. A count of 0 makes it file the rows added from now on.
    hintedRows = 0;
    for (ObjectGraphicsProxy* item : items) {
        if (!item)
            continue;
        if (QGraphicsScene* own = item->QGraphicsItem::scene())
            own->removeItem(item);
        delete item;
    }
    deleteAllInstances(onionSkins);
    deleteAllInstances(subEntities);
}

void EntityInstance::removeChildItem(KelvaneModelItem* item)
{
    if (!item)
        return;
    // The type tag alone decides the cast and the list. A new kind of child needs a case here and
    // in indexOfChild(); other kinds are ignored.
    switch (item->kelvaneItemType()) {
    case SubEntityInstanceItem:
        removeSubProx(static_cast<SubEntityInstance*>(item));
        break;
    case OnionSkinEntityInstanceItem:
        removeOnion(static_cast<OnionSkinEntityInstance*>(item));
        break;
    case ObjectGraphicsProxyItem:
        removeProxy(static_cast<ObjectGraphicsProxy*>(item));
        break;
    default:
        break;
    }
}

int EntityInstance::indexOfChild(const KelvaneModelItem* item) const
{
    if (!item)
        return -1;
    switch (item->kelvaneItemType()) {
    case SubEntityInstanceItem:
        return subEntities.indexOf(static_cast<SubEntityInstance*>(const_cast<KelvaneModelItem*>(item)));
    case OnionSkinEntityInstanceItem:
        return onionSkins.indexOf(static_cast<OnionSkinEntityInstance*>(const_cast<KelvaneModelItem*>(item)));
    case ObjectGraphicsProxyItem:
        return proxies.indexOf(static_cast<ObjectGraphicsProxy*>(const_cast<KelvaneModelItem*>(item)));
    default:
        return -1;
    }
}

// Binding

void EntityInstance::setup(Entity* entity, Animation* animation, EntityInstance* onionParent)
{
    if (!entity)
        return;
    onionParentInstance = onionParent;
    if (KelvaneCanvasScene* canvas = scene()) {
        // The switch of animation below can delete items the transform box holds, so the box lets
        // go of them first.
        if (canvas->transformBox())
            canvas->transformBox()->clearChildren();
    }
    entityAddress = entity->address();
    if (!animation && entity->animationCount() > 0)
        animation = entity->animation(0);
    setCurrentAnimation(animation, KelvaneSettings::updateStamp());
    // Other instances keep their old time, clamped to the new animation's length by the switch
    // above; an onion skin goes back to 0 until it is posed at its key.
    if (onionParent)
        setCurrentTime(0, false, false, false, false, KelvaneSettings::updateStamp(), identityInfo(), nullptr, 0.0);
}

// More than a getter: when the stored address finds no entity, the instance moves to the
// document's first entity and that entity's first animation, which rebinds items and poses them.
// entityIndex() asks without this effect and may answer null.
Entity* EntityInstance::entity()
{
    if (!entityAddress.isEmpty()) {
        if (Entity* found = entityAddress->entity())
            return found;
    }
    KelxData* document = kelxData();
    if (!document || document->entityCount() == 0)
        return nullptr;
    Entity* first = document->entity(0);
    if (!first)
        return nullptr;
    // Stored before the switch, because code reached from setCurrentAnimation() can ask for
    // entity() again and must find it rather than start this fallback once more.
    entityAddress = first->address();
    if (first->animationCount() > 0)
        setCurrentAnimation(first->animation(0), KelvaneSettings::updateStamp());
    return first;
}

// Like entity(), this can change the instance: with no animation found it switches to the entity's
// first one. Use currentAnimationIndex() where a lookup must not rebind or pose anything.
Animation* EntityInstance::animation()
{
    if (!animationAddress.isEmpty()) {
        if (Animation* found = animationAddress->animation())
            return found;
    }
    Entity* owner = entity();
    Animation* first = owner && owner->animationCount() > 0 ? owner->animation(0) : nullptr;
    if (!first)
        return nullptr;
    setCurrentAnimation(first, KelvaneSettings::updateStamp());
    return animationAddress.isEmpty() ? nullptr : animationAddress->animation();
}

Entity* EntityInstance::entityIndex() const
{
    return entityAddress.isEmpty() ? nullptr : entityAddress->entity();
}

Animation* EntityInstance::currentAnimationIndex() const
{
    return animationAddress.isEmpty() ? nullptr : animationAddress->animation();
}

KelvaneCanvasScene* EntityInstance::scene() const
{
    return EditorContext::mainScene;
}

KelxData* EntityInstance::kelxData() const
{
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->model() : nullptr;
}

Object* EntityInstance::subEntityObject() const
{
    return subEntityObjectAddress.isEmpty() ? nullptr : subEntityObjectAddress->object();
}

void EntityInstance::setSubEntityObject(Object* object)
{
    subEntityObjectAddress = object ? AddressWrapper(object->address()) : AddressWrapper();
}

MainlineKey* EntityInstance::mainlineKey(bool exact)
{
    Animation* shown = animation();
    return shown ? shown->mainlineKeyFromTime(time, exact) : nullptr;
}

void EntityInstance::keyAtCurvedTime(Timeline* line, TimelineKey* out, bool flag, int* fromIndex)
{
    const int at = currentTime(true);
    // During a pose the two mainline keys around the eased time are already known and are passed
    // along. They hold only for timelines of the posed animation; a line of another one, such as
    // the animation blended from, goes by the time alone.
    if (posedCurvedTimeValid && posedCurvedTimeFor == time && posedKeysOf && line->parentAnimation() == posedKeysOf)
        line->keyFromTime(out, at, flag, posedKeyInForce, posedKeyAfter, fromIndex);
    else
        line->keyFromTime(out, at, flag, nullptr, fromIndex);
}

// Answers the plain time, or the time eased by the mainline key in force when curved is true.
// During a pose the eased time comes from what refresh() stored, unless the time has changed
// since.
int EntityInstance::currentTime(bool curved)
{
    if (!curved)
        return time;
    if (posedCurvedTimeValid && posedCurvedTimeFor == time)
        return posedCurvedTime;
    MainlineKey* key = mainlineKey(false);
    if (!key)
        return time;
    const double eased = key->curvedTime(time);
    // The eased time is cut toward zero, so 41.9 becomes 41; a result that is not finite falls
    // back to the plain time.
    return std::isfinite(eased) ? static_cast<int>(std::trunc(eased)) : time;
}

QString EntityInstance::currentAnimationName()
{
    Animation* shown = animation();
    return shown ? shown->name() : QString();
}

void EntityInstance::stopSounds()
{
    if (Animation* shown = animation())
        shown->stopSounds();
}

// Looks at this instance first and then up its parents, ending at the first parent that is not an
// instance. It goes through currentAnimationIndex(), so asking does not switch an ancestor to its
// first animation. The guard ends a chain that loops.
bool EntityInstance::hasAncestorPlaying(Animation* played) const
{
    if (!played)
        return false;
    int guard = 0;
    for (const KelvaneModelItem* walk = this; walk && guard < 10000; walk = walk->parent(), ++guard) {
        const EntityInstance* instance = CanvasItems::entityInstance(walk, false);
        if (!instance)
            break;
        if (instance->currentAnimationIndex() == played)
            return true;
    }
    return false;
}

// Switching the animation

void EntityInstance::setCurrentAnimation(Animation* newAnimation, QTime stamp)
{
    // Null only forgets the address: the items stay and nothing is posed. The next call of
    // animation() picks the entity's first animation again.
    if (!newAnimation) {
        animationAddress = AddressWrapper();
        return;
    }
    animationAddress = newAnimation->address();
    // The items shown before; those the new animation's timelines do not claim go.
    const QVector<unsigned int> shownIds = proxyIds;
    QSet<unsigned int> claimedIds;
    Animation* shown = currentAnimationIndex();
    KelvaneCanvasScene* canvas = scene();
    if (shown) {
        if (Entity* owner = shown->parentEntity())
            entityAddress = owner->address();
        const bool qualifies = playsSubEntity() && shown->qualifiesForBoneAngleSetup();
        // The new items are made one after another, in row order, before any is bound: every
        // pose walks them all, and made in the binding loop each would lie apart from the next,
        // past what binding it allocates.
        // The objects that have an item, gathered once: an object without one is not
        // searched for through all the items, once per row.
        QSet<int> withItems;
        for (ObjectGraphicsProxy* item : qAsConst(proxies)) {
            if (item)
                withItems.insert(item->objectId);
        }
        // Without a canvas the list is empty, because bindNewTimelineSprite() refuses to bind an
        // item then.
        QVector<ObjectGraphicsProxy*> made(canvas ? shown->timelineCount() : 0, nullptr);
        for (int i = 0; i < made.size(); ++i) {
            Timeline* line = shown->timeline(i);
            if (line && !withItems.contains(line->objectId()))
                made[i] = new ObjectGraphicsProxy(0, this, nullptr, -1);
        }
        for (int i = 0; canvas && i < shown->timelineCount(); ++i) {
            Timeline* line = shown->timeline(i);
            if (!line)
                continue;
            ObjectGraphicsProxy* item = withItems.contains(line->objectId()) ? proxyFromObjectId(line->objectId()) : nullptr;
            if (item) {
                item->setToTimeline(line, nullptr);
                claimedIds.insert(item->uniqueId());
            } else {
                // The exchange hands the item over and empties its slot, so that qDeleteAll()
                // below does not delete an item that is now bound or already deleted.
                item = bindNewTimelineSprite(line, -1, std::exchange(made[i], nullptr));
                if (!item)
                    continue;
                // Lets a later timeline of the same object find this item instead of getting a
                // second one; the item made in advance for that row then stays in made.
                withItems.insert(item->objectId);
            }
            if (playsSubEntity()) {
                item->inSubEntity = true;
                const QString objectName = item->name();
                // The two named bones are marked only when the animation qualifies for the bone
                // angle setup. The other items bound here, including those two bones when it does
                // not qualify, lose the selectable flag.
                if (qualifies && objectName == QLatin1String("bone_000"))
                    item->subEntityRootBone = true;
                else if (qualifies && objectName == QLatin1String("bone_001"))
                    item->subEntityTimeBone = true;
                else
                    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
            }
        }
        // Items made for rows that found one of their own on the way.
        qDeleteAll(made);
    }
    for (unsigned int id : shownIds) {
        if (claimedIds.contains(id))
            continue;
        // The row is searched for again for each id, since every deletion moves the rows behind
        // it. An id already gone gives -1 and is skipped, and an item in no scene is left alone.
        const int index = proxyIds.indexOf(id);
        ObjectGraphicsProxy* item = index >= 0 ? proxies.at(index) : nullptr;
        if (item && item->QGraphicsItem::scene())
            deleteTimelineSprite(item);
    }
    // Poses at the time shown before, clamped to the new length: 900 in an animation of length 500
    // becomes 500.
    setCurrentTime(time, true, false, false, false, KelvaneSettings::updateStamp(), identityInfo(), nullptr, 0.0);
    // What follows concerns outer instances only: a nested one or an onion skin has no transform
    // box, makes no onions from here and leaves the sweep to the outer one.
    if (isOnionSkin() || playsSubEntity())
        return;
    if (canvas && canvas->entityInstance(-1) == this && canvas->transformBox()) {
        TransformControlItemGroup* box = canvas->transformBox();
        box->setIdentityState(box->primaryChild(), true);
        box->setBoxToChildren(true);
    }
    const int wanted = setOnionSkinToAnimation(stamp, false);
    // A negative answer deletes nothing here. From 0 up it is the number of onion skins in use,
    // and the surplus goes from the end of the list.
    if (wanted >= 0) {
        while (onionSkins.size() > wanted)
            deleteOnion(-1);
    }
    if (shown) {
        for (int i = 0; i < subEntities.size(); ++i) {
            SubEntityInstance* sub = subEntities.at(i);
            Object* played = sub ? sub->subEntityObject() : nullptr;
            // A nested instance lasts only while the new animation has a timeline for the object
            // it plays. The deleted row closes up, so the index steps back to look at the one that
            // moved into its place.
            if (!played || !shown->timelineFromObjectId(played->id())) {
                deleteSubEnt(i);
                --i;
            }
        }
    }
    if (canvas && parent() && parent()->kelvaneItemType() == EntityInstanceCollectionItem)
        canvas->clearUnusedProxys();
}

void EntityInstance::setCurrentAnimation(const QString& name)
{
    Entity* owner = entity();
    // The first animation of that name wins; if none matches, the current one stays.
    for (int i = 0; owner && i < owner->animationCount(); ++i) {
        if (owner->animation(i) && owner->animation(i)->name() == name) {
            setCurrentAnimation(owner->animation(i), KelvaneSettings::updateStamp());
            return;
        }
    }
}

// Posing

void EntityInstance::setCurrentTime(int newTime, bool newAnimation, bool quiet, bool updateOnions, bool anchorIk,
                                    QTime stamp, DisplayInfo parentInfo, Animation* blendFrom, double blendRatio)
{
    Animation* shown = animation();
    KelvaneCanvasScene* canvas = scene();
    if (!shown) {
        time = 0;
    } else {
        // The end itself is allowed: with a length of 1000, 1200 becomes 1000 and -5 becomes 0. A
        // negative length counts as 0.
        time = qBound(0, newTime, std::max(0, shown->length()));
        // The key is looked up after time is set, because mainlineKey() reads the clamped time and
        // not newTime.
        refresh(false, newAnimation, quiet, updateOnions, stamp, false, parentInfo, blendFrom, blendRatio, false,
                mainlineKey(false));
        // Only a pose of the main instance that is not quiet moves the transform box; nested
        // instances and onion skins would otherwise pull it to items the user has not selected.
        if (!quiet && canvas && canvas->entityInstance(-1) == this && canvas->transformBox()) {
            TransformControlItemGroup* box = canvas->transformBox();
            if (box->childCount() == 1) {
                box->setIdentityState(box->primaryChild(), true);
            } else {
                box->setIdentityState(nullptr, true);
                box->setBoxToChildren(true);
                box->setIdentityState(nullptr, false);
            }
            box->setBoxToChildren(true);
            box->refreshChildrenLocalCoords();
            if (anchorIk) {
                // The anchors are taken from the pose just made, so this comes after refresh() and
                // before doAnchoredIk().
                refreshIkAnchors();
                canvas->doAnchoredIk(false, nullptr);
            }
        }
    }
    if (canvas && canvas->transformBox())
        canvas->transformBox()->refreshObjectForm();
    if (canvas && canvas->entityInstance(-1) == this)
        canvas->skinTransformControls()->refreshSkin(false);
}

// Poses the whole instance at the current time. A null key means the one in force is looked up.
// quiet leaves out the refreshed signal and, for an outer instance, the change of visibility, and
// it also leaves the onion skins alone unless updateOnions is set. Every return must report the
// end of the refresh, to pair with the start reported first.
void EntityInstance::refresh(bool noRefreshedSignal, bool newAnimation, bool quiet, bool updateOnions, QTime stamp,
                             bool proxyFlag, DisplayInfo parentInfo, Animation* blendFrom, double blendRatio,
                             bool ignoredFlag, MainlineKey* key)
{
    Q_UNUSED(ignoredFlag);
    KelvaneSettings::reportRefreshStart();
    // A call that arrives while this instance is being posed or built is dropped, not queued. The
    // stamp check after the pose makes up for it when lastUpdateTime has moved on meanwhile.
    if (busy) {
        KelvaneSettings::reportRefreshEnd();
        return;
    }
    busy = true;
    Animation* shown = animation();
    if (!shown) {
        busy = false;
        KelvaneSettings::reportRefreshEnd();
        return;
    }
    ++poseTotal;
    if (poseNesting++ == 0)
        runningPoseRound = ++poseRound;
    // Marks this instance as posed in the running round, so that an outer instance meeting it in
    // its loop over sub-entities does not pose it a second time.
    posedRound = poseRound;
    if (!key)
        key = shown->mainlineKeyFromTime(time, false);
    // Worked out once for the whole pose: currentTime(true) and keyAtCurvedTime() answer from
    // these fields for as long as the valid flag stands, instead of easing the time again for each
    // item.
    posedCurvedTime = currentTime(true);
    posedCurvedTimeFor = time;
    posedCurvedTimeValid = true;
    posedKeysOf = shown;
    shown->mainlineKeysAround(posedCurvedTime, &posedKeyInForce, &posedKeyAfter);
    // Must come before the posing, which relies on the parentObjectId and the reference this gives
    // each item; with old parents the trees would be walked wrongly.
    refreshZToMainlineKey(key, true, false);
    // previousTime is brought up to date only after the items are shown, so a second pose at the
    // same time triggers no sounds.
    if (time != previousTime)
        playSoundKeys(quiet);

    const bool subOrOnion = isOnionSkin() || playsSubEntity();
    // A blend poses each object between its pose in the other animation and this one.
    const bool blending = blendFrom && blendFrom != shown && std::isfinite(blendRatio) && blendRatio < 1.0;
    // Every tree is posed first and its items shown after, in row order: the order the items
    // lie in memory, and the pose's data and Qt's are each walked in one pass.
    holdingShows = true;
    // The row pass is tried only without a blend. When it answers false it may have posed some
    // items already; the loop below then starts again from each item without a parent.
    if (blending || !poseTreesInRowOrder(parentInfo, quiet, proxyFlag, key)) {
        for (int i = 0; i < proxies.size(); ++i) {
            ObjectGraphicsProxy* item = proxies.at(i);
            if (!item || item->parentObjectId != -1)
                continue;
            if (!quiet)
                item->setVisible(true);
            Timeline* blendLine = blending ? blendFrom->timelineFromObjectId(item->objectId) : nullptr;
            item->refresh(&parentInfo, nullptr, newAnimation, true, proxyFlag, blendLine, blendRatio,
                          playsSubEntity(), key);
        }
    }
    holdingShows = false;
    for (int i = 0; i < proxies.size(); ++i) {
        ObjectGraphicsProxy* item = proxies.at(i);
        if (!item)
            continue;
        item->showHeldPose();
        // Showing the pose may have changed the list, so the row is checked before the item is
        // used again. Without a key the visibility is left as it is.
        if (!key || i >= proxies.size() || proxies.at(i) != item)
            continue;
        // A quiet pose of an outer instance leaves visibility alone. In a sub-entity or onion skin
        // it is still set for items other than bones, so bones hidden by hideBones() do not come
        // back.
        if (quiet && (!subOrOnion || item->isBone()))
            continue;
        // The reference found for the item in this pose's key shows it; else the key is searched.
        const bool shownNow = item->posedRef()
            || key->refFromTimeline(item->timeline(), -1) != nullptr;
        item->setVisible(shownNow);
        if (!subEntities.isEmpty() && item->isSubEntity()) {
            SubEntityInstance* inner = subEntity(item, false);
            if (inner && !shownNow) {
                // Only the nested instance's items go; the instance stays with its animation,
                // which is what the branch below fills it from when the item is shown again.
                inner->deleteAllProxys();
            } else if (inner && inner->timelineProxyCount() == 0 && inner->animation()
                       && inner->animation()->timelineCount() > 0) {
                // Shown again after a key without it: its items come back, posed at the item.
                inner->setCurrentAnimation(inner->animation(), stamp);
                item->refreshSubEntity(nullptr);
            }
        }
    }
    // From here on the stored eased time no longer counts, and later callers work it out from the
    // key in force.
    posedCurvedTimeValid = false;
    previousTime = time;
    KelvaneCanvasScene* canvas = scene();
    // The panels follow the shown instance: a sub-entity's or an onion's pose is not theirs.
    if (!noRefreshedSignal && key && !quiet && canvas && canvas->entityInstance(-1) == this)
        canvas->emitRefreshedInstances(this);
    for (int i = 0; i < subEntities.size(); ++i) {
        SubEntityInstance* sub = subEntities.at(i);
        ObjectGraphicsProxy* carrier = sub ? sub->subEntityProx() : nullptr;
        // One its item posed in this round is posed already, with everything nested in it.
        if (carrier && sub->posedRound != poseRound)
            sub->refresh(noRefreshedSignal, newAnimation, true, false, stamp, false,
                         carrier->currentInfo, nullptr, 0.0, false, nullptr);
    }
    // -2 means the onion skins were not settled and none is deleted, -1 that no key lies in range
    // and all go, and from 0 up how many to keep.
    int wanted = -2;
    if (!isOnionSkin() && !(quiet && !updateOnions)) {
        wanted = setOnionSkinToAnimation(stamp, updateOnions);
        // The sweep covers the whole scene: the outermost pose does it once for all nested ones.
        if (canvas && !playsSubEntity())
            canvas->clearUnusedProxys();
    }
    if (--poseNesting == 0)
        runningPoseRound = 0;
    // Cleared before the repeat below, which would otherwise be dropped as a call made during the
    // pose.
    busy = false;
    if (KelvaneSettings::lastUpdateTime.isValid() && stamp < KelvaneSettings::lastUpdateTime) {
        // A newer request came while events ran: pose once more, by the key in force now.
        refresh(noRefreshedSignal, newAnimation, quiet, updateOnions, KelvaneSettings::lastUpdateTime, false,
                identityInfo(), nullptr, 0.0, false, nullptr);
        KelvaneSettings::reportRefreshEnd();
        return;
    }
    // With 5 onion skins and 2 wanted, the last three go; -1 counts as 0 and empties the list.
    while (wanted >= -1 && onionSkins.size() > std::max(0, wanted) && !isOnionSkin() && (!quiet || updateOnions))
        deleteOnion(-1);
    KelvaneSettings::reportRefreshEnd();
}

// Poses the items in a single walk over the rows instead of tree by tree, which works only when
// each parent's row comes before its children's. Returns false when the order or the references do
// not allow it, and refresh() then poses the trees. The key it gave up on is remembered, so that
// the next pose by the same key goes to the trees at once.
bool EntityInstance::poseTreesInRowOrder(DisplayInfo& parentInfo, bool quiet, bool reloadImage, MainlineKey* key)
{
    if (!key || key == treeOrderKey)
        return false;
    // A new number for each walk tells rows already met from the rest, without clearing a mark on
    // every item first.
    const unsigned int pass = ++rowPasses;
    const bool nested = playsSubEntity();
    // The trees pose every item its parent lists, once: so does this pass when each posed
    // item's parent lists it and the lists name no other item.
    int listed = 0;
    int posedChildren = 0;
    auto giveUp = [this, key]() {
        treeOrderKey = key;
        return false;
    };
    // Posed from the keys alone, so the transform before the pose is not asked for.
    DisplayInfo unused;
    for (int i = 0; i < proxies.size(); ++i) {
        ObjectGraphicsProxy* item = proxies.at(i);
        if (!item)
            continue;
        if (item->refreshing)
            return giveUp();
        item->rowPass = pass;
        item->rowPassPosed = false;
        ObjectGraphicsProxy* parentItem = nullptr;
        if (item->parentObjectId != -1) {
            parentItem = proxyFromObjectId(item->parentObjectId);
            // An item no tree reaches stays as it is, as it would under the trees.
            if (!parentItem)
                continue;
            // The parent has not been met yet, so its transform is still the old one. A child in
            // row 0 with its parent in row 3 ends the walk here, as does an item that is its own
            // parent.
            if (parentItem == item || parentItem->rowPass != pass)
                return giveUp();
            ObjectRef* parentRef = parentItem->posedRef();
            // The parent was met but no tree reaches it, so the child is not reached either and
            // keeps its old pose. It is not counted, and its own children are skipped the same
            // way.
            if (!parentItem->rowPassPosed)
                continue;
            if (!parentRef)
                return giveUp();
            // The parent id alone is not enough: the trees go by the list of children in the
            // parent's reference, so an item that list does not name is left unposed here too.
            const QVector<ObjectRef::ChildId>& children = parentRef->boneChildren();
            const int id = item->objectId;
            if (std::none_of(children.begin(), children.end(),
                             [id](const ObjectRef::ChildId& child) { return child.first == id; }))
                continue;
            ++posedChildren;
        } else if (!quiet) {
            item->setVisible(true);
        }
        item->inSubEntity = nested;
        File* pivotFile = nullptr;
        // The parent's currentInfo is already that of this pose, since its row came earlier; an
        // item without a parent starts from the transform given to the whole instance.
        if (!item->poseFromKeys(parentItem ? &parentItem->currentInfo : &parentInfo, &pivotFile, true, key, &unused))
            return giveUp();
        item->keepUninherited(item->currentInfo, true, unused);
        item->rowPassPosed = true;
        item->showOrHold(pivotFile, reloadImage);
        if (ObjectRef* own = item->posedRef()) {
            // Adds up how many children the posed items list, to be compared with the number of
            // children really posed.
            listed += own->boneChildren().size();
        } else {
            // With no reference of its own the item has no list to count. If the key still yields
            // children for it, the totals below could not account for them, so the trees take
            // over.
            ObjectGraphicsProxy::ChildList children;
            item->collectChildren(key, children);
            if (!children.isEmpty())
                return giveUp();
        }
    }
    // Each child counted was named by its parent, so equal totals mean that no listed child was
    // passed over. If a parent lists 2 children and only 1 was posed, 2 and 1 differ and the trees
    // are posed instead.
    return listed == posedChildren || giveUp();
}

// Plays sounds for the step from previousTime to time, so it must run before refresh() updates
// previousTime. The volume follows the keys as they are passed over.
void EntityInstance::playSoundKeys(bool quiet)
{
    Animation* shown = animation();
    if (!shown)
        return;
    const double c = time, p = previousTime, length = shown->length();
    // A copy, shared and not copied unless the list is made again meanwhile.
    const QVector<Timeline*> lines = shown->soundTimelines();
    for (Timeline* line : lines) {
        Object* sound = line->object();
        if (!sound)
            continue;
        for (int k = 0; k < line->keyCount(); ++k) {
            TimelineKey* key = line->key(k);
            if (!key)
                continue;
            const double at = key->time(true);
            if (KelvaneSettings::playSound == 1 || KelvaneSettings::playSound == 2) {
                // A key exactly at the new time plays even in a quiet pose, and it ends the walk
                // over this line.
                if (at == c) {
                    sound->playSound();
                    break;
                }
                const double d = c - p;
                // The step is measured the shorter way round the loop. With length 1000, going
                // from 900 to 100 counts as 200 forward and not 800 back, so s becomes -100 and e
                // stays 100.
                double s = p, e = c;
                if (d > 0 && !(d < length - c + p))
                    e = c - length;
                else if (d < 0 && c - p + length < p - c)
                    s = p - length;
                // A jump from 0 to the end of an animation of length 1000 gives e = 0, equal to s;
                // this test keeps the division below from dividing by zero.
                if (!quiet && s != e) {
                    const double r = (at - s) / (e - s);
                    // r is the key's place along the step, whichever way it runs: from -100 to
                    // 100, a key at 50 lies at 0.75. Both ends are left out, as a key at the new
                    // time is dealt with above.
                    if (r > 0.0 && r < 1.0)
                        sound->playSound();
                }
            }
            sound->setVolume(key->soundInfo().volume);
        }
    }
}

// Goes to the mainline key after the one in force, or to time 0 when there is none. With keys at
// 0, 100 and 200, time 150 goes to 200 and 200 goes to 0.
void EntityInstance::incCurrentKey()
{
    Animation* shown = animation();
    MainlineKey* key = mainlineKey(false);
    if (!shown || !key)
        return;
    const int index = shown->indexOfMainlineKey(key);
    MainlineKey* next = shown->mainlineKey(index + 1);
    setCurrentTime(next ? next->currentTime() : 0, false, false, true, false, KelvaneSettings::updateStamp());
    // setOnionSkinToAnimation() builds onions only for a stamp equal to lastUpdateTime, so the
    // stamp is stored first and the same value is passed to this second pose.
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    refresh(false, false, false, true, KelvaneSettings::lastUpdateTime, false, identityInfo(), nullptr, 0.0, false,
            nullptr);
}

// Between two keys this goes back to the key in force, and from a key to the one before it; the
// first key leads to the last. With keys at 0, 100 and 200, time 150 goes to 100, 100 to 0 and 0
// to 200.
void EntityInstance::decCurrentKey()
{
    Animation* shown = animation();
    MainlineKey* key = mainlineKey(false);
    if (!shown || !key)
        return;
    int target = key->currentTime();
    if (key->currentTime() == time) {
        const int index = shown->indexOfMainlineKey(key);
        MainlineKey* previous = index > 0 ? shown->mainlineKey(index - 1)
                                          : shown->mainlineKey(shown->mainlineKeyCount() - 1);
        target = previous ? previous->currentTime() : 0;
    }
    setCurrentTime(target, false, false, true, false, KelvaneSettings::updateStamp());
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    refresh(false, false, true, true, KelvaneSettings::lastUpdateTime, false, identityInfo(), nullptr, 0.0, false,
            nullptr);
}

// Stores, for each anchored object, where its bone's tip lies in the scene now and which way the
// joint bends. It reads the posed transforms, so it makes sense only after a pose.
void EntityInstance::refreshIkAnchors()
{
    for (ObjectGraphicsProxy* item : proxies) {
        Object* found = item ? item->object() : nullptr;
        if (!found || !found->anchored())
            continue;
        const QPointF tip = item->sceneBoneTip();
        bool bend = false;
        if (ObjectGraphicsProxy* parentItem = item->parentProxy(nullptr, true)) {
            const double q = parentItem->currentInfo.scaleX() * item->currentInfo.scaleX();
            const double a = item->currentInfo.mapToParentInfo(parentItem->currentInfo).angle();
            // The bend comes from the bone's angle as seen from its parent, and a mirrored pair
            // turns it round. At 90 degrees it is true with both scales positive and false when
            // one of them is negative. Without a parent it stays false.
            bend = q < 0 ? a > 180 : a <= 180;
        }
        found->setAnchor(true, tip.x(), tip.y(), bend);
    }
}

// Items

ObjectGraphicsProxy* EntityInstance::addTimelineSprite(Timeline* timeline, int z, ObjectGraphicsProxy* made)
{
    KelvaneCanvasScene* canvas = scene();
    // A made item this call does not bind is deleted on the way out.
    std::unique_ptr<ObjectGraphicsProxy> spare(made);
    if (!timeline || !canvas)
        return nullptr;
    // An item already bound to the timeline's object is returned as it is: z is ignored, and the
    // made item is deleted with spare.
    if (ObjectGraphicsProxy* existing = timelineProxy(timeline))
        return existing;
    return bindNewTimelineSprite(timeline, z, spare.release());
}

// Gives the timeline an item without looking for an existing one, so the caller must know there is
// none. Takes ownership of made, which is deleted when there is no timeline or canvas; with made
// null a new item is built.
ObjectGraphicsProxy* EntityInstance::bindNewTimelineSprite(Timeline* timeline, int z, ObjectGraphicsProxy* made)
{
    KelvaneCanvasScene* canvas = scene();
    std::unique_ptr<ObjectGraphicsProxy> spare(made);
    if (!timeline || !canvas)
        return nullptr;
    const unsigned int id = canvas->nextProxyId();
    ObjectGraphicsProxy* item = spare.release();
    if (item) {
        // An item made in advance was built with id 0 and no timeline, and gets both here.
        item->idNumber = static_cast<int>(id);
        item->setToTimeline(timeline, nullptr);
    } else {
        item = new ObjectGraphicsProxy(static_cast<int>(id), this, timeline, z);
    }
    // The id and the item are appended together, because proxyIds and proxies are read by the same
    // index.
    proxyIds.append(id);
    proxies.append(item);
    canvas->addItem(item);
    item->currentInfo.connectToScene(item);
    // A starting value only: refreshZToMainlineKey() gives the item its real place in the next
    // pose.
    item->setZValue(0);
    item->setVisible(true);
    // The inverse of the zoom keeps a point's size on screen: at zoom 2 its scale is 0.5.
    if (item->isPoint())
        item->setScale(1.0 / canvas->zoom());
    return item;
}

ObjectGraphicsProxy* EntityInstance::timelineProxy(Timeline* timeline) const
{
    // Items are found by object id, not by the timeline itself, so a timeline of another animation
    // finds the item bound to the same object.
    return timeline ? proxyFromObjectId(timeline->objectId()) : nullptr;
}

ObjectGraphicsProxy* EntityInstance::timelineProxy(ObjectRef* ref) const
{
    return ref ? proxyFromObjectId(ref->objectId()) : nullptr;
}

ObjectGraphicsProxy* EntityInstance::timelineProxy(Object* object) const
{
    return object ? proxyFromObjectId(object->id()) : nullptr;
}

ObjectGraphicsProxy* EntityInstance::timelineProxy(const QString& name) const
{
    for (ObjectGraphicsProxy* item : proxies) {
        if (item && item->name() == name)
            return item;
    }
    return nullptr;
}

// Finds the first item of an object in three steps: the hinted row, then the hints again after
// filing rows added since, then a search through the whole list. A hint is only a guess and is
// checked against the row's item, so removing or moving rows needs no update of the hints.
ObjectGraphicsProxy* EntityInstance::proxyFromObjectId(int objectId) const
{
    // Posing asks for every object on every frame: the row an id was last
    // found at is tried first, and checked, before the list is searched.
    auto hinted = [this, objectId]() -> ObjectGraphicsProxy* {
        const int hint = proxyRowHints.rowOf(objectId);
        if (hint < 0 || hint >= proxies.size())
            return nullptr;
        ObjectGraphicsProxy* item = proxies.at(hint);
        return item && item->objectId == objectId ? item : nullptr;
    };
    if (ObjectGraphicsProxy* item = hinted())
        return item;
    // Rows added since the last search are filed in one pass, so that
    // building a long list does not search it once per row.
    hintedRows = qMin(hintedRows, proxies.size());
    if (hintedRows < proxies.size()) {
        for (int row = hintedRows; row < proxies.size(); ++row) {
            ObjectGraphicsProxy* item = proxies.at(row);
            if (!item)
                continue;
            // A hint that already points at an earlier row with the same id is kept, so the first
            // of two such rows wins, as it would in the plain search.
            const int hint = proxyRowHints.rowOf(item->objectId);
            const bool valid = hint >= 0 && hint < row && proxies.at(hint)
                               && proxies.at(hint)->objectId == item->objectId;
            if (!valid)
                proxyRowHints.file(item->objectId, row);
        }
        hintedRows = proxies.size();
        if (ObjectGraphicsProxy* item = hinted())
            return item;
    }
    // Rows that moved up after a removal may have hints to the wrong place. The search finds the
    // item and files its new row, so that the next call is quick again; an id without an item
    // costs the full search.
    for (int row = 0; row < proxies.size(); ++row) {
        ObjectGraphicsProxy* item = proxies.at(row);
        if (item && item->objectId == objectId) {
            proxyRowHints.file(objectId, row);
            return item;
        }
    }
    return nullptr;
}

// Takes the row out of both lists, which keeps them parallel. The item is not deleted and stays in
// its scene, and index must be a valid row.
ObjectGraphicsProxy* EntityInstance::takeProxyAt(int index)
{
    ObjectGraphicsProxy* item = proxies.takeAt(index);
    proxyIds.remove(index);
    return item;
}

ObjectGraphicsProxy* EntityInstance::timelineProxyFromIndex(int index) const
{
    return index >= 0 && index < proxies.size() ? proxies.at(index) : nullptr;
}

int EntityInstance::findTimelineProxyIndex(Timeline* timeline) const
{
    for (int i = 0; timeline && i < proxies.size(); ++i) {
        if (proxies.at(i) && proxies.at(i)->objectId == timeline->objectId())
            return i;
    }
    return -1;
}

int EntityInstance::findTimelineProxyIndex(ObjectGraphicsProxy* item) const
{
    return item ? proxies.indexOf(item) : -1;
}

SkinSatellite* EntityInstance::skinSatellite(Timeline* timeline, int segment) const
{
    if (segment < 0 || !timeline)
        return nullptr;
    ObjectGraphicsProxy* item = timelineProxy(timeline);
    return item && item->isSkinFragment() ? item->skinSat(segment) : nullptr;
}

// Takes the timeline's item off the lists and returns the row it had, or -1. The item itself is
// neither deleted nor taken out of the scene here, unlike in deleteTimelineSprite().
int EntityInstance::removeTimelineSprite(Timeline* timeline)
{
    const int index = findTimelineProxyIndex(timeline);
    if (index < 0)
        return -1;
    ObjectGraphicsProxy* item = takeProxyAt(index);
    // The instance the item played goes with it; once off the list nothing would delete it.
    if (SubEntityInstance* inner = subEntity(item, false))
        delete inner;
    return index;
}

// Lets go of an item without deleting it. The row goes first, then the parent link, and
// leavingProxy stops the call that may come back through removeChildItem() from searching the list
// in vain.
void EntityInstance::removeProxy(ObjectGraphicsProxy* item)
{
    // Let go of as a child below: it is off the list already.
    if (!item || item == leavingProxy)
        return;
    // The last row first: a list emptied from its end finds each item there.
    const int index = !proxies.isEmpty() && proxies.constLast() == item ? proxies.size() - 1 : proxies.indexOf(item);
    if (index < 0)
        return;
    takeProxyAt(index);
    if (item->parent() == this) {
        leavingProxy = item;
        item->setNewParentItem(nullptr);
        leavingProxy = nullptr;
    }
}

int EntityInstance::deleteTimelineSprite(ObjectGraphicsProxy* item)
{
    const int index = findTimelineProxyIndex(item);
    if (index >= 0)
        deleteSprite(item, index);
    return index;
}

void EntityInstance::deleteSprite(ObjectGraphicsProxy* item, int index)
{
    if (!item)
        return;
    // The canvas and the transform box keep plain pointers to items. Skin mode, the box's primary
    // child, its list and the bone handle let go of this one before it is deleted, or they would
    // point at freed memory.
    if (KelvaneCanvasScene* canvas = scene()) {
        if (canvas->skinModeProxy == item)
            canvas->setSkinMode(nullptr);
        if (TransformControlItemGroup* box = canvas->transformBox()) {
            if (box->primaryChild() == item)
                box->setPrimaryChild(nullptr);
            if (box->hasChild(item))
                box->removeChild(item);
        }
        if (canvas->boneHandleProxy == item)
            canvas->boneHandleProxy = nullptr;
    }
    // Found while the item is still whole, since the search asks it for its kind and object id;
    // the nested instance is deleted before the item.
    SubEntityInstance* inner = subEntity(item, false);
    // Checked again because the calls above may have changed the rows; removing by an old index
    // could take out another item.
    if (index >= 0 && index < proxies.size() && proxies.at(index) == item)
        takeProxyAt(index);
    if (inner)
        delete inner;
    if (QGraphicsScene* own = item->QGraphicsItem::scene())
        own->removeItem(item);
    delete item;
}

void EntityInstance::deleteAllProxys()
{
    // Walks a copy, because deleteTimelineSprite() takes rows out of proxies on the way.
    const QVector<ObjectGraphicsProxy*> items = proxies;
    for (ObjectGraphicsProxy* item : items) {
        if (item && item->QGraphicsItem::scene() && proxies.contains(item))
            deleteTimelineSprite(item);
    }
    for (int i = 0; i < subEntities.size(); ++i) {
        if (subEntities.at(i))
            subEntities.at(i)->deleteAllProxys();
    }
}

// Takes items that are not in the main scene off the lists, here and in the onion skins and nested
// instances. It drops only the rows and does not delete the items.
void EntityInstance::clearUnusedProxys()
{
    for (ObjectGraphicsProxy* item : proxies) {
        if (item)
            item->unclaimed = false;
    }
    if (!isOnionSkin()) {
        for (OnionSkinEntityInstance* onion : onionSkins) {
            if (onion)
                onion->clearUnusedProxys();
        }
    }
    for (SubEntityInstance* sub : subEntities) {
        ObjectGraphicsProxy* carrier = sub ? sub->subEntityProx() : nullptr;
        if (carrier && !carrier->unclaimed)
            sub->clearUnusedProxys();
    }
    KelvaneCanvasScene* canvas = scene();
    for (int i = 0; i < proxies.size(); ++i) {
        ObjectGraphicsProxy* item = proxies.at(i);
        const bool inScene = item && item->QGraphicsItem::scene() == canvas && canvas;
        // The spawn and drag previews keep their rows even while they are outside the scene.
        const bool preview = item && canvas && (item == canvas->spawnPreview || item == canvas->dragPreview);
        if (!inScene && !preview) {
            takeProxyAt(i);
            // The rows behind have moved up by one, so the same index is looked at again.
            --i;
        }
    }
}

// Z order and appearance

double EntityInstance::band() const
{
    // Each instance row has a band 500 wide. Row 2 starts at 1001000, or at 1000 for an onion
    // skin, so onion skins stay below the other instances while their row is under 2000.
    return (isOnionSkin() ? 0.0 : 1000000.0) + 500.0 * std::max(0, row());
}

// Works out the z of the item that carries a sub-entity from its owner's band and its place in the
// z order, not from the item's own z, which is set to the top of the band. Owner row 1 and place 7
// give 1000507. A reference that is not in the z order uses its own row.
double EntityInstance::carrierZ(ObjectGraphicsProxy* carrier, ObjectRef* carrierRef, bool onion)
{
    EntityInstance* carrierOwner = carrier->entityInstance();
    MainlineKey* outer = carrierRef->parentMainlineKey();
    ZRef* outerZ = carrierRef->toZRef();
    const int refRow = outer && outerZ ? outer->zOrderFromRef(outerZ) : std::max(0, carrierRef->row());
    return (onion ? 0.0 : 1000000.0) + 500.0 * std::max(0, carrierOwner ? carrierOwner->row() : 0) + refRow;
}

// Spreads the key over the items: saved reference, parent id and z. Sub-entities are entered on
// the way, so their items are placed together with the outer ones. With a null key everything
// stays as it was.
void EntityInstance::refreshZToMainlineKey(MainlineKey* key, bool, bool keepParentZ)
{
    if (!key)
        return;
    const double base = band();
    ObjectGraphicsProxy* carrier = playsSubEntity() ? subEntityProx() : nullptr;
    ObjectRef* carrierRef = carrier ? carrier->ref(false) : nullptr;
    // Each item's saved reference is pointed at ObjectRef::address of its row: the row is
    // known, so the list is not searched, and the key's part of the path is found once.
    Animation* keyAnimation = key->parentAnimation();
    Entity* keyEntity = keyAnimation ? keyAnimation->parentEntity() : nullptr;
    KelxData* keyDocument = keyEntity ? key->model() : nullptr;
    const int keyPath[3] = {keyEntity ? keyEntity->id() : 0, keyAnimation ? keyAnimation->id() : 0, key->id()};
    auto pointAtRow = [&](AddressWrapper& saved, ObjectRef* ref, int row) {
        // The path can be put together from the row only for a reference that belongs to this very
        // key and when the document is known; otherwise the reference gives its own address.
        if (!keyDocument || ref->parentMainlineKey() != key)
            saved = ref->address();
        else
            saved->setNodePath(keyDocument, {keyPath[0], keyPath[1], keyPath[2], ref->refType() == 0 ? 0 : 1, row},
                               ref);
    };
    for (int i = 0; i < key->zRefCount(); ++i) {
        ZRef* zref = key->zRef(i);
        Timeline* line = zref ? zref->timeline() : nullptr;
        if (!line)
            continue;
        // The object is looked up once, for its kind here and for the item's pose.
        Object* object = line->objectConst();
        // A skin has no single place in the order: each of its segments has an entry here, and the
        // z goes to that segment's satellite. The skin's own item gets its z among the bones
        // below.
        if (object && object->objectType() == SkinObjectType) {
            if (SkinSatellite* satellite = skinSatellite(line, zref->segmentIndex()))
                satellite->setZValue(base + i);
            continue;
        }
        ObjectGraphicsProxy* item = timelineProxy(line);
        if (!item)
            continue;
        // Most poses find the reference unchanged, and then the address is not built again.
        if (item->refConst() != zref)
            pointAtRow(item->savedRef, zref, i);
        item->rememberRoundRef(zref, line, object);
        // refresh() and the row pass read this to tell the roots, at -1, from the children, and to
        // find a child's parent.
        item->parentObjectId = zref->parentId();
        if (carrierRef) {
            double z;
            if (keepParentZ) {
                // Takes the z the carrying item has now, which previewZ() relies on; the whole
                // number leaves the fraction free for the items inside.
                z = std::trunc(carrier->zValue());
            } else {
                EntityInstance* carrierOwner = carrier->entityInstance();
                const bool onion = isOnionSkin() || (carrierOwner && carrierOwner->isOnionSkin());
                z = carrierZ(carrier, carrierRef, onion);
            }
            // Hundredths fit the nested items between two whole steps of the outer order: inside a
            // carrier at 1000507 the third item gets 1000507.02. This leaves room for 100 items
            // before the next whole step.
            setZIfChanged(item, z + i / 100.0);
        } else if (item->isSubEntity()) {
            // The item that stands for a sub-entity goes to the top of the band, while the drawn
            // items inside it take its real place in the order through carrierZ().
            setZIfChanged(item, base + 499);
            // Creates the nested instance if the item has none yet, so a pose is enough to bring a
            // sub-entity onto the canvas.
            if (SubEntityInstance* inner = subEntity(item, true))
                inner->refreshZToMainlineKey(inner->mainlineKey(false), true, false);
        } else {
            setZIfChanged(item, base + i);
        }
    }
    for (int i = 0; i < key->boneRefCount(); ++i) {
        ObjectRef* bone = key->boneRef(i);
        Timeline* line = bone ? bone->timeline() : nullptr;
        ObjectGraphicsProxy* item = line ? timelineProxy(line) : nullptr;
        if (!item)
            continue;
        if (item->refConst() != bone)
            pointAtRow(item->savedRef, bone, i);
        Object* object = line->objectConst();
        item->rememberRoundRef(bone, line, object);
        item->parentObjectId = bone->parentId();
        // Bones lie at the top of the band, over sprites whose place in the order is below 499; a
        // skin's own item lies 100 lower, under the bones.
        const double z = base + (object && object->objectType() == SkinObjectType ? 399 : 499);
        if (std::fabs(item->zValue() - z) >= 0.00001)
            item->setZValue(z);
    }
}

// Shows the order as it would look with the named object at the given row, by setting z on the
// items alone. The key is not changed, so the next pose puts the old order back.
void EntityInstance::previewZ(const QString& name, int row)
{
    MainlineKey* key = mainlineKey(false);
    if (!key)
        return;
    const double base = band();
    ObjectGraphicsProxy* carrier = playsSubEntity() ? subEntityProx() : nullptr;
    ObjectRef* carrierRef = carrier ? carrier->ref(false) : nullptr;
    for (int i = 0; i < key->zRefCount(); ++i) {
        ZRef* zref = key->zRef(i);
        Timeline* line = zref ? zref->timeline() : nullptr;
        if (!line)
            continue;
        Object* object = line->object();
        const bool moved = object && object->name() == name;
        const int p = moved ? row : i;
        if (line->isSkin()) {
            if (SkinSatellite* satellite = skinSatellite(line, zref->segmentIndex()))
                satellite->setZValue(base + p);
            continue;
        }
        ObjectGraphicsProxy* item = timelineProxy(line);
        if (!item)
            continue;
        if (carrierRef) {
            item->setZValue(carrierZ(carrier, carrierRef, isOnionSkin()) + p / 100.0);
        } else if (item->isSubEntity()) {
            // Like the plain case below, one step lower: a sub-entity's item moved from place 5 to
            // row 2 gets base + 0, and one left at place 5 gets base + 4.
            item->setZValue(base + p - 1 - (moved && i > row ? 1 : 0));
            // The last argument makes the nested items follow the z just given to their item; the
            // key still holds the old order.
            if (SubEntityInstance* inner = subEntity(item, true))
                inner->refreshZToMainlineKey(inner->mainlineKey(false), true, true);
        } else {
            // An object moved down loses one more step: from place 5 to row 2 it gets base + 1,
            // below the item that keeps base + 2. Moved up from 1 to 4 it gets base + 4.
            item->setZValue(base + p - (moved && i > row ? 1 : 0));
        }
    }
}

void EntityInstance::setColorEffect(const QColor& color)
{
    for (ObjectGraphicsProxy* item : proxies) {
        if (item)
            item->setEffectColor(color, false);
    }
}

void EntityInstance::refreshOpacity(double opacity)
{
    MainlineKey* key = mainlineKey(false);
    for (ObjectGraphicsProxy* item : proxies) {
        if (!item)
            continue;
        ObjectRef* own = key ? key->refFromTimeline(item->timeline(), -1) : nullptr;
        // Called for the tops of the trees: items without a reference in the key, without a
        // parent, or whose parent has no item here. The other items are not called from this loop.
        if (!own || own->parentId() < 0 || !proxyFromObjectId(own->parentId()))
            item->refreshOpacity(opacity, true);
    }
}

void EntityInstance::setInteractive(bool interactive)
{
    for (ObjectGraphicsProxy* item : proxies) {
        if (!item)
            continue;
        item->setFlag(QGraphicsItem::ItemIsSelectable, interactive);
        item->setFlag(QGraphicsItem::ItemIsMovable, interactive);
    }
}

void EntityInstance::hideBones(bool hide)
{
    for (ObjectGraphicsProxy* item : proxies) {
        if (item && item->isBone())
            item->setVisible(!hide);
    }
}

void EntityInstance::reindexSavedLines()
{
    if (!animation())
        return;
    for (ObjectGraphicsProxy* item : proxies) {
        if (item)
            item->reindexSavedLine();
    }
}

// Lists the items of this instance and, after them, those of its nested instances. With
// framedSpritesOnly it takes sprites that the current key holds and, for a skin, its satellites in
// place of the item; bones, points and other kinds are left out.
QList<QGraphicsItem*> EntityInstance::recursiveKelvaneItemList(bool framedSpritesOnly)
{
    QList<QGraphicsItem*> list;
    MainlineKey* key = mainlineKey(false);
    for (ObjectGraphicsProxy* item : proxies) {
        // Written as a negated comparison so that an alpha that is not a number is left out as
        // well as 0.
        if (!item || !(item->spriteAlpha() > 0.0))
            continue;
        if (!framedSpritesOnly) {
            list.append(item);
        } else if (item->isSprite()) {
            if (key && key->refFromId(item->objectId, -1))
                list.append(item);
        } else if (item->isSkinFragment()) {
            for (int s = 0; s < item->skinSatCount(); ++s) {
                if (SkinSatellite* satellite = item->skinSat(s))
                    list.append(satellite);
            }
        }
    }
    for (SubEntityInstance* sub : subEntities) {
        if (sub)
            list += sub->recursiveKelvaneItemList(framedSpritesOnly);
    }
    return list;
}

// Onion skins

OnionSkinEntityInstance* EntityInstance::onionSkin(int index) const
{
    if (index == -1)
        return onionSkins.isEmpty() ? nullptr : onionSkins.last();
    return index >= 0 && index < onionSkins.size() ? onionSkins.at(index) : nullptr;
}

// Makes an onion skin at the given index, or at the end when the index is out of range, as -1 is.
// The first argument is not used: the new onion starts at time 0, and the caller poses it.
OnionSkinEntityInstance* EntityInstance::appendOnion(int, int index)
{
    OnionSkinEntityInstance* onion = new OnionSkinEntityInstance(this);
    if (index >= 0 && index <= onionSkins.size())
        onionSkins.insert(index, onion);
    else
        onionSkins.append(onion);
    onion->setNewParentItem(this);
    onion->setup(entity(), animation(), this);
    // These three work on the items there are, so they come after setup(), which makes them. The
    // opacity of 0 lasts until the refresher poses the onion with its own.
    onion->hideBones(true);
    onion->setInteractive(false);
    onion->refreshOpacity(0.0);
    return onion;
}

void EntityInstance::deleteOnion(int index)
{
    deleteInstanceAt(onionSkins, index);
}

void EntityInstance::removeOnion(OnionSkinEntityInstance* onion)
{
    removeInstance(onionSkins, onion, this);
}

// Poses one onion skin for each mainline key near the current time and returns how many are in
// use. -1 means that no key lies in range, -2 that the request is out of date, the animation
// changed or there is none. It deletes no surplus; the callers do that.
int EntityInstance::setOnionSkinToAnimation(QTime stamp, bool force)
{
    Animation* shown = animation();
    if (!shown)
        return -2;
    if (stamp != KelvaneSettings::lastUpdateTime && !force)
        return -2;
    const int c = currentTime(false);
    // At time 500 with 200 before and 300 after, the window runs from 300 to 800, both ends
    // included.
    const int lo = c - onionBefore;
    const int hi = c + onionAfter;
    int first = -1;
    int index = 0;
    if (onionBefore != 0) {
        for (; index < shown->mainlineKeyCount(); ++index) {
            MainlineKey* key = shown->mainlineKey(index);
            if (!key)
                continue;
            const int t = key->currentTime();
            if (t > c)
                break;
            if (t < c && t >= lo) {
                first = index;
                break;
            }
        }
    }
    // Goes on from where the first search ended, as the keys before that point are not after the
    // current time. Only the first later key is tested: the keys lie in time order, so if it is
    // past hi the rest are too.
    if (first < 0 && onionAfter != 0) {
        for (; index < shown->mainlineKeyCount(); ++index) {
            MainlineKey* key = shown->mainlineKey(index);
            if (!key || key->currentTime() <= c)
                continue;
            if (key->currentTime() <= hi)
                first = index;
            break;
        }
    }
    if (first < 0)
        return stamp != KelvaneSettings::lastUpdateTime ? -2 : -1;
    // force gets past the first check so that the range can be told, but nothing is posed for a
    // stamp that is not the latest.
    if (stamp != KelvaneSettings::lastUpdateTime)
        return -2;
    int n = 0;
    // The stamp is compared again on each turn, so a newer request arriving while onions are posed
    // ends the loop early.
    for (int k = first; k < shown->mainlineKeyCount() && stamp == KelvaneSettings::lastUpdateTime; ++k) {
        MainlineKey* key = shown->mainlineKey(k);
        if (!key)
            break;
        const int t = key->currentTime();
        if (t < lo || t > hi)
            break;
        // The instance itself shows the key at the current time, so it gets no onion and n does
        // not move on.
        if (t == c)
            continue;
        while (onionSkins.size() <= n)
            appendOnion(t, -1);
        // Making onions can lead to a switch of animation, after which shown and its keys must no
        // longer be used.
        if (animation() != shown)
            return -2;
        OnionSkinEntityInstance* onion = onionSkins.at(n);
        if (onion->currentAnimationIndex() != shown)
            onion->setCurrentAnimation(shown, KelvaneSettings::updateStamp());
        if (onion->currentTime(false) != t) {
            int found = -1;
            for (int later = n + 1; later < onionSkins.size(); ++later) {
                if (onionSkins.at(later) && onionSkins.at(later)->currentTime(false) == t) {
                    found = later;
                    break;
                }
            }
            // An onion already at this time is moved up from further back rather than posed from
            // another key. Otherwise a new one goes in at n, and the one there moves back, where a
            // later key can still use it.
            if (found >= 0)
                onionSkins.move(found, n);
            else
                appendOnion(t, n);
            onion = onionSkins.at(n);
        }
        const double range = t < c ? c - lo : hi - c;
        // Fades in a straight line from 0.6 beside the current time to 0 at the edge of the
        // window: with 200 before, a key 100 earlier gets 0.3. Earlier keys are red, later ones
        // green.
        const double opacity = range > 0 ? 0.6 * (1.0 - std::abs(t - c) / range) : 0.0;
        const QColor colour = t < c ? QColor(Qt::red) : QColor(Qt::green);
        onion->refresher()->doIt(onion, t, colour, opacity, stamp);
        ++n;
        if (animation() != shown)
            return -2;
    }
    return n;
}

// Sub-entities

SubEntityInstance* EntityInstance::subEntity(int index) const
{
    if (index == -1)
        return subEntities.isEmpty() ? nullptr : subEntities.last();
    return index >= 0 && index < subEntities.size() ? subEntities.at(index) : nullptr;
}

// Finds the nested instance that plays the item's object, and makes it when create is set. Null
// comes back for an item that is not a sub-entity, a key that names no animation, an animation
// that already plays further up, and when a limit is reached.
SubEntityInstance* EntityInstance::subEntity(ObjectGraphicsProxy* item, bool create)
{
    if (!item)
        return nullptr;
    const bool showsSub = item->isSubEntity();
    if (showsSub) {
        for (SubEntityInstance* sub : subEntities) {
            Object* played = sub ? sub->subEntityObject() : nullptr;
            if (played && played->id() == item->objectId)
                return sub;
        }
    }
    if (!create || !showsSub)
        return nullptr;
    Animation* played = item->currentKey().subEntAnimation();
    if (!played || !played->parentEntity())
        return nullptr;
    // An animation already playing around this one would nest itself without end.
    if (hasAncestorPlaying(played))
        return nullptr;
    if (nestingDepth(this) >= MaxSubEntityDepth || SubEntityInstance::instanceCount() >= MaxSubEntityInstances) {
        // Said once on each canvas.
        static QPointer<KelvaneCanvasScene> toldCanvas;
        KelvaneCanvasScene* canvas = scene();
        // The last canvas told is remembered, as this point can be reached on every frame once a
        // limit is met.
        if (canvas && toldCanvas != canvas) {
            toldCanvas = canvas;
            canvas->startStatusText(
                QStringLiteral("Sub-entities nested too deep or too many: the deeper ones are not drawn"));
        }
        return nullptr;
    }
    appendSubEntity(item->object(), played->parentEntity(), played);
    SubEntityInstance* added = subEntity(-1);
    // Comes after the setup in appendSubEntity(), since the flags are set on the items already
    // made.
    if (added)
        added->setInteractive(false);
    return added;
}

// Returns the object's nested instance if there is one, so an object has at most one here. A new
// one joins the list first and is then bound to an entity; with neither an item nor an entity
// given it stays unbound.
SubEntityInstance* EntityInstance::appendSubEntity(Object* object, Entity* entity, Animation* animation)
{
    if (!object)
        return nullptr;
    for (SubEntityInstance* sub : subEntities) {
        Object* played = sub ? sub->subEntityObject() : nullptr;
        if (played && played->id() == object->id())
            return sub;
    }
    if (hasAncestorPlaying(animation))
        return nullptr;
    SubEntityInstance* added = new SubEntityInstance(nullptr, nullptr, nullptr);
    subEntities.append(added);
    // Object and parent come before setup(), which poses the instance: subEntityProx() needs both
    // to find the item that carries it.
    added->setSubEntityObject(object);
    added->setNewParentItem(this);
    if (ObjectGraphicsProxy* item = proxyFromObjectId(object->id())) {
        // The animation in the item's current key goes before the one passed in, and its entity
        // goes with it.
        Animation* played = item->currentKey().subEntAnimation();
        if (!played)
            played = animation;
        added->setup(played ? played->parentEntity() : entity, played, nullptr);
    } else if (entity) {
        added->setup(entity, animation, nullptr);
    }
    return added;
}

void EntityInstance::deleteSubEnt(int index)
{
    deleteInstanceAt(subEntities, index);
}

void EntityInstance::removeSubProx(SubEntityInstance* instance)
{
    removeInstance(subEntities, instance, this);
}

// Looks for the carrying item in the parent instance, where the object's id belongs, and searches
// the canvas only when the parent is not an instance. Null means there is no item to pose this
// instance by, and callers then skip it.
ObjectGraphicsProxy* EntityInstance::subEntityProx()
{
    Object* played = subEntityObject();
    if (!played)
        return nullptr;
    if (EntityInstance* owner = parent() ? CanvasItems::entityInstance(parent(), false) : nullptr)
        return owner->proxyFromObjectId(played->id());
    KelvaneCanvasScene* canvas = scene();
    return canvas ? canvas->objectIdProxy(played->id(), nullptr) : nullptr;
}

void EntityInstance::refreshSubEntities(bool speedOnly)
{
    // One reading of the clock for the whole frame.
    const QTime stamp = subEntities.isEmpty() ? QTime() : KelvaneSettings::updateStamp();
    for (int i = 0; i < subEntities.size(); ++i) {
        SubEntityInstance* sub = subEntities.at(i);
        ObjectGraphicsProxy* carrier = sub ? sub->subEntityProx() : nullptr;
        if (!carrier)
            continue;
        // When only speed counts, a carrier that does not use it keeps its pose, but instances
        // nested deeper may still run by speed, so the walk goes on inside.
        if (speedOnly && !carrier->currentEntityInfo.isUsingSpeed()) {
            sub->refreshSubEntities(true);
            continue;
        }
        // Posed quietly from the carrier's current transform, so the outer instance must have been
        // posed before.
        sub->refresh(false, false, true, false, stamp, false, carrier->currentInfo, nullptr, 0.0, false, nullptr);
    }
}

// Moves on the nested instances' time and then poses those that run by speed. This instance's own
// time stays as it is.
void EntityInstance::advanceTime(int ms)
{
    if (ms == 0)
        return;
    for (int i = 0; i < subEntities.size(); ++i) {
        if (subEntities.at(i))
            subEntities.at(i)->advanceTime(static_cast<double>(ms));
    }
    refreshSubEntities(true);
}

// Moves the time by a step of either sign and wraps it round the animation. Nothing is posed here;
// a refresh has to follow. Without a positive length, or with a step that is not finite, the time
// becomes 0.
void EntityInstance::stepTime(double step)
{
    Animation* shown = currentAnimationIndex();
    const double length = shown ? shown->length() : 0.0;
    if (!(length > 0.0) || !std::isfinite(step)) {
        time = 0;
        return;
    }
    // The fraction is dropped: 10 and a step of 2.7 give 12.
    double next = std::trunc(time + step);
    // The length itself stays; anything past it wraps, however far.
    if (next > length) {
        // With length 1000, 2300 becomes 300, while 2000 leaves no remainder and lands on the end,
        // 1000, rather than on 0.
        next = std::fmod(next, length);
        if (next == 0.0)
            next = length;
    } else if (next < 0.0) {
        // fmod keeps the sign, so with length 1000 a time of -300 stays -300 and the length added
        // makes it 700; -1000 leaves no remainder and gives 0.
        next = std::fmod(next, length);
        if (next < 0.0)
            next += length;
    }
    time = static_cast<int>(next);
}
