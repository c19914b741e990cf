/*
 * Builds the clipboard's keys from what the main canvas instance shows. To take the pose of a
 * given key, copyKeys moves the instance to that key's time, calls appendSceneAsMainlineKey and
 * moves the instance back. The pose becomes one mainline key plus timeline keys for the visible
 * items, with marks on the references to paste; ensureTimeline and ensureDefinition first bring
 * over the objects those keys need. Keys keep their source times until normalizeKeysToZero runs as
 * the last step.
 */
#include "canvas/scenecopy.h"

#include <QSet>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/copy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// A copy of the definition in the clipboard entity under the same id, unless one is there.
Object* ensureDefinition(Entity* holder, Object* definition)
{
    if (!holder || !definition)
        return nullptr;
    if (Object* existing = holder->objectFromId(definition->id()))
        return existing;
    Object* copy = new Object(*definition);
    // A negative result is taken as a refusal, and the copy is then still ours to delete.
    if (holder->appendObject(copy, -1, false) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

Timeline* ensureTimeline(Animation* animation, Entity* holder, Object* definition)
{
    if (!animation || !definition)
        return nullptr;
    if (Timeline* existing = animation->timelineFromObjectId(definition->id()))
        return existing;
    // The timeline is made for the clipboard's own copy of the definition, not for the source
    // object, so that copy has to be there first.
    Object* copied = ensureDefinition(holder, definition);
    return copied ? animation->appendObjectAsTimeline(copied) : nullptr;
}

DisplayInfo neutralTransform()
{
    DisplayInfo neutral;
    neutral.setWidth(200);
    neutral.setHeight(200);
    return neutral;
}

}

void SceneCopy::copySceneFrame(Copy* copy, bool selectedOnly)
{
    // Clearing comes before the scene check, so the previous copy is dropped even when there is no
    // scene to copy from.
    copy->clearCopies();
    if (!EditorContext::mainScene)
        return;
    copy->setCopyType(1);
    if (EditorContext::mainInstance())
        appendSceneAsMainlineKey(copy, selectedOnly ? 1 : 0);
    copy->normalizeKeysToZero();
}

void SceneCopy::copyKeys(KelxData* document, const QVector<MainlineKey*>& mainlineKeys,
                         const QVector<TimelineKey*>& timelineKeys,
                         const QVector<QPair<AddressWrapper, ValueLineHolder>>& valueLines)
{
    Copy* copy = document ? dynamic_cast<Copy*>(document->clipboard) : nullptr;
    if (!copy)
        return;
    // The other copyKeys does not clear the clipboard itself, so it is done here, before the value
    // lines go in.
    copy->clearCopies();
    copy->setCopiedValueLines(valueLines);
    copyKeys(copy, mainlineKeys, timelineKeys);
}

void SceneCopy::appendSceneAsMainlineKey(Copy* copy, int mode)
{
    KelvaneCanvasScene* canvas = EditorContext::mainScene;
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    MainlineKey* current = instance ? instance->mainlineKey(false) : nullptr;
    Animation* rel = copy->copiedRelAnimation();
    if (!current || !rel)
        return;
    MainlineKey* added = new MainlineKey(*current);
    if (rel->appendMainlineKey(added, -1, true, true, true) == Animation::REFUSED) {
        delete added;
        rel->sortMainlineKeysByTime(-1);
        return;
    }

    Entity* entity = copy->entity(-1);
    for (int i = 0; i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item)
            continue;
        ObjectRef* shown = item->ref();
        // The mark goes on the reference in the copied key that has the same object id and
        // segment, not on the one shown.
        if (ObjectRef* copied = shown ? added->refFromId(shown->objectId(), shown->segmentIndex()) : nullptr) {
            if (mode == 0) {
                copied->setIncludeInPaste(true);
            } else if (mode == 1) {
                copied->setIncludeInPaste(item->isSelected());
            } else {
                TimelineKey* own = shown->timelineKey(true, true, true);
                copied->setIncludeInPaste(own != nullptr);
                if (own)
                    own->addMainKeyLink();
            }
        }

        Object* definition = item->object();
        // Visible items get a key below whether marked or not, so the pose is complete and the
        // marks alone tell what was picked. A hidden item can have its mark set above but gets no
        // key.
        if (!item->isVisible() || !definition)
            continue;
        Timeline* timeline = ensureTimeline(rel, entity, definition);
        if (!timeline)
            continue;
        // From here to the end of the loop body, copy is the new key and hides the clipboard
        // parameter; the clipboard entity was fetched before the loop.
        TimelineKey* copy = new TimelineKey(item->currentKey(), added->currentTime());
        // A key already at this time is removed first, so the one taken from the canvas replaces
        // it.
        timeline->deleteKeyByTime(added->currentTime());
        timeline->appendTimelineKey(copy, true, false);
        added->addChildTimelineKey(copy);
        timeline->sortKeysByTime(-1);
    }
    added->updateCurrentInfo(true);
    rel->sortMainlineKeysByTime(-1);
}

void SceneCopy::copyKeys(Copy* copy, const QVector<MainlineKey*>& mainlineKeys,
                         const QVector<TimelineKey*>& timelineKeys)
{
    KelvaneCanvasScene* canvas = EditorContext::mainScene;
    if (!canvas)
        return;
    copy->setCopyType(1);
    Animation* rel = copy->copiedRelAnimation();
    Entity* entity = copy->entity(-1);

    // With mainline keys picked at 0 and 500, a picked timeline key at 500 is skipped further
    // down, while one at 700 is copied on its own.
    QSet<int> mainlineTimes;
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            mainlineTimes.insert(key->currentTime());
    }
    if (EntityInstance* instance = canvas->entityInstance(-1)) {
        // appendSceneAsMainlineKey reads the instance at its current time, so the time is moved
        // for each key and put back after the loop.
        const int remembered = instance->currentTime(false);
        for (MainlineKey* key : mainlineKeys) {
            if (!key)
                continue;
            instance->setCurrentTime(key->currentTime(), false, true);
            appendSceneAsMainlineKey(copy, 2);
        }
        instance->setCurrentTime(remembered, false, true);
    }

    // Keys at a copied mainline key's time came with that key.
    for (TimelineKey* key : timelineKeys) {
        if (!key || !rel)
            continue;
        const int time = key->time(true);
        if (mainlineTimes.contains(time))
            continue;
        Timeline* source = key->parentTimeline();
        Object* definition = source ? source->object() : nullptr;
        Timeline* target = ensureTimeline(rel, entity, definition);
        if (!target)
            continue;
        target->appendTimelineKey(new TimelineKey(*key, time), true, false);
        // The key is read back by its time, so the steps below work on the one the timeline holds.
        TimelineKey* copied = target->actualKeyFromTime(time, true, true);
        if (!copied)
            continue;

        MainlineKey* sourceKey = key->mainKey();
        EntityInstance* instance = canvas->entityInstance(-1);
        if (!key->parentAnimation() || !sourceKey || !instance)
            continue;
        sourceKey->updateCurrentInfo(true);
        const int remembered = instance->currentTime(false);
        instance->setCurrentTime(sourceKey->currentTime());
        // A pose is added only when the copied key has no mainline key yet. The instance must
        // already stand at the source key's time, as mode 2 marks the references that have a key
        // there.
        if (!copied->mainKey())
            appendSceneAsMainlineKey(copy, 2);
        // Adding the pose may have replaced the key at this time, so copied is not used from here
        // on and the reference is found through the mainline key instead.
        MainlineKey* relKey = rel->mainlineKeyFromTime(time, true);
        if (ObjectRef* ref = relKey ? relKey->refFromId(definition->id(), -1) : nullptr)
            ref->setIncludeInPaste(true);
        instance->setCurrentTime(remembered);
    }

    // A copied reference whose parent bone has no key of its own becomes a root where it stands.
    for (int k = 0; rel && k < rel->mainlineKeyCount(); ++k) {
        MainlineKey* key = rel->mainlineKey(k);
        for (int r = 0; key && r < key->refCount(); ++r) {
            ObjectRef* ref = key->ref(r);
            ObjectRef* parent = ref ? ref->parentBoneRef() : nullptr;
            // Only a reference with a key of its own and a parent without one is detached. If both
            // have keys, the bone link is kept.
            if (!parent || !ref->timelineKey(true, false, true) || parent->timelineKey(true, false, true))
                continue;
            ref->setParentId(-1, parent->currentInfo(), neutralTransform(), true, true, nullptr);
        }
    }
    // This has to stay last: the lookups above match keys by their source times, which would no
    // longer fit once the keys are shifted.
    copy->normalizeKeysToZero();
}
