/*
 * Moves a reference to another parent and back, keeping ids rather than pointers and looking the
 * objects up in the key at each step. Redo records the transforms of the affected timeline keys
 * before it changes any parent. Undo reverses the parent changes first and writes the recorded
 * transforms last. The scene is refreshed both before and after the changes.
 */
#include "document/commands/refs/changeparentingcommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

ChangeParentingCommand::ChangeParentingCommand(MainlineKey& key, const QObject* canvas, ObjectRef* ref,
                                               DisplayInfo oldParentTransform, bool keepPlace)
    : ChangeParentingCommand(key, canvas, ref, nullptr, oldParentTransform, DisplayInfo(), keepPlace)
{
}

// Without a new parent, newParentId stays -1 and the new transform is a default one, which is how
// redo and undo treat a root.
ChangeParentingCommand::ChangeParentingCommand(MainlineKey& key, const QObject*, ObjectRef* ref,
                                               ObjectRef* newParent, DisplayInfo oldParentTransform,
                                               DisplayInfo newParentTransform, bool keepPlace)
    : document(key.model()), keyAddress(key.address()), oldParentTransform(oldParentTransform),
      newParentTransform(newParent ? newParentTransform : DisplayInfo()), keepPlace(keepPlace)
{
    if (ref) {
        refObjectId = ref->objectId();
        refSegmentIndex = ref->segmentIndex();
        oldParentId = ref->parentId();
    }
    if (newParent)
        newParentId = newParent->objectId();
}

ObjectRef* ChangeParentingCommand::findRef(MainlineKey* key) const
{
    return key ? key->refFromId(refObjectId, refSegmentIndex) : nullptr;
}

void ChangeParentingCommand::refreshScene()
{
    if (document)
        emit document->sceneChanged(false, false, false, false);
}

void ChangeParentingCommand::zeroMeshAngle(ObjectRef* ref)
{
    // Only skins and skin fragments get their key angle zeroed; other references keep theirs.
    if (!ref->isSkin() && !ref->isSkinFragment())
        return;
    if (TimelineKey* key = ref->timelineKey(true, false, false))
        key->displayInfo().setAngle(0.0);
}

void ChangeParentingCommand::recordKeyInfo(ObjectRef* ref, bool& recorded, DisplayInfo& info)
{
    TimelineKey* key = ref ? ref->timelineKey(true, false, false) : nullptr;
    // A missing key leaves recorded false, and restoreKeyInfo then writes nothing instead of a
    // stale transform.
    recorded = key != nullptr;
    if (key)
        info = key->displayInfo();
}

void ChangeParentingCommand::restoreKeyInfo(ObjectRef* ref, bool recorded, const DisplayInfo& info)
{
    if (!recorded || !ref)
        return;
    if (TimelineKey* key = ref->timelineKey(true, false, false))
        key->displayInfo() = info;
}

void ChangeParentingCommand::redo()
{
    MainlineKey* key = keyAddress->mainlineKey();
    // findRef gives null for a null key too, so the check below covers both.
    ObjectRef* ref = findRef(key);
    if (!ref)
        return;
    refreshScene();
    // Each redo decides anew whether a descendant is re-rooted. An id left from an earlier redo
    // would make undo move the wrong bone.
    rerootedId = -1;
    rerootedInfoRecorded = false;
    recordKeyInfo(ref, refInfoRecorded, refKeyInfo);
    Animation* animation = key->parentAnimation();
    // The reference becomes a root when no new parent was given, and also when the parent's
    // timeline can no longer be found.
    Timeline* newParentTimeline = animation && newParentId >= 0 ? animation->timelineFromObjectId(newParentId) : nullptr;
    if (newParentTimeline) {
        ObjectRef* newParent = key->refFromTimeline(newParentTimeline, -1);
        // Hanging a bone under its own descendant would close a loop. For a chain A > B > C with A
        // going under C, C becomes a root first and A then joins it, which gives C > A > B.
        if (newParent && ref->isBoneAncestorOf(newParent)) {
            ObjectRef* formerParent = newParent->parentBoneRef();
            rerootedId = newParent->objectId();
            rerootedParentId = newParent->parentId();
            rerootedParentTransform = formerParent ? formerParent->unmappedInfo() : DisplayInfo();
            recordKeyInfo(newParent, rerootedInfoRecorded, rerootedKeyInfo);
            newParent->setParentId(-1, rerootedParentTransform, DisplayInfo(), false, keepPlace, nullptr);
        }
        ref->setParentId(newParentTimeline->objectId(), oldParentTransform, newParentTransform, false, keepPlace,
                         nullptr);
    } else {
        ref->setParentId(-1, oldParentTransform, DisplayInfo(), false, keepPlace, nullptr);
    }
    zeroMeshAngle(ref);
    refreshScene();
}

void ChangeParentingCommand::undo()
{
    MainlineKey* key = keyAddress->mainlineKey();
    ObjectRef* ref = findRef(key);
    if (!ref)
        return;
    refreshScene();
    ObjectRef* oldParent = key->refFromId(oldParentId, -1);
    if (oldParent) {
        // An old parent that now sits below the reference is made a root first, or the two would
        // form a loop.
        if (ref->isBoneAncestorOf(oldParent))
            oldParent->setParentId(-1, ref->unmappedInfo(), DisplayInfo(), false, keepPlace, nullptr);
        // The two transforms swap roles compared with redo, as the reference now leaves the new
        // parent for the old one.
        ref->setParentId(oldParent->objectId(), newParentTransform, oldParentTransform, false, keepPlace, nullptr);
    } else {
        ref->setParentId(-1, newParentTransform, DisplayInfo(), false, keepPlace, nullptr);
    }
    // The descendant that redo made a root goes back under its former parent.
    ObjectRef* rerooted = rerootedId >= 0 ? key->refFromId(rerootedId, -1) : nullptr;
    // This has to follow the move of the reference: in the chain above, A has left C by now, so C
    // can return under B without a loop. A bone that has gained a parent meanwhile stays there.
    if (rerooted && rerootedParentId >= 0 && !rerooted->parentBoneRef())
        rerooted->setParentId(rerootedParentId, DisplayInfo(), rerootedParentTransform, false, keepPlace, nullptr);
    zeroMeshAngle(ref);
    // Restoring comes after the last setParentId and zeroMeshAngle calls, because those can write
    // to the same keys and would spoil the recorded values.
    restoreKeyInfo(ref, refInfoRecorded, refKeyInfo);
    restoreKeyInfo(rerooted, rerootedInfoRecorded, rerootedKeyInfo);
    refreshScene();
}
