// ObjectRef: the members that build and push undo commands.
#include "model/objectref.h"

#include "document/kelxdata.h"
#include "model/editorqueries.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/valkey_deprecated.h"

namespace {

// The limit bounds the recursion: with a limit of 1, the reference at depth 0 and its direct
// children at depth 1 are handled, and nothing below them.
void createUndosDownwards(ObjectRef* ref, int depth, int limit)
{
    ref->createUndo(-1);
    if (depth >= limit)
        return;
    for (int c = 0; c < ref->boneChildCount(); ++c) {
        if (ObjectRef* child = ref->boneChild(c))
            createUndosDownwards(child, depth + 1, limit);
    }
}

}

void ObjectRef::createUndo(int time)
{
    MainlineKey* key = parentMainlineKey();
    // A time of -1 stands for the mainline key's current time.
    if (time == -1 && key)
        time = key->currentTime();
    // Without this timeline key there is nothing to take the file, curve and mesh from, so no undo
    // is made.
    TimelineKey* exactKey = timelineKey(true, false, false);
    if (!exactKey)
        return;
    // Under a parent bone the key needs the transform relative to that parent, so the current one
    // is converted first.
    DisplayInfo info = current;
    if (ObjectRef* parentRef = parentBoneRef())
        info = info.mapToParentInfo(parentRef->currentInfo());
    Timeline* own = timeline();
    KelxData* document = model();
    if (!own || !document)
        return;
    // The key keeps its mesh: an empty one would wipe a skin's mesh at this key.
    TimelineKey rekeyed(exactKey->fileInfo(), info, exactKey->tweenInfo(), time, exactKey->entityInfo(),
                        ValKey_DEPRECATED(), exactKey->skinInfo());
    own->createUndoFromKey(rekeyed, EditorQueries::current().canvas(), false, false, false);
}

void ObjectRef::createUndosForSelfAndDescendants()
{
    createUndosDownwards(this, 0, hierarchyLimit());
}
