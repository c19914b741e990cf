/*
 * Inserts the clipboard's keys into the view's animation at the current time, as one undo step.
 * pasteKeys collects what the paste needs in a Paste and runs three phases: main line keys with
 * their references, then object timelines, then value lines. The order matters, since value lines
 * meant for an object need the timeline that the earlier phases may have created. The phases work
 * mostly by pushing commands, and they share the target, the paste animation and the time offset.
 */
#include "timeline/keypaste.h"

#include <QUndoStack>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/keys/deletetimelinekeycommand.h"
#include "document/commands/keys/sortkeyscommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/refs/appendrefcommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/appendobjectcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/copy.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "timeline/keyselectioncommand.h"
#include "timeline/timelineview.h"

namespace {

// The values are indexes into armedSettings, so they must not be renumbered.
enum PasteOption { ParentingMode = 0, ExistingKeyMode = 2, MissingRefMode = 3, PasteAtFrames = 4 };

int option(PasteOption which)
{
    return KelvaneSettings::armedSettings[which];
}

// One paste: the target animation A at time T and the clipboard's paste animation P.
// Everything in A is looked up again after each push: a command may rebuild what it changes.
struct Paste
{
    KelxData* document;
    KelvaneCanvasScene* canvas;
    QUndoStack* stack;
    Animation* target;
    Entity* entity;
    Animation* paste;
    int copyType;
    // Added to a paste key's own time to get its time in the target: 1000 and 250 give 1250.
    int time;

    void push(QUndoCommand* command) { document->pushUndo(command); }

    // True when a single flagged paste key is to go into the target's existing main line keys
    // instead of to one time.
    bool everyFrame() const
    {
        return copyType == 0 && option(PasteAtFrames) == 2 && paste->mainlineKeyCount() == 1
               && paste->mainlineKey(0) && paste->mainlineKey(0)->appendFlag();
    }

    // Adds the copied object to the entity if its id is unknown there. The final lookup returns
    // the entity's object and not the source, and null if there was no source to add.
    Object* objectFor(ObjectRef* copied)
    {
        const int id = copied->objectId();
        if (!entity->objectFromId(id))
            if (Object* source = copied->object())
                push(new AppendObjectCommand(source, entity, true));
        return entity->objectFromId(id);
    }

    // Gives the target key at keyTime the copied reference R of the paste key.
    void addReference(int keyTime, ObjectRef* copied, MainlineKey* pasteKey, bool createTimeline, bool reparentKept)
    {
        // Mode 2 leaves before anything is pushed, so a skipped reference adds neither its object
        // nor a timeline here.
        if (!copied || !copied->includeInPaste() || option(MissingRefMode) == 2)
            return;
        Object* object = objectFor(copied);
        if (!object)
            return;
        const int id = copied->objectId();
        const int segment = copied->segmentIndex();
        MainlineKey* key = target->mainlineKeyFromTime(keyTime, true);
        if (!key)
            return;
        bool added = false;
        if (!key->refFromId(id, segment)) {
            if (createTimeline && !target->timelineFromObjectId(id))
                push(new AppendObjectAsTimelineCommand(target, object, canvas));
            key = target->mainlineKeyFromTime(keyTime, true);
            // The reference goes in only in mode 1 and once the object has a timeline. Where
            // createTimeline is false, a missing timeline keeps it out until timelinePhase has
            // made one and the second pass comes round.
            if (key && target->timelineFromObjectId(id) && option(MissingRefMode) == 1) {
                push(new AppendRefCommand(*key, canvas, copied->clone(), object->refType()));
                added = true;
            }
        }
        key = target->mainlineKeyFromTime(keyTime, true);
        // Parenting and order of a reference that was already in the key are touched only if
        // reparentKept is set; the paste into every frame leaves such references as they are.
        if (!key || option(ParentingMode) != 1 || !(added || reparentKept))
            return;
        ObjectRef* placed = key->refFromId(id, segment);
        if (!placed)
            return;
        if (ObjectRef* parent = placed->parentBoneRef())
            push(new ChangeParentingCommand(*key, canvas, placed, parent, DisplayInfo(), parent->currentInfo(), true));
        key = target->mainlineKeyFromTime(keyTime, true);
        placed = key ? key->refFromId(id, segment) : nullptr;
        KeyPaste::applyZOrderPasteChanges(copied, placed, pasteKey, key, stack);
    }

    void mainlinePhase()
    {
        if (everyFrame()) {
            MainlineKey* frame = paste->mainlineKey(0);
            for (int m = 0; m < target->mainlineKeyCount(); ++m) {
                const int keyTime = target->mainlineKey(m)->currentTime();
                for (int r = 0; r < frame->refCount(); ++r)
                    addReference(keyTime, frame->ref(r), frame, false, false);
            }
            return;
        }
        for (int k = 0; k < paste->mainlineKeyCount(); ++k) {
            MainlineKey* pasted = paste->mainlineKey(k);
            if (!pasted)
                continue;
            const int keyTime = time + pasted->currentTime();
            // An unflagged key is copied whole, and only to a time at which the target has no key;
            // its references are not merged into an existing one.
            if (!pasted->appendFlag()) {
                if (!target->mainlineKeyFromTime(keyTime, true)) {
                    MainlineKey copy(*pasted);
                    copy.setCurrentTime(keyTime, true, true);
                    push(new AppendMainlineKeyCommand(target, copy, true));
                }
                continue;
            }
            if (!target->mainlineKeyFromTime(keyTime, true)) {
                // The new key starts as a copy of the one in effect, so the references the target
                // has there are kept and the pasted ones join them. With target keys at 0 and 1000
                // and a paste at 600, the key at 0 is copied. If none is in effect, the pasted key
                // itself is the start.
                MainlineKey* inEffect = target->mainlineKeyFromTime(keyTime, false);
                MainlineKey copy(inEffect ? *inEffect : *pasted);
                if (inEffect)
                    copy.setId(pasted->id());
                copy.setCurrentTime(keyTime, true, true);
                push(new AppendMainlineKeyCommand(target, copy, true));
            }
            for (int r = 0; r < pasted->refCount(); ++r)
                addReference(keyTime, pasted->ref(r), pasted, true, true);
        }
    }

    bool copiedAt(int pasteTime, int objectId)
    {
        MainlineKey* key = paste->mainlineKeyFromTime(pasteTime, true);
        ObjectRef* ref = key ? key->refFromId(objectId, -1) : nullptr;
        return ref && ref->includeInPaste();
    }

    // The existing key takes the copy's image and transform, or the copy is added beside it.
    void putOver(TimelineKey* existing, TimelineKey& copy, Timeline* line)
    {
        if (option(ExistingKeyMode) == 3) {
            push(new TimeKeyFileInfoChangeCommand(*existing, copy.fileInfo()));
            push(new TimeKeyDisplayInfoChangeCommand(*existing, copy.displayInfo(), false));
        } else {
            push(new AppendTimelineKeyCommand(copy, line, false));
        }
    }

    void timelinePhase()
    {
        for (int c = 0; c < paste->timelineCount(); ++c) {
            Timeline* copied = paste->timeline(c);
            if (!copied)
                continue;
            const int id = copied->objectId();
            // Object first, then timeline, because the timeline is made from the entity's object.
            // If either can't be had, the whole copied timeline is skipped.
            if (!target->timelineFromObjectId(id)) {
                if (!entity->objectFromId(id))
                    if (Object* source = copied->object())
                        push(new AppendObjectCommand(source, entity, true));
                if (Object* object = entity->objectFromId(id))
                    push(new AppendObjectAsTimelineCommand(target, object, canvas));
            }
            if (!target->timelineFromObjectId(id))
                continue;
            if (everyFrame()) {
                if (copied->keyCount() > 0)
                    pasteFirstKeyIntoFrames(copied, id);
                continue;
            }
            for (int k = 0; k < copied->keyCount(); ++k) {
                TimelineKey* key = copied->key(k);
                if (!key)
                    continue;
                const int pasteTime = key->time(true);
                const int keyTime = pasteTime + time;
                TimelineKey copy(*key, keyTime);
                Timeline* line = target->timelineFromObjectId(id);
                TimelineKey* existing = line->actualKeyFromTime(keyTime, true, true);
                const bool copiedRef = copiedAt(pasteTime, id);
                if (!existing) {
                    if (!copiedRef)
                        continue;
                    push(new AppendTimelineKeyCommand(copy, line, false));
                    line = target->timelineFromObjectId(id);
                    if (TimelineKey* appended = line ? line->actualKeyFromTime(keyTime, true, true) : nullptr)
                        appended->addMainKeyLink();
                } else if ((copyType != 0 || option(ExistingKeyMode) != 2) && (copyType != 0 || copiedRef)) {
                    // A copyType other than 0 gets here without further test; for 0 the mode must
                    // not be 2 and the paste key at that time must include the object.
                    putOver(existing, copy, line);
                }
            }
        }
    }

    void pasteFirstKeyIntoFrames(Timeline* copied, int id)
    {
        MainlineKey* frame = paste->mainlineKey(0);
        Timeline* line = target->timelineFromObjectId(id);
        ObjectRef* frameRef = frame->refFromId(id, -1);
        if (frameRef && frameRef->includeInPaste()) {
            // Runs from the last key down, so a deletion doesn't shift the indexes still to come.
            // With keys at 0, 200 and 400, first 400 and then 200 is removed, and 0 stays.
            for (int k = line->keyCount() - 1; k >= 0; --k) {
                line = target->timelineFromObjectId(id);
                TimelineKey* key = line ? line->key(k) : nullptr;
                if (key && key->time(true) > 0)
                    push(new DeleteTimelineKeyCommand(key));
            }
        }
        MainlineKey* first = target->mainlineKey(0);
        if (!first)
            return;
        const int keyTime = first->currentTime();
        TimelineKey copy(*copied->key(0), keyTime);
        line = target->timelineFromObjectId(id);
        TimelineKey* existing = line ? line->actualKeyFromTime(keyTime, true, true) : nullptr;
        if (!line || (existing && option(ExistingKeyMode) == 2))
            return;
        // A reference hanging from a bone that is not in the key becomes a root, in its world place.
        MainlineKey* key = target->mainlineKeyFromTime(keyTime, true);
        ObjectRef* ref = key ? key->refFromId(id, -1) : nullptr;
        if (ref && ref->parentId() >= 0 && !ref->parentBoneRef()) {
            // This has to happen before the copy is handed to a command below, or the copied key's
            // own transform would be pasted.
            if (frameRef)
                copy.displayInfo() = frameRef->currentInfo();
            push(new ChangeParentingCommand(*key, canvas, ref, DisplayInfo(), false));
        }
        line = target->timelineFromObjectId(id);
        existing = line->actualKeyFromTime(keyTime, true, true);
        if (!existing)
            push(new AppendTimelineKeyCommand(copy, line, false));
        else
            putOver(existing, copy, line);
    }

    void valueLinePhase(Copy* clipboard)
    {
        for (const QPair<AddressWrapper, ValueLineHolder>& copied : clipboard->copiedValueLines()) {
            if (!copied.second.anyValLinesHaveKeys())
                continue;
            ValueLineHolder* lines = nullptr;
            // A timeline's lines go to the target timeline of the same object id, others to the
            // animation's own holder. If there is no such timeline, lines stays null and the entry
            // is skipped.
            if (copied.first->kind() == Address::TimelineLineKind) {
                Timeline* source = copied.first->timeline();
                Timeline* line = source ? target->timelineFromObjectId(source->objectId()) : nullptr;
                lines = line ? line->valueLines() : nullptr;
            } else {
                lines = target->valueLines();
            }
            if (lines)
                lines->pasteAtOffsetCommand(&copied.second, time, target->length(), target, false);
        }
    }
};

} // namespace

void KeyPaste::pasteKeys(TimelineView* view)
{
    EntityInstance* instance = view ? view->entityInstance() : nullptr;
    Animation* target = view ? view->animation() : nullptr;
    KelxData* document = target ? target->model() : nullptr;
    QUndoStack* stack = document ? document->undoStack() : nullptr;
    Copy* clipboard = document ? qobject_cast<Copy*>(document->clipboard) : nullptr;
    Entity* entity = target ? target->parentEntity() : nullptr;
    // These are checked before the macro opens, so a paste that can't start leaves no empty step
    // on the undo stack.
    if (!instance || !stack || !clipboard || !entity)
        return;
    Animation* paste = clipboard->pasteReadyClone(entity);
    KelvaneCanvasScene* canvas = view->canvasScene();
    // The values follow the order of Paste's fields; a field added or moved there needs the same
    // change here.
    Paste run{document, canvas, stack, target, entity, paste, clipboard->copyType(), instance->currentTime(false)};

    UndoMacroGuard step(stack, QStringLiteral("keys pasted"));
    const RowSelection before = view->rootRow.overallSelection(false);
    const RowSelection after = view->rootRow.overallSelection(true);
    // These commands have partners with the opposite flag after the phases. Undo runs in reverse
    // order, so those pushed first here are the last to be undone, when the pasted keys are gone.
    run.push(new RefreshTimelineCommand(document, false));
    run.push(new KeySelectionCommand(view, before, false));
    run.push(new SortKeysCommand(target, false));
    if (canvas)
        run.push(new ObjectSelectionCommand(canvas, false, false, true));
    // With copyType 0 the second pass finishes what depends on the first: timelines created there
    // let missing references be added, and a reference whose parent entered the key after it can
    // now be parented.
    const int passes = run.copyType == 0 ? 2 : 1;
    for (int pass = 0; paste && pass < passes; ++pass) {
        run.mainlinePhase();
        run.timelinePhase();
        run.valueLinePhase(clipboard);
    }
    if (canvas)
        run.push(new ObjectSelectionCommand(canvas, true, false, true));
    run.push(new SortKeysCommand(target, true));
    run.push(new KeySelectionCommand(view, after, true));
    if (canvas)
        canvas->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, false);
    run.push(new RefreshTimelineCommand(document, true));
}

// Moves the new reference by looking up its paste key neighbours in the target key. The casts turn
// away references without a z order, and null ones, before anything is read.
void KeyPaste::applyZOrderPasteChanges(ObjectRef* pastedRef, ObjectRef* newRef, MainlineKey* pasteKey,
                                       MainlineKey* targetKey, QUndoStack* stack)
{
    ZRef* pasted = dynamic_cast<ZRef*>(pastedRef);
    ZRef* placed = dynamic_cast<ZRef*>(newRef);
    if (!pasted || !placed || !pasteKey || !targetKey || !stack)
        return;
    const int at = pasteKey->zOrderFromRef(pasted);
    int wanted = -1;
    ZRef* below = at > 0 ? pasteKey->zRef(at - 1) : nullptr;
    ZRef* above = at >= 0 ? pasteKey->zRef(at + 1) : nullptr;
    // The neighbour below is tried first. With ids 7, 3 in the paste key and 7, 5, 3 in the
    // target, the placed 3 follows 7, which is at 0, so wanted is 1 and the target becomes 7, 3,
    // 5.
    if (ZRef* match = below ? targetKey->zRefFromId(below->objectId()) : nullptr)
        wanted = targetKey->zOrderFromRef(match) + 1;
    else if (ZRef* match = above ? targetKey->zRefFromId(above->objectId()) : nullptr)
        wanted = targetKey->zOrderFromRef(match) - 1;
    const int from = targetKey->zOrderFromRef(placed);
    if (wanted < 0 || from < 0 || wanted == from)
        return;
    // Taking the reference out shifts those above it down by one. With target order 3, 5, 7 and 7
    // as the neighbour below, from is 0 and wanted 3, so it moves to 2 and the order becomes 5, 7,
    // 3.
    stack->push(new ChangeZOrderCommand(*targetKey, from, wanted > from ? wanted - 1 : wanted));
}
