// ValueLineHolder: the members that build and push undo commands.
#include "variables/valuelineholder.h"

#include <memory>
#include <vector>

#include "document/commands/variables/editvaluelineholdercommand.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/timeline.h"
#include "variables/keytimechangeinstructionset.h"
#include "variables/variableundo.h"

namespace {

const char* const KEY_SET_TEXT = "key set";
const char* const KEY_DELETED_TEXT = "key deleted";

// An animation can take a command as soon as it exists; a timeline must also belong to an
// animation.
bool ownerReady(Animation* animation)
{
    return animation;
}

bool ownerReady(Timeline* timeline)
{
    return timeline && timeline->parentAnimation();
}

}

// The holder has been changed by the time this runs. With no owner, or an owner outside a
// document, nothing is pushed and the change stays without an undo step.
template <typename Owner>
void ValueLineHolder::record(const ValueLineHolder& before, Owner* owner, const QString& text, bool refresh)
{
    KelxData* document = owner ? owner->model() : nullptr;
    if (document)
        pushVariableUndo(document, new EditValueLineHolderCommand(before, *this, owner, text, refresh));
}

template <typename Owner>
void ValueLineHolder::setKeyAndRecord(const LineId& id, const ValKey* key, int length, Owner* owner)
{
    // An id that matches no line changes nothing, so it must not leave an undo step either.
    if (!line(id))
        return;
    // The state to return to has to be taken before setKey touches the lines.
    const ValueLineHolder before = *this;
    setKey(id, key, length);
    record(before, owner, QString::fromLatin1(KEY_SET_TEXT), true);
}

template <typename Owner>
void ValueLineHolder::deleteKeyAndRecord(const LineTimeId& id, Owner* owner)
{
    if (!line(id.lineId()))
        return;
    const ValueLineHolder before = *this;
    deleteKey(id);
    record(before, owner, QString::fromLatin1(KEY_DELETED_TEXT), true);
}

template <typename Owner>
void ValueLineHolder::setTagStateAndRecord(const QVector<int>& tags, int time, bool looping, int length,
                                           Owner* owner)
{
    if (!ownerReady(owner))
        return;
    // The temporary key belongs to this function and is destroyed on return, whichever way it
    // leaves.
    std::unique_ptr<ValKey> key(tagLine.createTempKeyFromTime(time, looping, QVariant(), length));
    if (!key)
        return;
    // The cast holds only because tagLine is the line that made the key; keys of other lines must
    // not come this way.
    static_cast<TagKey*>(key.get())->setTagState(tags, this);
    // The owner's type selects the Animation or Timeline overload, which records the change as an
    // ordinary set key.
    setKeyCommand(LineId(tagLine), key.get(), length, owner);
}

template <typename Owner>
void ValueLineHolder::createTweenedKeyAndRecord(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                                int length, Owner* owner)
{
    const ValLine* target = line(id.lineId());
    // A key that already sits at exactly this time is kept: the call adds keys and does not
    // overwrite them.
    if (!target || target->indexFromExactTime(id.time) >= 0)
        return;
    std::unique_ptr<ValKey> key(target->createTempKeyFromTime(id.time, looping, defaultVal, length));
    if (!key)
        return;
    setKeyCommand(LineId(*target), key.get(), length, owner);
}

// Moves keys line by line in two steps: the moving keys are cloned and deleted, then the clones
// are set at their new times. With length 100 and the moves 10 to 20 and 20 to 30, both old keys
// are gone before the clones land at 20 and 30, so neither move destroys the other's key.
template <typename Owner>
void ValueLineHolder::moveKeysAndRecord(const KeyTimeChangeInstructionSet& moves, int length, Owner* owner,
                                        bool refresh)
{
    if (!ownerReady(owner))
        return;
    // Serves twice: as the state for undo, and as the unchanged source that the keys are looked up
    // in while this holder is being altered.
    const ValueLineHolder before = *this;
    // Only the keys asked to move leave their place; every other key stays as
    // it is, also one past the length. A key that lands where one stays replaces it.
    for (int i = 0; i < moves.lineCount(); ++i) {
        // The line index in the instructions must follow the same order as the holder's lines.
        const ValLine* original = before.line(i, false, true);
        if (!original)
            continue;
        const LineId id = lineIdFromIndex(i, false, true);
        std::vector<std::unique_ptr<ValKey> > arriving;
        for (int k = 0; k < moves.keyCount(i); ++k) {
            const int oldTime = moves.oldKeyTime(i, k);
            const int newTime = moves.newKeyTime(i, k);
            const ValKey* moving = original->keyFromExactTime(oldTime);
            // A time with no key, or a move to the same time, is skipped before the deletion
            // below, so such a key is not lost.
            if (!moving || oldTime == newTime)
                continue;
            // Both ends are included: with length 100 a key may land on 0 or 100. One sent to 110
            // is not cloned but is still deleted below, and comes back only through undo.
            if (newTime >= 0 && newTime <= length) {
                arriving.emplace_back(moving->clone(false));
                arriving.back()->setTime(newTime, this);
            }
            deleteKey(LineTimeId(id, oldTime));
        }
        // Has to wait until the line's deletions are done, or a key just set at 20 would be
        // removed when the key that used to be at 20 leaves.
        for (const std::unique_ptr<ValKey>& moved : arriving)
            setKey(id, moved.get(), length);
    }
    // Recorded even when no key changed its place.
    record(before, owner, QString(), refresh);
}

void ValueLineHolder::setKeyCommand(const LineId& id, const ValKey* key, int length, Animation* animation)
{
    setKeyAndRecord(id, key, length, animation);
}

void ValueLineHolder::setKeyCommand(const LineId& id, const ValKey* key, int length, Timeline* timeline)
{
    setKeyAndRecord(id, key, length, timeline);
}

void ValueLineHolder::deleteKeyCommand(const LineTimeId& id, Animation* animation)
{
    deleteKeyAndRecord(id, animation);
}

void ValueLineHolder::deleteKeyCommand(const LineTimeId& id, Timeline* timeline)
{
    deleteKeyAndRecord(id, timeline);
}

void ValueLineHolder::setTagStateAtTimeCommand(const QVector<int>& tags, int time, bool looping, int length,
                                               Animation* animation)
{
    setTagStateAndRecord(tags, time, looping, length, animation);
}

void ValueLineHolder::setTagStateAtTimeCommand(const QVector<int>& tags, int time, bool looping, int length,
                                               Timeline* timeline)
{
    setTagStateAndRecord(tags, time, looping, length, timeline);
}

void ValueLineHolder::createTweenedKeyAtTimeCommand(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                                    int length, Animation* animation)
{
    createTweenedKeyAndRecord(id, looping, defaultVal, length, animation);
}

void ValueLineHolder::createTweenedKeyAtTimeCommand(const LineTimeId& id, bool looping, const QVariant& defaultVal,
                                                    int length, Timeline* timeline)
{
    createTweenedKeyAndRecord(id, looping, defaultVal, length, timeline);
}

void ValueLineHolder::pasteAtOffsetCommand(const ValueLineHolder* source, int offset, int length,
                                           Animation* animation, bool refresh)
{
    if (!source || !animation)
        return;
    const ValueLineHolder before = *this;
    // Copied so that a holder can be pasted into itself without reading back the keys this loop is
    // adding.
    const ValueLineHolder pasted = *source;
    const int count = pasted.valLineCount(false, true);
    for (int i = 0; i < count; ++i) {
        const ValLine* from = pasted.line(i, false, true);
        const LineId id(*from);
        for (int k = 0; k < from->keyCount(); ++k) {
            // Added in 64 bits, since a late key and a large offset could overflow int and turn
            // into a time that looks valid.
            const qint64 time = qint64(from->valKey(k)->time()) + offset;
            // Keys falling outside are left out, not moved to the edge: with offset 50 and length
            // 100 a key at 40 lands on 90, while one at 60 would need 110 and is skipped.
            if (time < 0 || time > length)
                continue;
            std::unique_ptr<ValKey> copy(from->valKey(k)->clone(true));
            copy->setTime(int(time), this);
            setKey(id, copy.get(), length);
        }
    }
    // The command needs to know whose holder this is, so the owner is found by comparing pointers:
    // first the animation itself, then its timelines. If none matches, the pasted keys stay but no
    // undo step is made.
    if (animation->valueLines() == this) {
        record(before, animation, QString(), refresh);
        return;
    }
    for (int i = 0; i < animation->timelineCount(); ++i) {
        Timeline* timeline = animation->timeline(i);
        if (timeline && timeline->valueLines() == this) {
            record(before, timeline, QString(), refresh);
            return;
        }
    }
}

void ValueLineHolder::setLinesToMovedLinesCommand(const KeyTimeChangeInstructionSet& moves, int length,
                                                  Animation* animation, bool refresh)
{
    moveKeysAndRecord(moves, length, animation, refresh);
}

void ValueLineHolder::setLinesToMovedLinesCommand(const KeyTimeChangeInstructionSet& moves, int length,
                                                  Timeline* timeline, bool refresh)
{
    moveKeysAndRecord(moves, length, timeline, refresh);
}
