/*
 * Keeps one object's keys in an animation and answers which key, blend or transform holds at a
 * given time. Each change to the list of keys calls TimelineKey::timesChanged(), which tells
 * knownKeys() that its flat copy of keys and times is stale. keyFromTime() and the index form of
 * actualKeyFromTime() read that copy, while the other searches read the keys themselves. The
 * searches stop at the first fitting key, so they need the list in time order, and the loaders do
 * not sort it.
 */
#include "model/timeline.h"

#include "document/file.h"
#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/editorqueries.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/modellists.h"
#include "model/object.h"
#include "model/objecttype.h"
#include "model/soundplayer.h"
#include "model/timelinekey.h"

namespace {

// The key at the time among count keys in time order (keyAt(i), its time timeAt(i), asked
// only of a key there is); unless exactOnly, else the key the time lies after and whose
// next key lies after the time, before the first key that first key (the last when the
// animation loops), and past them all the last.
template <typename KeyAt, typename TimeAt>
TimelineKey* keyInForce(int count, int time, bool exactOnly, const KeyAt& keyAt, const TimeAt& timeAt,
                        const Timeline* line)
{
    TimelineKey* lastKey = nullptr;
    for (int i = 0; i < count; ++i) {
        TimelineKey* key = keyAt(i);
        if (!key)
            continue;
        lastKey = key;
        const int keyTime = timeAt(i);
        if (keyTime == time)
            return key;
        if (exactOnly)
            continue;
        // Before the first key a looping animation is still in the last key of the round before:
        // with keys at 200 and 800, time 100 gives the key at 800. Without looping it gives the
        // key at 200.
        if (i == 0 && time < keyTime) {
            Animation* animation = line->parentAnimation();
            if (!animation)
                return nullptr;
            return animation->isLooping() ? keyAt(count - 1) : key;
        }
        TimelineKey* next = i < count - 1 ? keyAt(i + 1) : nullptr;
        // With keys at 0, 100 and 200, time 150 fails here at 0, since 150 is not before 100, and
        // stops at 100. Time 250 passes no test and ends with lastKey, the key at 200.
        if (keyTime < time && next && time < timeAt(i + 1))
            return key;
    }
    return exactOnly ? nullptr : lastKey;
}

}

Timeline::Timeline() = default;

Timeline::Timeline(int objectId) : objectIdentifier(objectId) {}

// The new timeline gets its own copies of the keys. It has no parent yet and no cached object, and
// the keys are sorted but not linked to mainline keys here.
Timeline::Timeline(const Timeline& other)
    : KelvaneModelItem(), objectIdentifier(other.objectIdentifier), lines(other.lines)
{
    for (TimelineKey* key : other.keys) {
        if (key)
            appendTimelineKey(new TimelineKey(*key), true, false);
    }
}

Timeline::~Timeline()
{
    clearAllLinksAndChildren();
    if (Animation* animation = parentAnimation())
        animation->removeTimeline(this);
}

void Timeline::clearAllLinksAndChildren()
{
    // Taken out all at once: each key's destructor then finds no row to leave.
    QVector<TimelineKey*> taken;
    taken.swap(keys);
    // The known list still points at the old keys; a new generation makes knownKeys() rebuild it
    // before its next use.
    TimelineKey::timesChanged();
    qDeleteAll(taken);
}

// Takes the key out of the list without deleting it. An item that is not a listed key changes
// nothing, so a second call for the same key does nothing.
void Timeline::removeChildItem(KelvaneModelItem* item)
{
    TimelineKey* key = item ? item->toTimelineKey() : nullptr;
    const int index = key ? keys.indexOf(key) : -1;
    if (index < 0)
        return;
    keys.remove(index);
    TimelineKey::timesChanged();
    key->setNewParentItem(nullptr);
}

int Timeline::indexOfChild(const KelvaneModelItem* item) const
{
    TimelineKey* key = item ? item->toTimelineKey() : nullptr;
    return key ? keys.indexOf(key) : -1;
}

void Timeline::setObjectId(int id)
{
    if (objectIdentifier == id)
        return;
    const int oldId = objectIdentifier;
    objectIdentifier = id;
    // The cached object is another one now; objectConst() must not answer it.
    objectCache->invalidate();
    if (Animation* animation = parentAnimation())
        animation->timelineObjectIdChanged(this, oldId);
}

Animation* Timeline::parentAnimation() const
{
    return parent() ? parent()->toAnimation() : nullptr;
}

Entity* Timeline::parentEntity() const
{
    Animation* animation = parentAnimation();
    return animation ? animation->parentEntity() : nullptr;
}

// A cached object counts only while its id still matches; otherwise the entity is searched and a
// hit is cached. Null without an animation or entity, and a miss is not cached.
Object* Timeline::object()
{
    Object* cached = objectCache->object();
    if (cached && cached->id() == objectIdentifier)
        return cached;
    objectCache->invalidate();
    Entity* entity = parentEntity();
    Object* found = entity ? entity->objectFromId(objectIdentifier) : nullptr;
    if (found)
        *objectCache = found->address();
    return found;
}

// Takes the cached object without comparing ids, so it counts on setObjectId() to invalidate the
// cache. Being const, it looks a missing object up anew at each call and leaves the caching to
// object().
Object* Timeline::objectConst() const
{
    if (Object* cached = objectCache->objectConst())
        return cached;
    Entity* entity = parentEntity();
    return entity ? entity->objectFromId(objectIdentifier) : nullptr;
}

int Timeline::objectType() const
{
    Object* found = objectConst();
    return found ? found->objectType() : NoObjectType;
}

QString Timeline::objectTypeString() const
{
    Object* found = objectConst();
    return found ? found->objectTypeString(false) : QString();
}

QString Timeline::name() const
{
    Object* found = objectConst();
    return found ? found->name() : QString();
}

// How long the path is depends on how far the timeline is attached: empty without an animation,
// the object id alone without an entity, else entity, animation and object id.
Address Timeline::address()
{
    Animation* animation = parentAnimation();
    if (!animation)
        return Address();
    Entity* entity = animation->parentEntity();
    if (!entity)
        return Address(animation->model(), {objectIdentifier}, this);
    return Address(animation->model(), {entity->id(), animation->id(), objectIdentifier}, this);
}

bool Timeline::isBone() const { return objectType() == BoneObjectType; }
bool Timeline::isSprite() const { return objectType() == SpriteObjectType; }
bool Timeline::isBox() const { return objectType() == BoxObjectType; }
bool Timeline::isPoint() const { return objectType() == PointObjectType; }
bool Timeline::isSubEntity() const { return objectType() == SubEntityObjectType; }
bool Timeline::isSound() const { return objectType() == SoundObjectType; }
bool Timeline::isEvent() const { return objectType() == EventObjectType; }
bool Timeline::isSkin() const { return objectType() == SkinObjectType; }

TimelineKey* Timeline::key(int index) const
{
    return itemAt(keys, index);
}

TimelineKey* Timeline::keyFromMainKeyId(int id) const
{
    for (TimelineKey* key : keys) {
        MainlineKey* linked = key ? key->mainKeyConst() : nullptr;
        if (linked && linked->id() == id)
            return key;
    }
    return nullptr;
}

void Timeline::appendTimelineKey(TimelineKey* key, bool sort, bool link)
{
    if (!key)
        return;
    // A key listed twice would be deleted twice.
    if (!keys.contains(key)) {
        keys.append(key);
        TimelineKey::timesChanged();
        key->setNewParentItem(this);
    }
    if (sort)
        sortKeysByTime(-1);
    Animation* animation = parentAnimation();
    if (!link || !animation)
        return;
    // A link into this animation is kept. A key without one, or linked in another animation, goes
    // to the mainline key found for its time; where there is none it stays as it is.
    MainlineKey* linked = key->mainKey();
    if (linked && linked->parentAnimation() == animation)
        return;
    if (MainlineKey* atTime = animation->mainlineKeyFromTime(key->time(true), true))
        atTime->addChildTimelineKey(key);
}

// Moves a key back one place at a time until the key before it is not later, then walks forward
// again; equal times keep their order. index follows the key it pointed at: with times 0, 200, 100
// and index 2, the last two swap and 1 is returned. Pass -1 to follow nothing.
int Timeline::sortKeysByTime(int index)
{
    int position = 1;
    while (position < keys.size()) {
        TimelineKey* current = keys.at(position);
        TimelineKey* previous = position > 0 ? keys.at(position - 1) : nullptr;
        if (position > 0 && current && previous && current->time(true) < previous->time(true)) {
            keys.swapItemsAt(position, position - 1);
            TimelineKey::timesChanged();
            if (index == position)
                index = position - 1;
            else if (index == position - 1)
                index = position;
            --position;
        } else {
            ++position;
        }
    }
    return index;
}

TimelineKey* Timeline::removeKey(TimelineKey* key, bool deleteIt)
{
    if (!key || key->parent() != this)
        return nullptr;
    // Unlinked first, while the key still exists, so that the mainline key is not left with a
    // deleted one.
    if (MainlineKey* linked = key->mainKey())
        linked->removeChildKey(key);
    const int row = keys.indexOf(key);
    if (row < 0)
        return nullptr;
    if (!deleteIt) {
        key->setNewParentItem(nullptr);
        return key;
    }
    // The row is not removed here: the key's destructor takes it out of the list.
    delete key;
    return nullptr;
}

// Exact times only: a time between keys finds null, which removeKey() ignores.
void Timeline::deleteKeyByTime(int time)
{
    removeKey(actualKeyFromTime(time, true, true), true);
}

void Timeline::deleteKeyByMainKeyId(int id)
{
    removeKey(keyFromMainKeyId(id), true);
}

// The generation is one counter for all timelines, so a change in any of them causes a rebuild
// here too. The returned pointer holds until the next rebuild, and the callers read known.size()
// only after this call.
const Timeline::KnownKey* Timeline::knownKeys()
{
    const quint64 generation = TimelineKey::timesGeneration();
    if (keyTimesGeneration != generation) {
        known.resize(keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            TimelineKey* key = keys.at(i);
            // A null key keeps its row, so that indices here match those in keys.
            known[i] = {key ? key->time(true) : 0, key, key && key->mainKey()};
        }
        // Reading a linked key's time may have refreshed its stored time: nothing that changes a time.
        keyTimesGeneration = TimelineKey::timesGeneration();
    }
    return known.constData();
}

void Timeline::keyFromTime(TimelineKey* out, int time, bool flag, QStandardItem*, int* fromIndex)
{
    Animation* animation = parentAnimation();
    MainlineKey* inForce = nullptr;
    MainlineKey* afterInForce = nullptr;
    if (animation)
        animation->mainlineKeysAround(time, &inForce, &afterInForce);
    keyFromTime(out, time, flag, inForce, afterInForce, fromIndex);
}

void Timeline::keyFromTime(TimelineKey* out, int time, bool flag, MainlineKey* inForce, MainlineKey* afterInForce,
                           int* fromIndex)
{
    if (fromIndex)
        *fromIndex = -1;
    Animation* animation = parentAnimation();
    if (!out || !animation)
        return;
    const bool looping = animation->isLooping();
    const int length = animation->length();

    // The copy stores the time asked for, not the key's own: holding the key at 100 for time 150
    // stores 150.
    auto hold = [&](TimelineKey* key) {
        *out = *key;
        out->setStoredTime(time);
    };

    // The keys and their times come from the timeline's list of them, not from the keys one by one.
    const KnownKey* listed = knownKeys();
    const int count = known.size();
    for (int i = 0; i < count; ++i) {
        TimelineKey* key = listed[i].key;
        if (!key)
            continue;
        if (fromIndex)
            *fromIndex = i;
        const int keyTime = listed[i].time;
        TimelineKey* next = i < count - 1 ? listed[i + 1].key : nullptr;
        const int nextTime = next ? listed[i + 1].time : 0;

        // A lone key holds at all times, even before its own, and the last key holds to the end
        // when nothing loops back to the first.
        if (time == keyTime || count == 1 || (i == count - 1 && !looping)) {
            hold(key);
            return;
        }
        if (i == 0 && time < keyTime) {
            TimelineKey* last = listed[count - 1].key;
            if (looping && last) {
                if (fromIndex)
                    *fromIndex = count - 1;
                // The blend runs across the loop's seam, with the first key and the time moved on
                // by one length: keys at 200 and 800, length 1000 and time 100 give a blend from
                // 800 to 1200 at 1100, three quarters of the way.
                out->setToBlend(*last, *key, listed[count - 1].time, keyTime + length, time + length, flag);
                out->setStoredTime(time);
            } else {
                hold(key);
            }
            return;
        }
        // When the next mainline key has no reference to this timeline, the key holds instead of
        // moving towards a later one. With keys at 0 and 300 and mainline keys at 0, 100 and 300,
        // the one at 100 leaving this timeline out, time 50 holds the key at 0. The blend tests
        // below would return first if they came before this.
        if (inForce) {
            MainlineKey* following = afterInForce;
            bool tested = false;
            if (looping && time > keyTime && i == count - 1) {
                if (!following)
                    following = animation->mainlineKey(0);
                tested = following != nullptr;
            } else {
                tested = i < count - 1 && following && next && following->currentTime() < nextTime;
            }
            // The search by time goes last, after the cheap tests.
            if (tested && animation->mainlineKeyFromTime(keyTime, false) == inForce
                && !following->refFromTimeline(this, -1)) {
                hold(key);
                return;
            }
        }
        if (time > keyTime && next && time < nextTime) {
            out->setToBlend(*key, *next, keyTime, nextTime, time, flag);
            return;
        }
        if (looping && time > keyTime && i == count - 1) {
            TimelineKey* first = listed[0].key;
            if (first) {
                out->setToBlend(*key, *first, keyTime, listed[0].time + length, time, flag);
                return;
            }
        }
    }
    // Reached when no key fits, as with an empty list. The loop may have left an index behind, so
    // it is reset, and NO_TIME marks the result as no key.
    if (fromIndex)
        *fromIndex = -1;
    *out = TimelineKey();
    out->setStoredTime(TimelineKey::NO_TIME);
}

DisplayInfo Timeline::displayInfoFromTime(int time)
{
    Animation* animation = parentAnimation();
    if (!animation)
        return DisplayInfo();
    MainlineKey* inForce = animation->mainlineKeyFromTime(time, false);
    MainlineKey* afterInForce = inForce ? animation->mainlineKey(animation->indexOfMainlineKey(inForce) + 1) : nullptr;
    const int count = keys.size();
    const bool looping = animation->isLooping();
    const int length = animation->length();

    auto blendTo = [](TimelineKey* a, TimelineKey* b, int timeA, int timeB, int t) {
        // Only the seam between the last and first key can give equal times: a key at 1000 and one
        // at 0 in a length of 1000 meet at 1000. The fraction is then 0 rather than a division by
        // zero.
        const double fraction = timeB == timeA ? 0.0 : double(t - timeA) / double(timeB - timeA);
        return DisplayInfo(a->displayInfo(), b->displayInfo(), a->trueT(fraction));
    };

    for (int i = 0; i < count; ++i) {
        TimelineKey* key = keys.at(i);
        if (!key)
            continue;
        const int keyTime = key->time(true);
        TimelineKey* next = i < count - 1 ? keys.at(i + 1) : nullptr;
        const int nextTime = next ? next->time(true) : 0;

        if (time == keyTime || count == 1 || (i == count - 1 && !looping))
            return key->displayInfo();
        if (i == 0 && time < keyTime) {
            TimelineKey* last = keys.last();
            if (looping && last)
                return blendTo(last, key, last->time(true), keyTime + length, time + length);
            return key->displayInfo();
        }
        if (time > keyTime && next && time < nextTime)
            return blendTo(key, next, keyTime, nextTime, time);
        if (looping && time > keyTime && i == count - 1) {
            TimelineKey* first = keys.first();
            if (first)
                return blendTo(key, first, keyTime, first->time(true) + length, time);
        }
        if (afterInForce && i < count - 1 && next && afterInForce->currentTime() < nextTime
            && animation->mainlineKeyFromTime(keyTime, false) == inForce && !afterInForce->refFromTimeline(this, -1))
            return key->displayInfo();
    }
    return DisplayInfo();
}

TimelineKey* Timeline::actualKeyFromTime(int time, bool exactOnly, bool useStored)
{
    return keyInForce(
        keys.size(), time, exactOnly, [this](int i) { return keys.at(i); },
        [this, useStored](int i) { return keys.at(i)->time(useStored); }, this);
}

TimelineKey* Timeline::actualKeyFromTime(int time, int likelyIndex)
{
    // The search of actualKeyFromTime(time, false, false), on the list of keys and their
    // times rather than the keys themselves: an unlinked key has no time there.
    const KnownKey* listed = knownKeys();
    const int count = known.size();
    auto timeAt = [listed](int i) { return listed[i].linked ? listed[i].time : TimelineKey::NO_TIME; };
    // Keys are kept in time order: a key that holds the time, or that the time lies
    // after and its next key before, is the first one the search would stop at.
    TimelineKey* likely = likelyIndex >= 0 && likelyIndex < count ? listed[likelyIndex].key : nullptr;
    const int likelyTime = likely ? timeAt(likelyIndex) : TimelineKey::NO_TIME;
    if (likelyTime != TimelineKey::NO_TIME && likelyTime <= time) {
        // Of keys that share a time the search stops at the first. With keys at 0, 100 and 100,
        // index 2 and time 100, the key before is not earlier, so the shortcut is passed up and
        // the search answers index 1.
        const bool previousEarlier = likelyIndex > 0 && listed[likelyIndex - 1].key
            && timeAt(likelyIndex - 1) != TimelineKey::NO_TIME && timeAt(likelyIndex - 1) < likelyTime;
        if (likelyIndex == 0 || previousEarlier) {
            if (likelyTime == time || likelyIndex == count - 1)
                return likely;
            const int nextTime = listed[likelyIndex + 1].key ? timeAt(likelyIndex + 1) : TimelineKey::NO_TIME;
            if (nextTime != TimelineKey::NO_TIME && time < nextTime)
                return likely;
        }
    }
    return keyInForce(count, time, false, [listed](int i) { return listed[i].key; }, timeAt, this);
}

TimelineKey* Timeline::appendReadKey()
{
    // Appended as it comes: the readers keep the file's order and link later.
    TimelineKey* key = new TimelineKey;
    keys.append(key);
    TimelineKey::timesChanged();
    key->setNewParentItem(this);
    return key;
}

// An object that already has a sound file keeps it, so a key only fills in a missing one.
void Timeline::takeSoundFrom(TimelineKey* key)
{
    if (!isSound())
        return;
    Object* own = object();
    File* soundFile = key->fileInfo().file(false);
    if (own && soundFile && own->soundFile().isEmpty())
        own->loadSound(soundFile->fileName(false), false);
}

// The key is listed and has its parent before it reads itself, and it stays listed whatever ok
// says. The sound is looked for only after the read. The two JSON forms below go the same way.
bool Timeline::loadTimelineKey(QXmlStreamReader* reader, QMap<QPair<int, int>, QPair<int, int> >& fileIds, bool* ok)
{
    TimelineKey* key = appendReadKey();
    const bool boneRead = key->loadFromStream(reader, fileIds, ok);
    takeSoundFrom(key);
    return boneRead;
}

bool Timeline::loadTimelineKeyFromJson(const QJsonObject& entry, QMap<QPair<int, int>, QPair<int, int> >& fileIds,
                                       bool* ok)
{
    TimelineKey* key = appendReadKey();
    const bool boneRead = key->loadFromJson(entry, fileIds, ok);
    takeSoundFrom(key);
    return boneRead;
}

bool Timeline::loadTimelineKeyFromRecord(const JsonKeyRecord& entry,
                                         QMap<QPair<int, int>, QPair<int, int> >& fileIds, bool* ok)
{
    TimelineKey* key = appendReadKey();
    const bool boneRead = key->loadFromJsonRecord(entry, fileIds, ok);
    takeSoundFrom(key);
    return boneRead;
}

void Timeline::stopSound()
{
    if (!isSound())
        return;
    Object* sound = object();
    if (sound && sound->soundPlayer())
        sound->soundPlayer()->stop();
}

void Timeline::scrubSound(int time, int tolerance)
{
    if (!isSound())
        return;
    Object* sound = object();
    SoundPlayer* player = sound ? sound->soundPlayer() : nullptr;
    // Nothing was ever loaded, so there is nothing to play.
    if (!player)
        return;
    int startTime = 0;
    bool found = false;
    // Relies on time order: the walk ends at the first later key, and the last trigger before that
    // wins. With triggers at 0 and 500, time 700 counts from 500.
    for (TimelineKey* key : keys) {
        if (!key || key->time(true) > time)
            break;
        if (key->soundInfo().trigger) {
            startTime = key->time(true);
            found = true;
        }
    }
    if (!found) {
        player->stop();
        return;
    }
    // A length of 0 is not known yet (the sound is still opening, or its player is not made
    // until it first plays): the scrub goes on.
    const qint64 length = player->duration();
    // Past the sound's end the player is left as it is: for a sound triggered at 500 and 2000 ms
    // long, nothing is done after 2500.
    if (length > 0 && qint64(time) > qint64(startTime) + length)
        return;
    const qint64 wanted = qint64(time) - startTime;
    // Small drift is let be: with a wanted position of 300 and a tolerance of 50, a player at 320
    // is not moved, one at 360 is.
    if (qAbs(player->position() - wanted) > tolerance)
        player->setPosition(wanted);
    if (player->state() != SoundPlayer::PlayingState)
        player->play();
}

bool Timeline::isSelectedInScene()
{
    return EditorQueries::current().isTimelineSelected(this);
}
