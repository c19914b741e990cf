// Timeline: the members that build and push undo commands.
#include "model/timeline.h"

#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/keys/assignchildkeytomainlinekeycommand.h"
#include "document/commands/keys/linktimelinekeycommand.h"
#include "document/commands/payloads/timeilnekeyentityinfochangecommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timelinekeyskininfochangecommand.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timelinekey.h"

// Records a key at its own time as undo commands: it changes the key already there, or else adds a
// mainline key where one is needed and then a copy of the key. The lookups after a push rely on
// the pushed command having been applied already. canvas is only tested for null.
void Timeline::createUndoFromKey(TimelineKey key, const QObject* canvas, bool refresh, bool appendFlag,
                                 bool noMainlineKey)
{
    KelxData* document = model();
    Animation* animation = parentAnimation();
    const int time = key.time(true);
    // A key without a time has no place on the timeline.
    if (!canvas || !document || !animation || time == TimelineKey::NO_TIME)
        return;
    const bool unlinkedLine = isSound() || isEvent();
    auto mainlineKeyAt = [&]() {
        MainlineKey* found = animation->mainlineKeyFromTime(time, true);
        // The time is compared on the key found as well, so a key in force from 100 would not pass
        // for one at 150.
        return found && found->currentTime() == time ? found : nullptr;
    };

    // A key at the time that lost its mainline link is still the one shown there: change it
    // rather than add a second key at the same time.
    TimelineKey* existing = actualKeyFromTime(time, true, false);
    if (!existing)
        existing = actualKeyFromTime(time, true, true);
    if (existing) {
        // refresh means different things to these commands. When true, neither the transform
        // command nor the entity command refreshes on its first redo; when false, the transform
        // command does not refresh at all, while the entity command does so at every step.
        document->pushUndo(new TimeKeyDisplayInfoChangeCommand(*existing, key.displayInfo(), refresh));
        Object* owner = object();
        if (owner && owner->isSubEntity())
            document->pushUndo(new TimelineKeyEntityInfoChangeCommand(*existing, key.entityInfo(), refresh));
        else if (owner && owner->isSkin())
            document->pushUndo(new TimelineKeySkinInfoChangeCommand(*existing, key.skinInfo(), refresh));
        if (!noMainlineKey && !unlinkedLine && !existing->mainKey()) {
            if (MainlineKey* atTime = mainlineKeyAt())
                document->pushUndo(new LinkTimelineKeyCommand(*existing, *atTime));
        }
        return;
    }

    // The mainline key goes in before the timeline key, so that the new key has something to link
    // to.
    if (!noMainlineKey && !unlinkedLine && !mainlineKeyAt())
        document->pushUndo(new AppendMainlineKeyCommand(animation, time));

    TimelineKey copy(key);
    Object* owner = object();
    if (owner && (owner->isBone() || owner->isSubEntity())) {
        copy.displayInfo().setPivotX(0.5, false);
    } else if ((isSprite() || isSkin()) && (!key.fileInfo().folder() || !key.fileInfo().file(false))) {
        // A sprite or skin key without a folder or file takes the image of the key in force. This
        // is looked up before the append, since afterwards the search could find the new key
        // itself.
        if (TimelineKey* inForce = actualKeyFromTime(time, false, false))
            copy.fileInfo() = inForce->fileInfo();
    }

    MainlineKey* mainlineKey = noMainlineKey ? nullptr : mainlineKeyAt();
    document->pushUndo(new AppendTimelineKeyCommand(copy, this, appendFlag));
    if (noMainlineKey)
        return;
    // The command puts its own copy on the timeline, so the added key has to be looked up; the
    // local copy is not part of the timeline.
    TimelineKey* added = actualKeyFromTime(time, true, true);
    if (added && mainlineKey)
        document->pushUndo(new AssignChildKeyToMainlineKeyCommand(added, mainlineKey));
}
