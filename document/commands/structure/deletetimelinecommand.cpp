#include "document/commands/structure/deletetimelinecommand.h"

#include "model/animation.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

DeleteTimelineCommand::DeleteTimelineCommand(Timeline* timeline)
{
    if (!timeline)
        return;
    // The address caches the timeline, which finds one that has no object of its own.
    timelineAddress = timeline->address();
    objectId = timeline->objectId();
    if (Object* object = timeline->object())
        objectAddress = object->address();
    if (Animation* animation = timeline->parentAnimation()) {
        animationAddress = animation->address();
        row = animation->indexOfChild(timeline);
    }
}

void DeleteTimelineCommand::redo()
{
    Animation* animation = animationAddress->animation();
    if (!animation)
        return;
    // A damaged timeline may have no object; deleting it must still work.
    Timeline* timeline = timelineAddress->timeline();
    int index = timeline ? animation->indexOfChild(timeline) : -1;
    if (index < 0) {
        Timeline* atRow = animation->timeline(row);
        if (!atRow || atRow->objectId() != objectId)
            return;
        index = row;
    }
    Timeline* doomed = animation->timeline(index);
    saved.reset(doomed ? new Timeline(*doomed) : nullptr);
    detached.clear();
    for (int m = 0; doomed && m < animation->mainlineKeyCount(); ++m) {
        MainlineKey* key = animation->mainlineKey(m);
        for (int r = 0; key && r < key->refCount(); ++r) {
            ObjectRef* reference = key->ref(r);
            if (reference && reference->objectId() == doomed->objectId())
                detached.append(qMakePair(key->id(), r));
        }
    }
    animation->deleteTimeline(index);
    refreshTimelineCommand();
}

void DeleteTimelineCommand::undo()
{
    Animation* animation = animationAddress->animation();
    if (!animation || !objectAddress->object())
        return;
    Timeline* restored = saved ? new Timeline(*saved) : new Timeline(objectId);
    animation->appendTimeline(restored, row, false);
    for (const QPair<int, int>& entry : qAsConst(detached)) {
        MainlineKey* key = animation->mainlineKeyFromId(entry.first);
        ObjectRef* reference = key ? key->ref(entry.second) : nullptr;
        if (reference && reference->objectId() == -1)
            reference->setObjectId(objectId);
    }
    *timelineAddress = restored->address();
    refreshTimelineCommand();
}

void DeleteTimelineCommand::refreshTimelineCommand()
{
    // The items follow their timelines' new rows; setting the animation again drops the
    // item of a timeline that went and makes one for a timeline that came back.
    KelxData* document = animationAddress.isEmpty() ? nullptr : animationAddress->document();
    if (!document)
        return;
    emit document->timelinesReindexed();
    emit document->instanceStructureChanged();
    emit document->sceneChanged(true, false, false, false);
}
