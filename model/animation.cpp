/*
 * Holds an animation's mainline keys and timelines as lists of owned pointers, and finds, sorts,
 * copies and deletes them. A child enters its list and then gets the animation as parent;
 * removeChildItem undoes both and leaves the child to the caller. Timelines are also entered in an
 * index by object id, which has to change together with the list. Changes to timeline rows raise a
 * counter shared by the animations, and the kept filtered and sound lists are rebuilt when their
 * own number differs from it. Lookup by time relies on the mainline keys being in ascending order,
 * so keys added unsorted must be sorted before the next lookup.
 */
#include "model/animation.h"

#include <cmath>

#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/boneref.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

// Handed to the index when an entry is removed, so that the index can read the ids of the
// timelines in the list it is given.
int objectIdOf(const Timeline* timeline)
{
    return timeline->objectId();
}

}

// These counters are shared by the animations and hold the next free number: at 7, the new item
// gets 7 and the counter goes to 8.
int Animation::currentAnimationId = 0;
int Animation::currentMainKeyId = 0;
int Animation::currentTimeKeyId = 0;

Animation::Animation(const QString& name, bool withFirstKey)
{
    init();
    animationName = name;
    // The first key sits at time 0 and takes a fresh id from currentMainKeyId. The key list is
    // empty here, so its time cannot be refused.
    if (withFirstKey)
        appendMainlineKey(new MainlineKey, 0, true, true, false);
    animationId = currentAnimationId++;
}

// With keepId the id stays -1 until setTo copies the source's id; without it a fresh one is drawn
// and setTo leaves it alone.
Animation::Animation(const Animation& other, bool keepId) : KelvaneModelItem(), animationId(-1)
{
    snapping = int(KelvaneSettings::lastSnappingInterval);
    if (!keepId)
        animationId = currentAnimationId++;
    setTo(other, true, keepId);
}

// The children go first, while this is still a whole Animation that their destructors can call
// back into. Then the animation has its entity drop the row it stands in.
Animation::~Animation()
{
    clearAllLinksAndChildren();
    if (Entity* entity = parentEntity())
        entity->removeAnimation(row());
}

// Puts the timing, looping and export box back to their defaults and deletes the children. Name,
// id, guide lines and value lines are not touched, so a reused animation keeps them.
void Animation::init()
{
    clearAllLinksAndChildren();
    loopToMs = 0;
    looping = Looping;
    box = QRect();
    lengthMs = 1000;
    snapping = int(KelvaneSettings::lastSnappingInterval);
}

void Animation::clearAllLinksAndChildren()
{
    // Taken out whole, keys first: each child's destructor then finds no row to leave.
    QVector<MainlineKey*> takenKeys;
    takenKeys.swap(mainlineKeys);
    qDeleteAll(takenKeys);
    QVector<Timeline*> takenLines;
    takenLines.swap(timelines);
    // The index and the kept lists hold bare pointers. They are emptied or marked stale before the
    // timelines are deleted, so that nothing asked during a destructor finds a dying one.
    timelinesByObjectId.clear();
    timelineRowsChanged();
    qDeleteAll(takenLines);
}

// Takes a child out without deleting it: the caller owns it afterwards. Items that are neither a
// mainline key nor a timeline are ignored.
void Animation::removeChildItem(KelvaneModelItem* item)
{
    // Leaving its parent asks the parent again: no second search then.
    if (!item || item == leavingChild)
        return;
    bool removed = false;
    if (MainlineKey* key = item->toMainlineKey()) {
        removed = mainlineKeys.removeOne(key);
    } else if (Timeline* line = item->toTimeline()) {
        const int index = indexOfTimeline(line);
        removed = index >= 0;
        if (removed) {
            timelines.remove(index);
            // The list has already lost the line at this point, so the index is given the rows as
            // they are from now on.
            timelinesByObjectId.remove(line->objectId(), line, timelines, objectIdOf);
            timelineRowsChanged();
        }
    }
    // An item that was not listed here may belong to another parent, so its parent pointer must
    // stay as it is.
    if (!removed)
        return;
    leavingChild = item;
    item->setNewParentItem(nullptr);
    leavingChild = nullptr;
}

int Animation::indexOfChild(const KelvaneModelItem* item) const
{
    if (!item)
        return -1;
    if (MainlineKey* key = item->toMainlineKey())
        return mainlineKeys.indexOf(key);
    if (Timeline* line = item->toTimeline())
        return indexOfTimeline(line);
    return -1;
}

int Animation::indexOfTimeline(const Timeline* line) const
{
    // A timeline being read asks right after it was appended.
    if (!timelines.isEmpty() && timelines.last() == line)
        return timelines.size() - 1;
    return timelines.indexOf(const_cast<Timeline*>(line));
}

void Animation::setTo(const Animation& other, bool copyName, bool copyId)
{
    // Copying onto itself would delete the children below before they could be read.
    if (this == &other)
        return;
    snapping = other.snapping;
    guides = other.guides;
    lines = other.lines;
    lengthMs = other.lengthMs;
    loopToMs = other.loopToMs;
    looping = other.looping;
    clearAllLinksAndChildren();
    if (copyName)
        animationName = other.animationName;
    // Copied verbatim: the source's keys are taken as they are, also two that share a time.
    for (MainlineKey* key : other.mainlineKeys) {
        if (!key)
            continue;
        MainlineKey* copy = new MainlineKey(*key);
        copy->setAppendFlag(key->appendFlag());
        mainlineKeys.append(copy);
        copy->setNewParentItem(this);
    }
    // The mainline keys have to be in place by now, because appendTimeline links the timeline's
    // keys to them by time. Duplicates are allowed so that two source timelines with the same
    // object id both survive instead of the second replacing the first.
    for (Timeline* line : other.timelines) {
        if (line)
            appendTimeline(new Timeline(*line), -1, true);
    }
    if (copyId)
        animationId = other.animationId;
}

MainlineKey* Animation::mainlineKey(int index) const
{
    return itemAt(mainlineKeys, index);
}

Timeline* Animation::timeline(int index) const
{
    return itemAt(timelines, index);
}

MainlineKey* Animation::mainlineKeyFromId(int id) const
{
    for (MainlineKey* key : mainlineKeys) {
        if (key && key->id() == id)
            return key;
    }
    return nullptr;
}

// Finds the key at the time or, unless exactOnly is set, the last one before it. The time is first
// clamped to the animation: with a length of 1000, asking for 1500 looks up 1000.
MainlineKey* Animation::mainlineKeyFromTime(int time, bool exactOnly) const
{
    const int t = time < 0 ? 0 : qMin(time, lengthMs);
    const int count = mainlineKeys.size();
    int low = 0;
    // Longer lists are halved first to find a late starting point for the scan. With keys at 0,
    // 100, 200, 300, 400 and 500 and a time of 250, the middle 300 lowers high to 3, then 100
    // raises low to 1. The scan from there passes 100 and 200, stops at 300 and gives 200.
    if (count >= 6) {
        int high = count;
        while (high - low > 2) {
            const int mid = midInt(low, high);
            MainlineKey* key = mainlineKeys.at(mid);
            const int keyTime = key ? key->currentTime() : -1;
            if (keyTime == t)
                return key;
            if (t > keyTime)
                low = mid;
            else
                high = mid;
        }
    }
    MainlineKey* before = nullptr;
    for (int i = low; i < count; ++i) {
        MainlineKey* key = mainlineKeys.at(i);
        if (!key)
            continue;
        const int keyTime = key->currentTime();
        if (keyTime == t)
            return key;
        if (keyTime > t)
            break;
        before = key;
    }
    if (exactOnly)
        return nullptr;
    if (before)
        return before;
    // The time lies before every key: the first one.
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            return key;
    }
    return nullptr;
}

int Animation::indexOfMainlineKey(const MainlineKey* key) const
{
    return mainlineKeys.indexOf(const_cast<MainlineKey*>(key));
}

// Before the first key, that key still counts as the one in force: with keys at 100 and 300, time
// 50 gives 100 and 300.
void Animation::mainlineKeysAround(int time, MainlineKey** inForce, MainlineKey** after) const
{
    MainlineKey* found = mainlineKeyFromTime(time, false);
    *inForce = found;
    *after = found ? mainlineKey(indexOfMainlineKey(found) + 1) : nullptr;
}

Timeline* Animation::timelineFromObjectId(int objectId) const
{
    return timelinesByObjectId.first(objectId);
}

// The timeline already carries its new id here, so the old one must be passed in to find the entry
// to remove. A timeline that is not a child of this animation has no entry and is skipped.
void Animation::timelineObjectIdChanged(Timeline* timeline, int oldId)
{
    if (!timeline || timeline->parent() != this)
        return;
    timelinesByObjectId.remove(oldId, timeline, timelines, objectIdOf);
    timelinesByObjectId.add(timeline->objectId(), timeline, timelines);
    timelineRowsChanged();
}

// The number of objects with the name picks the way: none means no timeline, one allows the quick
// lookup by id, and several need a walk through the timelines, where the first in list order wins.
Timeline* Animation::timelineFromObjectName(const QString& name) const
{
    Entity* entity = parentEntity();
    const int named = entity ? entity->objectCountWithName(name) : 0;
    if (named == 0)
        return nullptr;
    if (named == 1) {
        // Only the timelines of its id that find it as their object.
        Object* object = entity->objectFromName(name);
        // Timelines reach their object through its id. If the id leads to a different object, no
        // timeline finds the named one, and the result is null just as the walk below would give.
        return entity->objectFromId(object->id()) == object ? timelineFromObjectId(object->id()) : nullptr;
    }
    for (Timeline* line : timelines) {
        if (!line)
            continue;
        Object* found = objectFromId(line->objectId());
        if (found && found->name() == name)
            return line;
    }
    return nullptr;
}

Object* Animation::objectFromId(int id) const
{
    Entity* entity = parentEntity();
    return entity ? entity->objectFromId(id) : nullptr;
}

TimelineKey* Animation::timelineKey(int timelineIndex, int keyIndex) const
{
    Timeline* line = timeline(timelineIndex);
    return line ? line->key(keyIndex) : nullptr;
}

Entity* Animation::parentEntity() const
{
    return parent() ? parent()->toEntity() : nullptr;
}

Address Animation::address()
{
    Entity* entity = parentEntity();
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), {entity->id(), animationId}, this);
}

// Each mainline key must hold a bone_001 whose parent is bone_000, with bone_000 having no parent
// itself and lying at the origin. A single key without such a pair makes the answer false.
bool Animation::qualifiesForBoneAngleSetup()
{
    if (mainlineKeys.isEmpty())
        return false;
    for (MainlineKey* key : mainlineKeys) {
        if (!key)
            continue;
        bool found = false;
        for (int i = 0; i < key->boneRefCount() && !found; ++i) {
            ObjectRef* bone = key->boneRef(i);
            if (!bone || bone->name() != QLatin1String("bone_001"))
                continue;
            ObjectRef* root = bone->parentBoneRef();
            if (!root || root->parentBoneRef() || root->name() != QLatin1String("bone_000"))
                continue;
            const DisplayInfo info = root->displayInfo();
            found = std::fabs(info.x()) <= 1e-12 && std::fabs(info.y()) <= 1e-12;
        }
        if (!found)
            return false;
    }
    return true;
}

// Starts at 1 while the kept lists start at generation 0, so the first request builds them.
quint64 Animation::rowsGeneration = 1;

// The result refers to a member that the next call with other kinds or with selectedOnly
// overwrites, so callers must not hold on to it across such calls.
const QVector<Timeline*>& Animation::filteredTimelines(bool sprites, bool bones, bool skins, bool boxes,
                                                       bool points, bool sounds, bool events, bool subEntities,
                                                       bool selectedOnly)
{
    struct Group
    {
        bool (Timeline::*test)() const;
        bool shown;
        bool selectable;
    };
    // The order of this table is the order of the result: sub-entities come before events, unlike
    // in the parameter list. Its positions are also the bits of the kinds mask, so sprites and
    // sounds together give 1 + 32 = 33.
    const Group groups[] = {
        {&Timeline::isSprite, sprites, true},      {&Timeline::isBone, bones, true},
        {&Timeline::isSkin, skins, true},          {&Timeline::isBox, boxes, true},
        {&Timeline::isPoint, points, true},        {&Timeline::isSound, sounds, false},
        {&Timeline::isSubEntity, subEntities, false}, {&Timeline::isEvent, events, false},
    };
    int kinds = 0;
    for (int g = 0; g < 8; ++g)
        kinds |= groups[g].shown ? 1 << g : 0;
    if (!selectedOnly && kinds == filteredKinds && filteredGeneration == rowsGeneration)
        return filtered;

    filtered.clear();
    for (const Group& group : groups) {
        if (!group.shown)
            continue;
        for (Timeline* line : timelines) {
            if (!line || !(line->*group.test)())
                continue;
            // Sounds, sub-entities and events are not selectable here, so they stay in the list
            // even when selectedOnly is set.
            if (selectedOnly && group.selectable && !line->isSelectedInScene())
                continue;
            filtered.append(line);
        }
    }
    // A selection can change without raising the generation, so a selected-only list is marked -1,
    // which matches no mask, and is never reused.
    filteredKinds = selectedOnly ? -1 : kinds;
    filteredGeneration = rowsGeneration;
    return filtered;
}

const QVector<Timeline*>& Animation::soundTimelines()
{
    if (soundsGeneration != rowsGeneration) {
        sounds.clear();
        for (Timeline* line : qAsConst(timelines)) {
            if (line && line->isSound())
                sounds.append(line);
        }
        soundsGeneration = rowsGeneration;
    }
    return sounds;
}

int Animation::filteredTimelineCount(bool sprites, bool bones, bool skins, bool boxes, bool points, bool sounds,
                                     bool events, bool subEntities, bool selectedOnly)
{
    return filteredTimelines(sprites, bones, skins, boxes, points, sounds, events, subEntities, selectedOnly)
        .size();
}

// Uses the same list as filteredTimelineCount, so an index is valid only with the same flags.
// Walking the rows costs one build, but with selectedOnly the list is built again on every call.
Timeline* Animation::filteredTimeline(int index, bool sprites, bool bones, bool skins, bool boxes, bool points,
                                      bool sounds, bool events, bool subEntities, bool selectedOnly)
{
    return itemAt(filteredTimelines(sprites, bones, skins, boxes, points, sounds, events, subEntities,
                                    selectedOnly),
                  index);
}

int Animation::appendMainlineKey(MainlineKey* key, int time, bool sort, bool newId, bool appendFlag)
{
    // A key already listed here would be owned twice.
    if (!key || mainlineKeys.contains(key))
        return REFUSED;
    // A time of -1 keeps the time the key already has. The time is set before the clash check, so
    // a refused key goes back to the caller with the new time.
    if (time != -1)
        key->setCurrentTime(time, true, false);
    for (MainlineKey* existing : mainlineKeys) {
        if (existing && existing->currentTime() == key->currentTime())
            return REFUSED;
    }
    mainlineKeys.append(key);
    int result = APPENDED;
    if (newId) {
        key->setId(currentMainKeyId++);
        result = key->id();
    }
    key->setAppendFlag(appendFlag);
    // Without sorting the key stays at the end, and the caller has to sort before looking keys up
    // by time.
    if (sort)
        sortMainlineKeysByTime(-1);
    key->setNewParentItem(this);
    return result;
}

void Animation::removeMainlineKey(MainlineKey* key)
{
    removeChildItem(key);
}

void Animation::deleteMainlineKey(MainlineKey* key, bool alsoTimelineKeys)
{
    if (!key)
        return;
    if (alsoTimelineKeys)
        deleteTimelineKeysForMainlineKey(key);
    removeChildItem(key);
    delete key;
}

void Animation::deleteMainlineKey(int index, bool alsoTimelineKeys)
{
    deleteMainlineKey(mainlineKey(index), alsoTimelineKeys);
}

void Animation::deleteMainlineKeyById(int id, bool alsoTimelineKeys)
{
    deleteMainlineKey(mainlineKeyFromId(id), alsoTimelineKeys);
}

// Asks for an exact match, so a time between two keys deletes nothing rather than the key in
// force.
void Animation::deleteMainlineKeyByTime(int time, bool alsoTimelineKeys)
{
    deleteMainlineKey(mainlineKeyFromTime(time, true), alsoTimelineKeys);
}

void Animation::deleteTimelineKeysForMainlineKey(MainlineKey* key)
{
    if (!key)
        return;
    const int time = key->currentTime();
    // Walks a copy of the list, so a change to the timelines during the calls cannot upset the
    // loop.
    for (Timeline* line : QVector<Timeline*>(timelines)) {
        if (line)
            line->deleteKeyByTime(time);
    }
}

// Takes ownership of the timeline and returns it. Unless duplicates are allowed, a timeline with
// the same object id is deleted and the new one takes over its row, whatever index says. Null adds
// an empty timeline at the end.
Timeline* Animation::appendTimeline(Timeline* timeline, int index, bool allowDuplicates)
{
    if (!timeline) {
        Timeline* empty = new Timeline;
        timelines.append(empty);
        timelinesByObjectId.add(empty->objectId(), empty, timelines);
        empty->setNewParentItem(this);
        timelineRowsChanged();
        ValueLineHolder::setValsToOwnerDefinitions(empty);
        return empty;
    }
    // A timeline already listed here keeps its place; listing it twice would own it twice.
    const bool listed = timeline->parent() == this && indexOfTimeline(timeline) >= 0;
    Timeline* existing = allowDuplicates || listed ? nullptr : timelineFromObjectId(timeline->objectId());
    if (existing) {
        // The row has to be read before the delete, which takes the old line out of the list.
        // Replacing row 2 of 3 leaves two rows, so the new line goes in at 2, the end.
        const int row = timelines.indexOf(existing);
        delete existing;
        timelines.insert(qMin(row, timelines.size()), timeline);
    } else if (!listed) {
        insertAt(timelines, timeline, index);
    }
    if (!listed)
        timelinesByObjectId.add(timeline->objectId(), timeline, timelines);
    timeline->setNewParentItem(this);
    timelineRowsChanged();
    // Ties the timeline's keys to the mainline keys at exactly their time; those without a match
    // stay unlinked.
    for (int i = 0; i < timeline->keyCount(); ++i) {
        TimelineKey* key = timeline->key(i);
        if (!key)
            continue;
        if (MainlineKey* atTime = mainlineKeyFromTime(key->time(true), true))
            atTime->addChildTimelineKey(key);
    }
    ValueLineHolder::setValsToOwnerDefinitions(timeline);
    return timeline;
}

Timeline* Animation::appendObjectAsTimeline(Object* object)
{
    if (!object || timelineFromObjectId(object->id()))
        return nullptr;
    return appendTimeline(new Timeline(object->id()), -1, false);
}

// An index equal to the timeline count can append a line. If the object already has a timeline
// elsewhere, that append does nothing and the call ends without a change.
void Animation::setTimelineToObject(int index, Object* object, bool appendIfMissing)
{
    if (!object)
        return;
    if (!timeline(index) && appendIfMissing && index == timelines.size())
        appendObjectAsTimeline(object);
    if (Timeline* line = timeline(index))
        line->setObjectId(object->id());
}

// Only adds empty timelines; a count below the present one changes nothing.
void Animation::setTimelineCount(int count)
{
    while (timelines.size() < count)
        appendTimeline(nullptr, -1, false);
}

void Animation::removeTimeline(Timeline* timeline)
{
    removeChildItem(timeline);
}

void Animation::deleteTimeline(int index)
{
    if (index < 0 || index >= timelines.size())
        return;
    Timeline* line = timelines.at(index);
    if (!line) {
        timelines.remove(index);
        return;
    }
    const int objectId = line->objectId();
    // References to the object stay in their keys but are set to -1 first, so that they no longer
    // name the object whose timeline is going.
    for (MainlineKey* key : mainlineKeys) {
        if (!key)
            continue;
        for (int i = 0; i < key->refCount(); ++i) {
            ObjectRef* reference = key->ref(i);
            if (reference && reference->objectId() == objectId)
                reference->setObjectId(-1);
        }
    }
    delete line;
}

// Deletes the timelines too, not just the keys.
void Animation::clearKeys()
{
    // With the mainline keys gone first, no reference is left to detach.
    clearAllLinksAndChildren();
}

// Swaps neighbours until the times ascend and returns where the key at index tracked ended up.
// With times 0, 300, 100 and tracked 2, the 100 moves to 1 and 1 is returned. Keys with equal
// times are not swapped and keep their order; a tracked of -1 follows nothing.
int Animation::sortMainlineKeysByTime(int tracked)
{
    int position = 1;
    while (position < mainlineKeys.size()) {
        MainlineKey* current = mainlineKeys.at(position);
        MainlineKey* previous = mainlineKeys.at(position - 1);
        if (current && previous && current->currentTime() < previous->currentTime()) {
            mainlineKeys.swapItemsAt(position, position - 1);
            if (tracked == position)
                tracked = position - 1;
            else if (tracked == position - 1)
                tracked = position;
            --position;
            // Position 0 has no neighbour before it to compare with.
            if (position == 0)
                position = 1;
        } else {
            ++position;
        }
    }
    return tracked;
}

void Animation::sortTimelineKeysByTime(bool)
{
    for (Timeline* line : timelines) {
        if (line)
            line->sortKeysByTime(-1);
    }
}

void Animation::sortAllKeysByTime(bool flag)
{
    sortMainlineKeysByTime(-1);
    sortTimelineKeysByTime(flag);
}

void Animation::updateRefCurrentInfo(bool flag)
{
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            key->updateCurrentInfo(flag);
    }
}

void Animation::scrubSound(int time, int tolerance)
{
    for (Timeline* timeline : timelines) {
        if (timeline)
            timeline->scrubSound(time, tolerance);
    }
}

void Animation::stopSounds()
{
    for (Timeline* timeline : timelines) {
        if (timeline)
            timeline->stopSound();
    }
}

// An index of -1 means the newest guide line, or null when there are none. The pointer leads into
// the vector, so it must not be kept once guide lines are added or removed.
GuideLine* Animation::guideline(int index)
{
    if (index == -1)
        index = guides.size() - 1;
    if (index < 0 || index >= guides.size())
        return nullptr;
    return &guides[index];
}

void Animation::appendGuideLine(int position, bool vertical)
{
    guides.append(GuideLine(position, vertical));
}

// Later guide lines move down by one, so indices held elsewhere have to be looked up again.
void Animation::removeGuide(int index)
{
    if (index >= 0 && index < guides.size())
        guides.remove(index);
}

// A vertical guide is measured along x, a horizontal one along y. The earliest match wins, not the
// nearest: with guides at 100 and 104, a coordinate of 103 and a tolerance of 5, the one at 100 is
// returned.
int Animation::guidelineAtPos(QPoint point, double tolerance) const
{
    for (int i = 0; i < guides.size(); ++i) {
        const GuideLine& guide = guides.at(i);
        const int coordinate = guide.vertical() ? point.x() : point.y();
        if (std::fabs(double(coordinate) - double(guide.position())) < tolerance)
            return i;
    }
    return -1;
}
