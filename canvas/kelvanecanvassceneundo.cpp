// KelvaneCanvasScene: the members that key edited canvas items and the references the
// mainline keys require.
#include <QTime>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/valkey_deprecated.h"

void KelvaneCanvasScene::quietPose(EntityInstance* instance, int time)
{
    // The muter lives until the function returns, so it covers the whole time change below.
    KelvaneSettings::SoundMuter mute;
    instance->setCurrentTime(time, false, true, false, false, KelvaneSettings::updateStamp(), EntityInstance::identityInfo(),
                             nullptr, 0.0);
}

// Builds a key from the proxy's live state on the canvas, keeping the curve and entity info of its
// stored key, and hands it to the timeline as an undo step. A null proxy, or one without a stored
// key, instance or timeline, is skipped silently.
void KelvaneCanvasScene::createUndoForSprite(ObjectGraphicsProxy* proxy, bool evenIfParentSelected, bool appendFlag,
                                             bool angleChanged, bool positionChanged, bool scaleChanged)
{
    TimelineKey* stored = proxy ? proxy->actualCurrentKey(false) : nullptr;
    EntityInstance* instance = proxy ? proxy->entityInstance() : nullptr;
    if (!stored || !instance)
        return;
    // A move made by IK counts as an angle change even when the caller did not report one.
    if (!angleChanged)
        angleChanged = proxy->ikMoved;
    DisplayInfo info = proxy->currentInfo;
    info.setPos(proxy->scenePos());
    if (ObjectGraphicsProxy* parent = proxy->parentProxy(nullptr, true)) {
        // With a selected parent the child gets no key of its own, unless the caller insists.
        if (parent->isSelected() && !evenIfParentSelected)
            return;
        // Under a parent the key holds values relative to that parent, so the scene position set
        // above is converted. The alpha is then taken from displayInfo() in place of the mapped
        // one.
        info = info.mapToParentInfo(parent->currentInfo);
        info.setAlpha(proxy->displayInfo().alpha());
    }
    Timeline* line = proxy->timeline();
    if (!line)
        return;
    // Copies taken now: the commands below may move the stored key.
    const TweenInfo curve = stored->tweenInfo();
    const EntityInfo payload = stored->entityInfo();
    // The key's time is the instance's current time, so callers must pose the instance at the
    // wanted time first.
    const TimelineKey key(proxy->currentFileInfo, info, curve, instance->currentTime(false), payload,
                          ValKey_DEPRECATED(), proxy->currentSkin);
    proxy->keyNonInheritingProxies(true, angleChanged, positionChanged, scaleChanged);
    line->createUndoFromKey(key, this, false, appendFlag, false);
}

void KelvaneCanvasScene::createUndosForSprites(QList<ObjectGraphicsProxy*> proxies, bool evenIfParentSelected,
                                               bool angleChanged, bool positionChanged, bool scaleChanged)
{
    // Null entries do no harm: createUndoForSprite returns at once for them.
    for (ObjectGraphicsProxy* proxy : proxies)
        createUndoForSprite(proxy, evenIfParentSelected, false, angleChanged, positionChanged, scaleChanged);
}

// Walks the bone tree depth first. A reference is keyed only if it is in refs, but its children
// are visited either way, so a listed grandchild under an unlisted child is still reached.
void KelvaneCanvasScene::createUndoForRefAndChildren(ObjectRef* ref, QVector<ObjectRef*> refs,
                                                     bool evenIfParentSelected, bool appendFlag, int time)
{
    EntityInstance* current = entityInstance(-1);
    if (time == -1 && current)
        time = current->currentTime(false);
    if (!ref || !current)
        return;
    if (refs.contains(ref))
        createUndoForSprite(current->timelineProxy(ref), evenIfParentSelected, appendFlag, true, true, true);
    // Children by object id: keying may have rebuilt the reference lists.
    const QVector<ObjectRef::ChildId> children = ref->boneChildren();
    MainlineKey* key = ref->parentMainlineKey();
    for (const ObjectRef::ChildId& child : children) {
        ObjectRef* childRef = key ? key->refFromId(child.first, child.second) : nullptr;
        // An id that no longer resolves is passed over, and a reference that names itself as its
        // child cannot recurse without end.
        if (childRef && childRef != ref)
            createUndoForRefAndChildren(childRef, refs, evenIfParentSelected, appendFlag, time);
    }
}

// Poses the instance at the time of each given key and keys the references that key requires,
// walking down from the parentless proxies. The time shown before is put back at the end, and so
// is the selection unless leaveSelection is set.
void KelvaneCanvasScene::createUndoKeysForMandatoryRefs(ObjectRef* overrideChild, ObjectRef* overrideParent,
                                                        ObjectRef* excluded, bool leaveSelection,
                                                        QVector<MainlineKey*> keys, bool skipSelected)
{
    if (!leaveSelection)
        savedSelection.setToSelection(this);
    EntityInstance* current = entityInstance(-1);
    Animation* shown = current ? current->animation() : nullptr;
    if (current && shown) {
        // Keys are found again by their time at each step: the pushed commands may replace them.
        QVector<int> times;
        for (MainlineKey* key : keys) {
            if (key)
                times.append(key->currentTime());
        }
        // Set before the first pose and cleared after the last, so the overrides are in force
        // during all the posing and keying between.
        parentOverrideRef = overrideChild;
        parentOverrideBone = overrideParent;
        const int remembered = current->currentTime(false);
        for (int time : times) {
            quietPose(current, time);
            MainlineKey* key = shown->mainlineKeyFromTime(time, true);
            // The look-up may answer with a key at another time when the one wanted is gone; such
            // a time is skipped.
            if (!key || key->currentTime() != time)
                continue;
            const QVector<ObjectRef*> refs = key->mandatoryRefs(false, excluded, skipSelected);
            QVector<int> rootIds;
            // The ids of the roots are gathered before anything is keyed, because keying may
            // replace the proxies. Each proxy is looked up afresh by id in the next loop.
            for (int i = 0; i < current->timelineProxyCount(); ++i) {
                ObjectGraphicsProxy* item = current->timelineProxyFromIndex(i);
                if (item && !item->parentProxy(nullptr, true))
                    rootIds.append(item->objectId);
            }
            for (int id : rootIds) {
                ObjectGraphicsProxy* item = current->proxyFromObjectId(id);
                if (item)
                    createUndoForRefAndChildren(item->ref(false), refs, true, true, time);
            }
        }
        quietPose(current, remembered);
        parentOverrideRef = nullptr;
        parentOverrideBone = nullptr;
    }
    if (!leaveSelection)
        savedSelection.restoreSelection();
}

void KelvaneCanvasScene::createUndoKeysForMandatoryRefs(ObjectRef* overrideChild, ObjectRef* overrideParent,
                                                        ObjectRef* excluded, bool leaveSelection, bool skipSelected)
{
    QVector<MainlineKey*> keys;
    EntityInstance* current = entityInstance(-1);
    Animation* shown = current ? current->animation() : nullptr;
    for (int i = shown ? shown->mainlineKeyCount() - 1 : -1; i >= 0; --i)
        keys.append(shown->mainlineKey(i));
    // Sorting puts the latest key first, and the overload called below handles the keys in that
    // order.
    removeDuplicateKeyPointers(keys);
    sortMainlineKeyPointers(keys);
    createUndoKeysForMandatoryRefs(overrideChild, overrideParent, excluded, leaveSelection, keys, skipSelected);
}

// Limits the work to the given key and its two neighbours in time, wrapping round the ends in a
// looping animation. With three keys in a loop, index 2 has index 0 as next and index 1 as
// previous.
void KelvaneCanvasScene::createUndoKeysForMandatoryRefs(ObjectRef* overrideChild, ObjectRef* overrideParent,
                                                        ObjectRef* excluded, bool leaveSelection, MainlineKey* key,
                                                        bool skipSelected)
{
    Animation* shown = key ? key->parentAnimation() : nullptr;
    if (!key || !shown)
        return;
    const int count = shown->mainlineKeyCount();
    int index = -1;
    for (int i = 0; i < count; ++i) {
        if (shown->mainlineKey(i) == key)
            index = i;
    }
    MainlineKey* next = nullptr;
    MainlineKey* previous = nullptr;
    // If the animation does not list the key, both neighbours stay null and the key is handled
    // alone.
    if (index >= 0) {
        if (index + 1 < count)
            next = shown->mainlineKey(index + 1);
        else if (shown->isLooping() && count >= 2)
            next = shown->mainlineKey(0);
        if (index > 0)
            previous = shown->mainlineKey(index - 1);
        else if (shown->isLooping() && count > 1)
            previous = shown->mainlineKey(count - 1);
    }
    QVector<MainlineKey*> keys;
    for (MainlineKey* candidate : {next, key, previous}) {
        // In a loop of two keys the next and the previous are the same key, which must go in only
        // once.
        if (candidate && !keys.contains(candidate))
            keys.append(candidate);
    }
    createUndoKeysForMandatoryRefs(overrideChild, overrideParent, excluded, leaveSelection, keys, skipSelected);
}

void KelvaneCanvasScene::createUndoKeysForMandatoryRefs(MainlineKey* key)
{
    createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, key, false);
}

void KelvaneCanvasScene::removeDuplicateKeyPointers(QVector<MainlineKey*>& keys)
{
    int i = 0;
    while (i < keys.size()) {
        // The earlier copy is removed and the last one stays: A, B, A becomes B, A. The index
        // stands still after a removal because the next entry has moved into its place.
        if (keys.count(keys.at(i)) > 1)
            keys.removeAt(i);
        else
            ++i;
    }
}

// Sorts in place by falling time; keys with equal times keep their order. The entries are
// dereferenced, so none may be null.
void KelvaneCanvasScene::sortMainlineKeyPointers(QVector<MainlineKey*>& keys)
{
    if (keys.size() < 2)
        return;
    int i = 1;
    while (i < keys.size()) {
        if (keys.at(i)->currentTime() > keys.at(i - 1)->currentTime()) {
            std::swap(keys[i], keys[i - 1]);
            // After a swap it steps back to compare the moved key with the one before it. Times 0,
            // 100, 50 become 100, 0, 50 and then 100, 50, 0.
            i = qMax(1, i - 1);
        } else {
            ++i;
        }
    }
}
