// Animation: the members that build and push undo commands.
#include "model/animation.h"

#include <QHash>
#include <QSet>
#include <QUndoStack>

#include <cmath>

#include "document/commands/animation/changeanimationcommand.h"
#include "document/commands/animation/changeanimationsnappingintervalcommand.h"
#include "document/commands/animation/changeexportboxcommand.h"
#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timelinekeyskininfochangecommand.h"
#include "document/commands/refs/changeparentingcommand.h"
#include "document/commands/refs/deleterefcommand.h"
#include "document/commands/structure/deleteobjectcommand.h"
#include "document/commands/structure/deletetimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "variables/keytimechangeinstructionset.h"

namespace {

// By list scan: mainlineKeyFromTime clamps to the length and bisects on a sorted list.
MainlineKey* mainlineKeyExactlyAt(const Animation& animation, int time)
{
    for (int i = 0; i < animation.mainlineKeyCount(); ++i) {
        MainlineKey* key = animation.mainlineKey(i);
        if (key && key->currentTime() == time)
            return key;
    }
    return nullptr;
}

// The timeline editor's rows: every kind shown, not only the selected.
Timeline* editorTimeline(Animation& animation, int row)
{
    return animation.filteredTimeline(row, true, true, true, true, true, true, true, true, false);
}

// Called after the animation was changed: before holds the former state and animation the new one.
// The guard gathers what is pushed into one undo step under the given text. before is a local of
// the caller and lives just until that returns.
void recordAnimationChange(Animation* animation, Animation* before, const QString& text)
{
    KelxData* document = animation->model();
    UndoMacroGuard step(document->undoStack(), text);
    document->pushUndo(new ChangeAnimationCommand(before, animation, text));
}

// Pushes onto the document's stack; a document without one, or no document,
// gets the change at once.
void runOrPush(KelxData* document, QUndoCommand* command)
{
    // The command is handed over in both cases, so callers must not touch it afterwards: the
    // document takes it, or it runs once here and is deleted.
    if (document && document->undoStack()) {
        document->pushUndo(command);
        return;
    }
    command->redo();
    delete command;
}

}

// Sees to it that keys of timelines other than sound ones have a mainline key at their own time,
// with a reference to their timeline in it. A missing mainline key is made by a command when undo
// is wanted and possible, and directly otherwise.
void Animation::appendMainKeysForOrphanTimeKeys(bool withUndo)
{
    KelxData* document = withUndo ? model() : nullptr;
    const bool undoable = document && document->undoStack();
    for (Timeline* line : timelines) {
        if (!line || line->isSound())
            continue;
        for (int k = 0; k < line->keyCount(); ++k) {
            TimelineKey* key = line->key(k);
            if (!key)
                continue;
            const int time = key->time(true);
            MainlineKey* atTime = mainlineKeyFromTime(time, true);
            if (!atTime) {
                if (undoable) {
                    document->pushUndo(new AppendMainlineKeyCommand(this, time));
                } else {
                    // With no mainline key at all there is nothing to copy: start from an empty key.
                    MainlineKey* inForce = mainlineKeyFromTime(time, false);
                    MainlineKey* copy = inForce ? new MainlineKey(*inForce) : new MainlineKey;
                    // The copy carries the id of the key it was made from, so it gets a fresh one.
                    copy->setId(currentMainKeyId++);
                    copy->setCurrentTime(time, true, false);
                    // A refused key was not taken into the animation, so it is still owned here
                    // and must be deleted.
                    if (appendMainlineKey(copy, time, true, false, false) == REFUSED)
                        delete copy;
                }
                // Looked up again because either way of making the key may have failed; such a
                // timeline key is left unlinked.
                atTime = mainlineKeyFromTime(time, true);
                if (!atTime)
                    continue;
            }
            atTime->addChildTimelineKey(key);
            // Looked for first, so that a mainline key which already refers to the timeline does
            // not get a second reference.
            if (!atTime->refFromTimeline(line, -1))
                atTime->appendRef(line, -1);
        }
    }
}

void Animation::appendGuidelineCommand(QPointF scenePos, bool vertical)
{
    if (!model())
        return;
    // The former state is copied to a scratch animation before the live one changes, as
    // recordAnimationChange() needs both.
    Animation before(QStringLiteral("NewAnimation"), false);
    before.setTo(*this, true, true);
    // A vertical guideline is placed by x, a horizontal one by y. The position is cut toward zero,
    // 12.7 to 12 and -12.7 to -12, unlike the rounding in moveGuidelineCommand().
    appendGuideLine(int(vertical ? scenePos.x() : scenePos.y()), vertical);
    recordAnimationChange(this, &before, QStringLiteral("guideline added"));
}

void Animation::deleteGuidelineCommand(int index)
{
    // Tested before anything is copied or pushed, so a bad index leaves no empty undo step.
    if (!model() || index < 0 || index >= guides.size())
        return;
    Animation before(QStringLiteral("NewAnimation"), false);
    before.setTo(*this, true, true);
    removeGuide(index);
    recordAnimationChange(this, &before, QStringLiteral("guideline removed"));
}

void Animation::moveGuidelineCommand(QPointF scenePos, int index)
{
    if (!model() || index < 0 || index >= guides.size())
        return;
    Animation before(QStringLiteral("NewAnimation"), false);
    before.setTo(*this, true, true);
    GuideLine& guide = guides[index];
    // Halves round up, also below zero.
    guide.setPosition(int(std::floor((guide.vertical() ? scenePos.x() : scenePos.y()) + 0.5)));
    recordAnimationChange(this, &before, QStringLiteral("guideline changed"));
}

void Animation::setExportBoxCommand(QRect exportBox)
{
    // The box is not set here: the command carries it, and goes to the general undo route when the
    // animation has no document.
    QUndoCommand* command = new ChangeExportBoxCommand(this, exportBox);
    if (KelxData* document = model())
        document->pushUndo(command);
    else
        KelvaneSettings::pushUndo(command);
}

void Animation::setSnappingIntervalCommand(int oldInterval, int newInterval)
{
    // An unchanged interval would add an undo step that does nothing.
    if (oldInterval == newInterval)
        return;
    QUndoCommand* command = new ChangeAnimationSnappingIntervalCommand(this, oldInterval, newInterval);
    if (KelxData* document = model())
        document->pushUndo(command);
    else
        KelvaneSettings::pushUndo(command);
}

void Animation::setLinesToMovedLinesCommand(KeyTimeChangeInstructionSet moves)
{
    Animation before(*this, true);

    // Keys at the old time of a moved mainline key move with it, not by their own line.
    // The editor's mainline row sends its last pair apart; it is left out here.
    moves.removeAllChangesFromSharedKeysWithZeroLine(true);
    const int lineCount = moves.lineCount();
    QVector<QVector<QPair<int, int> > > changes(lineCount);
    for (int line = 0; line < lineCount; ++line) {
        for (int k = 0; k < moves.keyCount(line); ++k)
            changes[line].append(qMakePair(moves.oldKeyTime(line, k), moves.newKeyTime(line, k)));
    }

    // Every move is resolved against the keys as they stand before any of them is applied,
    // so a key moving onto the old place of another moved key does not delete it.
    QHash<MainlineKey*, int> mainMoves;
    QSet<int> mainTargets;
    for (const QPair<int, int>& change : changes.value(0)) {
        // Skips moves that go nowhere or below zero, and a second move to a time already taken: of
        // 0 to 100 and 50 to 100, just the first counts.
        if (change.first == change.second || change.second < 0 || mainTargets.contains(change.second))
            continue;
        MainlineKey* key = mainlineKeyExactlyAt(*this, change.first);
        if (!key || mainMoves.contains(key))
            continue;
        mainMoves.insert(key, change.second);
        mainTargets.insert(change.second);
    }
    QSet<MainlineKey*> mainVictims;
    QSet<int> victimTimes;
    for (int target : mainTargets) {
        MainlineKey* atTarget = mainlineKeyExactlyAt(*this, target);
        // A key is replaced only if it stays where another lands. With keys at 100 and 200, moving
        // 100 to 200 alone replaces the second; moving 200 to 300 as well replaces neither.
        if (atTarget && !mainMoves.contains(atTarget)) {
            mainVictims.insert(atTarget);
            victimTimes.insert(target);
        }
    }

    QHash<TimelineKey*, int> keyMoves;
    QHash<Timeline*, QSet<int> > keyTargets;
    for (int line = 1; line <= lineCount - 2; ++line) {
        Timeline* timeline = editorTimeline(*this, line - 1);
        if (!timeline)
            continue;
        for (const QPair<int, int>& change : changes.at(line)) {
            if (change.first == change.second || change.second < 0 || keyTargets[timeline].contains(change.second))
                continue;
            TimelineKey* key = timeline->actualKeyFromTime(change.first, true, true);
            // A key whose mainline key moves is left to follow that one. A key without a link
            // gives null, which mainMoves never holds.
            if (!key || keyMoves.contains(key) || mainMoves.contains(key->mainKey()))
                continue;
            keyMoves.insert(key, change.second);
            keyTargets[timeline].insert(change.second);
        }
    }

    // Keys that go: those of a replaced mainline key, and unmoved ones where another key of
    // their timeline lands (a key moved on its own row wins over one moved with its mainline key).
    QVector<TimelineKey*> doomed;
    for (Timeline* timeline : timelines) {
        if (!timeline)
            continue;
        const QSet<int> ownTargets = keyTargets.value(timeline);
        // The times at which keys of this timeline arrive carried by their mainline key. They are
        // gathered in a pass of their own, since an unmoved key may come before the carried one
        // that lands on it.
        QSet<int> mainlineTargets;
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            if (key && !keyMoves.contains(key) && mainMoves.contains(key->mainKey()))
                mainlineTargets.insert(mainMoves.value(key->mainKey()));
        }
        for (int k = 0; k < timeline->keyCount(); ++k) {
            TimelineKey* key = timeline->key(k);
            if (!key || keyMoves.contains(key))
                continue;
            MainlineKey* linked = key->mainKey();
            if (mainMoves.contains(linked)) {
                // The carried key gives way here: if its mainline key goes to 300 and another key
                // of the row was moved to 300 directly, the carried one is deleted.
                if (ownTargets.contains(mainMoves.value(linked)))
                    doomed.append(key);
                continue;
            }
            const int time = key->time(true);
            // An unmoved key goes when its mainline key is replaced, when it stands at the time of
            // a replaced mainline key, or when a key of its own timeline lands on its time.
            if (mainVictims.contains(linked) || victimTimes.contains(time) || ownTargets.contains(time)
                || mainlineTargets.contains(time))
                doomed.append(key);
        }
    }
    // Removed in a separate loop, because taking keys out during the scan above would shift the
    // indexes it walks by.
    for (TimelineKey* key : doomed) {
        if (Timeline* timeline = key->parentTimeline())
            timeline->removeKey(key, true);
    }
    for (MainlineKey* victim : mainVictims)
        deleteMainlineKey(victim, false);

    for (auto it = mainMoves.constBegin(); it != mainMoves.constEnd(); ++it)
        it.key()->setCurrentTime(it.value(), true, true);
    // Lookups by time bisect the mainline keys, so they must be back in order before the linking
    // below searches them.
    sortMainlineKeysByTime(-1);
    for (auto it = keyMoves.constBegin(); it != keyMoves.constEnd(); ++it) {
        // The key leaves its old mainline key before it gets its new time; the call to
        // appendMainKeysForOrphanTimeKeys() then ties it to the one at that time, making one if
        // there is none.
        it.key()->removeLink();
        it.key()->setStoredTime(it.value());
    }

    sortAllKeysByTime(false);
    // No undo here: the mainline keys it makes are part of the change pushed below.
    appendMainKeysForOrphanTimeKeys(false);

    if (KelxData* document = model())
        document->pushUndo(new ChangeAnimationCommand(&before, this, QString()));
}

// Takes the timeline's references out of each mainline key, one undo command at a time. The
// children of a reference are detached first, then the reference from its own parent, and last it
// is deleted. Without a document nothing happens, as the work is done wholly through pushed
// commands.
void Animation::deleteTimelineRefsCommand(Timeline* timeline)
{
    KelxData* document = model();
    if (!timeline || !document)
        return;
    for (int m = 0; m < mainlineKeys.size(); ++m) {
        MainlineKey* key = mainlineKeys.at(m);
        if (!key)
            continue;
        // The parenting commands below are given current transforms, so these must first be
        // brought up to date for this key.
        key->updateCurrentInfo(true);
        int r = 0;
        // The index rises only past a reference that stays. When number 1 of 3 is deleted, the
        // next one moves into place 1 and is looked at there.
        while (r < key->refCount()) {
            ObjectRef* ref = key->ref(r);
            if (!ref || ref->timeline() != timeline) {
                ++r;
                continue;
            }
            int c = 0;
            // A detached child drops out of the list in the same way, so the index stays put for
            // the one that follows.
            while (c < ref->boneChildCount()) {
                ObjectRef* child = ref->boneChild(c);
                if (!child) {
                    ++c;
                    continue;
                }
                const int before = ref->boneChildCount();
                // The old parent's world transform keeps the child where it stands.
                document->pushUndo(new ChangeParentingCommand(*key, EditorQueries::current().canvas(), child,
                                                              ref->currentInfo(), true));
                // A child that could not be detached is stepped over.
                if (ref->boneChildCount() >= before)
                    ++c;
            }
            if (ObjectRef* parentRef = ref->parentBoneRef())
                document->pushUndo(new ChangeParentingCommand(*key, EditorQueries::current().canvas(), ref,
                                                              parentRef->currentInfo(), true));
            const int countBefore = key->refCount();
            document->pushUndo(new DeleteRefCommand(ref));
            // If the count did not fall, the reference is still there; without this step the loop
            // would never end.
            if (key->refCount() >= countBefore)
                ++r;
        }
    }
}

MainlineKey* Animation::createUndoAndReturnMainlineKeyAtTime(int time)
{
    // Held within the animation: with a length of 1000, a time of 1200 becomes 1000 and -5 becomes
    // 0.
    const int clamped = time < 0 ? 0 : qMin(time, lengthMs);
    if (MainlineKey* existing = mainlineKeyFromTime(clamped, true))
        return existing;
    if (KelxData* document = model())
        document->pushUndo(new AppendMainlineKeyCommand(this, clamped));
    // Not an exact lookup: without a document nothing was added, and the caller gets the key in
    // force at that time instead. The result can be null, so callers must test it.
    return mainlineKeyFromTime(clamped, false);
}

// Multiplies the scale of the object's keys by factor and divides its bone children by the same,
// so that the children look unchanged. With a factor of 2, a child at x 30 and scale 1 is stored
// as x 15 and scale 0.5, which the doubled parent brings back to 30 and 1.
void Animation::resizeObjectAndMaintainUnmappedSize(int objectId, QPointF factor, bool withUndo)
{
    const double fx = factor.x();
    const double fy = factor.y();
    // The children are divided by these values, so zero, infinite and undefined factors are
    // refused before any key is touched.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx == 0.0 || fy == 0.0)
        return;
    Timeline* timeline = timelineFromObjectId(objectId);
    if (!timeline)
        return;
    KelxData* document = withUndo ? model() : nullptr;

    auto setTransform = [&](TimelineKey* key, const DisplayInfo& info) {
        if (document)
            document->pushUndo(new TimeKeyDisplayInfoChangeCommand(*key, info, false));
        else
            key->displayInfo() = info;
    };
    auto setMesh = [&](TimelineKey* key, const SkinInfo& skin) {
        if (document)
            document->pushUndo(new TimelineKeySkinInfoChangeCommand(*key, skin, false));
        else
            key->skinInfo() = skin;
    };

    // A child key shared by several of the object's keys shrinks once.
    QSet<TimelineKey*> shrunk;
    QSet<QPair<TimelineKey*, int> > shrunkSegments;
    // The keys are listed beforehand, so the walk does not depend on the timeline while commands
    // are being pushed.
    QVector<TimelineKey*> keys;
    for (int k = 0; k < timeline->keyCount(); ++k)
        keys.append(timeline->key(k));
    for (TimelineKey* key : keys) {
        if (!key)
            continue;
        DisplayInfo grown = key->displayInfo();
        grown.setScaleX(grown.scaleX() * fx);
        grown.setScaleY(grown.scaleY() * fy);
        setTransform(key, grown);

        ObjectRef* ref = key->ref();
        if (!ref)
            continue;
        for (int c = 0; c < ref->boneChildCount(); ++c) {
            ObjectRef* child = ref->boneChild(c);
            TimelineKey* childKey = child ? child->timelineKey(true, false, false) : nullptr;
            if (!childKey)
                continue;
            // An ordinary child is corrected through its position and scale; a skin fragment has
            // its mesh vertices divided instead.
            if (!child->isSkinFragment()) {
                if (shrunk.contains(childKey))
                    continue;
                shrunk.insert(childKey);
                DisplayInfo info = childKey->displayInfo();
                info.setX(info.x() / fx);
                info.setScaleX(info.scaleX() / fx);
                info.setY(info.y() / fy);
                info.setScaleY(info.scaleY() / fy);
                setTransform(childKey, info);
                continue;
            }
            const int segment = child->segmentIndex();
            // A copy, read anew for each fragment, so it already holds the segments corrected
            // earlier in the same key.
            SkinInfo skin = childKey->skinInfo();
            if (segment < 0 || segment >= skin.segments.size()
                || shrunkSegments.contains(qMakePair(childKey, segment)))
                continue;
            // Marked by key and segment together, because one key holds several segments and each
            // is reached through a fragment of its own.
            shrunkSegments.insert(qMakePair(childKey, segment));
            // In a segment that is not a spline, column 0 is left as it is and the division starts
            // at column 1.
            const int firstColumn = skin.segments.at(segment).isSpline() ? 0 : 1;
            for (int column = firstColumn; column < skin.segXSize(segment); ++column) {
                for (int row = 0; row < skin.segYSize(segment); ++row) {
                    Vert* vert = skin.vert(segment, column, row);
                    if (vert)
                        skin.setVertXY(segment, column, row, vert->x / fx, vert->y / fy, false);
                }
            }
            setMesh(childKey, skin);
        }
    }
}

// Removes the timeline's references, then the timeline, and finally its object if no other
// animation of the entity has a timeline for it.
void Animation::deleteTimelineCommand(int index)
{
    Timeline* line = timeline(index);
    if (!line)
        return;
    Object* object = line->object();
    // Id and name are noted now, because the object may be gone by the time they are needed.
    const int objectId = object ? object->id() : -1;
    const QString objectName = object ? object->name() : QString();
    deleteTimelineRefsCommand(line);
    KelxData* document = model();
    runOrPush(document, new DeleteTimelineCommand(line));

    Entity* entity = parentEntity();
    if (!entity || objectId < 0)
        return;
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* other = entity->animation(a);
        // Another animation still uses the object, so just the timeline goes.
        if (other && other != this && other->timelineFromObjectId(objectId))
            return;
    }
    // Deleting a reference may have taken the object with it; look it up again.
    Object* still = entity->objectFromId(objectId);
    // The id alone is not trusted to mean the same object; the name must match as well.
    if (still && still->name() == objectName)
        runOrPush(document, new DeleteObjectCommand(still));
}

// Removes timelines that have no keys. With withRefs, and with a canvas, a main instance and an
// object at hand, the references to the object are first taken out of each mainline key; otherwise
// the timelines go by themselves.
void Animation::deleteEmptyTimelines(bool withRefs)
{
    KelxData* document = model();
    // Without a document the scene stays null, which switches off the work on references below, as
    // the parenting commands need a canvas.
    QObject* scene = document ? EditorQueries::current().canvas() : nullptr;
    const bool instance = scene && EditorQueries::current().hasMainInstance();
    int t = 0;
    while (t < timelines.size()) {
        Timeline* line = timelines.at(t);
        if (!line || line->keyCount() > 0) {
            ++t;
            continue;
        }
        Object* object = line->object();
        if (withRefs && instance && object) {
            const int objectId = object->id();
            const bool skin = object->isSkin();
            // The program's current time is moved to each mainline key in turn, so that the
            // transforms are worked out for that moment, and is put back after the loop.
            const int remembered = KelvaneSettings::mainCurrentTime();
            for (int m = 0; m < mainlineKeys.size(); ++m) {
                MainlineKey* key = mainlineKeys.at(m);
                if (!key)
                    continue;
                KelvaneSettings::setCurrentTime(key->currentTime(), false);
                key->updateCurrentInfo(true);
                // The -1 asks for the object's plain reference; the fragments of a skin are
                // fetched by segment number further down.
                if (ObjectRef* ref = key->refFromId(objectId, -1)) {
                    if (ObjectRef* parentRef = ref->parentBoneRef())
                        runOrPush(document, new ChangeParentingCommand(*key, scene, ref, parentRef->currentInfo(), true));
                    int c = 0;
                    while (c < ref->boneChildCount()) {
                        ObjectRef* child = ref->boneChild(c);
                        if (!child) {
                            ++c;
                            continue;
                        }
                        const int before = ref->boneChildCount();
                        child->createUndo(-1);
                        runOrPush(document, new ChangeParentingCommand(*key, scene, child, ref->currentInfo(), true));
                        // Moves on only when the child is still attached; otherwise the next child
                        // has taken this index.
                        if (ref->boneChildCount() >= before)
                            ++c;
                    }
                    // Has to come before the delete, while the reference still exists.
                    ref->createUndosForSelfAndDescendants();
                    runOrPush(document, new DeleteRefCommand(ref));
                }
                // Tries segments 0, 1, 2 and so on until one has no reference in this key; for an
                // object that is not a skin the loop does not run.
                for (int segment = 0; skin; ++segment) {
                    ObjectRef* fragment = key->refFromId(objectId, segment);
                    if (!fragment)
                        break;
                    runOrPush(document, new DeleteRefCommand(fragment));
                }
            }
            KelvaneSettings::setCurrentTime(remembered, false);
        }
        const int before = timelines.size();
        // A timeline without an object is left in place, and the unchanged size then moves t past
        // it.
        if (line->object())
            runOrPush(document, new DeleteTimelineCommand(line));
        // The next timeline has moved into this row only when one went.
        if (timelines.size() == before)
            ++t;
    }
}
