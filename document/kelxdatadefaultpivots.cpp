// KelxData's default pivots: keeping sprites in place when their file's default pivot changes.
#include "document/kelxdata.h"

#include <QScopeGuard>

#include "document/pivotwalk.h"
#include "model/animation.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// A key that names the file only through its file info, with the default pivot flag off, has a
// pivot of its own and is left alone.
bool followsFilePivot(const TimelineKey& key, File* file)
{
    return key.displayInfo().file(false) == file
        || (key.fileInfo().file(false) == file && key.displayInfo().defaultPivotFlag());
}

DisplayInfo identityTransform()
{
    DisplayInfo identity;
    identity.setWidth(200);
    identity.setHeight(200);
    return identity;
}

// Must pass the same filter as spriteLine, since this count bounds the indexes handed to it.
int spriteLineCount(Animation* animation)
{
    return animation->filteredTimelineCount(true, false, false, false, false, false, false, false, false);
}

Timeline* spriteLine(Animation* animation, int index)
{
    return animation->filteredTimeline(index, true, false, false, false, false, false, false, false, false);
}

// The key itself is only read: a copy is changed and handed to the timeline, which records the
// step for undo.
void shiftKey(TimelineKey* key, Timeline* timeline)
{
    TimelineKey shifted(*key);
    // Remains the parent when the key has no mainline key or no ref there.
    DisplayInfo parent = identityTransform();
    if (MainlineKey* mainKey = key->associatedMainlineKey(false)) {
        ObjectRef* ref = mainKey->refFromTimeline(timeline, -1);
        mainKey->updateCurrentInfo(true);
        if (ref)
            parent = ref->parentBoneCurrentInfo(false);
    }
    // The stored pivot is still the file's old one.
    shifted.displayInfo().setDefaultPivotFlag(true);
    shifted.defaultPivotWithLockedPosition(true, parent);
    timeline->createUndoFromKey(shifted, EditorQueries::current().canvas(), false, false, false);
}

}

// Resumable: walk holds the position between calls, and true means call again. The budget counts
// keys looked at, not keys shifted. With 200 sprite keys and a budget of 100, the second call
// still returns true and a third finds nothing left and returns false.
bool KelxData::shiftKeysForDefaultPivot(File* file, PivotWalk& walk, int keys, QUndoStack* into)
{
    if (!file)
        return false;
    QUndoStack* const before = undoInto;
    undoInto = into;
    // Puts the former undo target back on every way out.
    const auto restore = qScopeGuard([this, before]() { undoInto = before; });
    for (int seen = 0; walk.entity < entityCount() && seen < keys;) {
        Entity* owner = entity(walk.entity);
        if (!owner || walk.animation >= owner->animationCount()) {
            // Moving up a level resets the positions below it but carries the visited count on.
            walk = {walk.entity + 1, 0, 0, 0, walk.visited};
            continue;
        }
        Animation* animation = owner->animation(walk.animation);
        if (!animation || walk.timeline >= spriteLineCount(animation)) {
            walk = {walk.entity, walk.animation + 1, 0, 0, walk.visited};
            continue;
        }
        Timeline* timeline = spriteLine(animation, walk.timeline);
        if (!timeline || !timeline->isSprite() || walk.key >= timeline->keyCount()) {
            walk = {walk.entity, walk.animation, walk.timeline + 1, 0, walk.visited};
            continue;
        }
        // Advanced before the shift, so a later call starts at the next key.
        TimelineKey* key = timeline->key(walk.key++);
        ++walk.visited;
        ++seen;
        if (key && followsFilePivot(*key, file))
            shiftKey(key, timeline);
    }
    return walk.entity < entityCount();
}

// Counts by the same tests as shiftKeysForDefaultPivot, null keys included, so a full walk that
// starts with visited at 0 ends at this total if the document stays the same.
int KelxData::spriteKeyCount()
{
    int count = 0;
    for (int e = 0; e < entityCount(); ++e) {
        Entity* owner = entity(e);
        for (int a = 0; owner && a < owner->animationCount(); ++a) {
            Animation* animation = owner->animation(a);
            for (int t = 0; animation && t < spriteLineCount(animation); ++t)
                if (Timeline* timeline = spriteLine(animation, t); timeline && timeline->isSprite())
                    count += timeline->keyCount();
        }
    }
    return count;
}
