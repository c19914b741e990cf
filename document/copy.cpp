/*
 * Keeps copied keys in a document of its own and prepares them for pasting. Once rel and the loose
 * value lines are filled, normalizeKeysToZero shifts them together to start at 0, and
 * pasteReadyClone then rebuilds the paste animation from rel for one target. Ids are rewritten in
 * rel as well as in paste, so the object definitions and the copied keys still agree at the next
 * paste. The three animations are found by position, so they must stay in the order in which the
 * constructor adds them.
 */
#include "document/copy.h"

#include <QHash>
#include <QSet>

#include <climits>

#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

const int NO_KEYS_OFFSET = 2000000000;

// Renames object ids in every animation of the entity, all at once: a swap of two ids stays a swap.
void renameIdsInAnimations(Entity* entity, const QHash<int, int>& renames)
{
    if (!entity || renames.isEmpty())
        return;
    // Through ids no object can have, so that no rename meets the result of another.
    QHash<int, int> temporary;
    // Temporary ids count up from the lowest int. For a swap of 1 and 2, the first pass turns them
    // into two such ids and the second into 2 and 1; a single pass would turn 1 into 2 and then
    // both into 1.
    int next = INT_MIN;
    for (auto it = renames.cbegin(); it != renames.cend(); ++it)
        temporary.insert(it.key(), next++);
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        if (!animation)
            continue;
        // Both passes finish within one animation before the next begins, so no temporary id is
        // left behind.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto it = renames.cbegin(); it != renames.cend(); ++it) {
                const int from = pass == 0 ? it.key() : temporary.value(it.key());
                const int to = pass == 0 ? temporary.value(it.key()) : it.value();
                for (int t = 0; t < animation->timelineCount(); ++t) {
                    Timeline* timeline = animation->timeline(t);
                    if (timeline && timeline->objectId() == from)
                        timeline->setObjectId(to);
                }
                for (int k = 0; k < animation->mainlineKeyCount(); ++k) {
                    if (MainlineKey* key = animation->mainlineKey(k))
                        key->renameObjectId(from, to);
                }
            }
        }
    }
}

}

Copy::Copy(KelxData* document) : KelxData(nullptr, QStringLiteral("clipboard"), nullptr), owner(document)
{
    Entity* entity = new Entity(false);
    appendEntity(entity, -1);
    // The order fixes the indexes 0, 1 and 2 that the accessors below rely on.
    for (const char* name : {"rel", "abs", "paste"})
        entity->appendAnimation(new Animation(QString::fromLatin1(name), false));
}

Entity* Copy::holder() const
{
    return entity(-1);
}

Animation* Copy::copiedRelAnimation() const
{
    Entity* entity = holder();
    return entity ? entity->animation(0) : nullptr;
}

Animation* Copy::copiedAbsAnimation() const
{
    Entity* entity = holder();
    return entity ? entity->animation(1) : nullptr;
}

Animation* Copy::pasteReadySlot() const
{
    Entity* entity = holder();
    return entity ? entity->animation(2) : nullptr;
}

void Copy::clearCopies()
{
    // Empties the contents only: the entity and its animations stay, because the accessors expect
    // them at their positions.
    valueLines.clear();
    for (Animation* animation : {copiedRelAnimation(), copiedAbsAnimation(), pasteReadySlot()}) {
        if (animation)
            animation->clearKeys();
    }
    if (Entity* entity = holder())
        entity->clearObjects();
}

void Copy::normalizeKeysToZero()
{
    Animation* rel = copiedRelAnimation();
    // Stands in until a real time is found. With neither mainline keys nor value lines it remains,
    // and the loops below have nothing to shift.
    int offset = NO_KEYS_OFFSET;
    // Taking key 0 as the earliest relies on the mainline keys being in order of time.
    if (rel && rel->mainlineKeyCount() > 0)
        offset = rel->mainlineKey(0)->currentTime();
    for (const auto& line : valueLines)
        offset = qMin(offset, line.second.earliestTime());
    // One common offset keeps the distances between keys: with the first mainline key at 300 and
    // the earliest value key at 250, they move to 50 and 0.
    for (auto& line : valueLines)
        line.second.offsetAllKeys(-offset);
    for (int k = 0; rel && k < rel->mainlineKeyCount(); ++k) {
        if (MainlineKey* key = rel->mainlineKey(k))
            key->setCurrentTime(key->currentTime() - offset, true, true);
    }
}

Animation* Copy::pasteReadyClone(Entity* target)
{
    Animation* rel = copiedRelAnimation();
    Animation* paste = pasteReadySlot();
    Entity* entity = holder();
    if (!rel || !paste || !entity)
        return nullptr;
    paste->setTo(*rel, false, false);

    // The copies are unlinked: link each key again to the copy of its mainline key.
    for (int k = 0; k < paste->mainlineKeyCount() && k < rel->mainlineKeyCount(); ++k) {
        MainlineKey* copy = paste->mainlineKey(k);
        MainlineKey* original = rel->mainlineKey(k);
        // A fresh id from the shared counter keeps two pastes of the same copy from having the
        // same mainline key ids.
        copy->setId(Animation::currentMainKeyId++);
        for (int c = 0; c < original->childTimeKeyCount(); ++c) {
            TimelineKey* child = original->childTimeKey(c);
            Timeline* line = child ? child->parentTimeline() : nullptr;
            // The counterpart is found by timeline row and key row, which works because paste has
            // just been set from rel and neither has been reordered since.
            if (TimelineKey* counterpart = line ? paste->timelineKey(line->row(), child->row()) : nullptr)
                copy->addChildTimelineKey(counterpart);
        }
    }

    // With no target there are no ids to match, and the clipboard's own are kept.
    if (!target)
        return paste;
    // Every rename is decided before any is made, so no two definitions share an id on the way.
    QHash<int, int> renames;
    QSet<int> takenIds;
    for (int i = 0; i < entity->objectCount(); ++i) {
        Object* copied = entity->object(i);
        Object* match = copied ? target->objectFromName(copied->name()) : nullptr;
        // If the clipboard's "arm" has id 3 and the target's has 7, 3 is to become 7. A copied
        // "leg" that already has 7 and no match in the target then gets a new id in the next loop.
        if (match && match->id() != copied->id()) {
            renames.insert(copied->id(), match->id());
            takenIds.insert(match->id());
        }
    }
    // A definition that keeps its id must not meet one renamed to that id.
    for (int i = 0; i < entity->objectCount(); ++i) {
        Object* copied = entity->object(i);
        if (copied && !renames.contains(copied->id()) && takenIds.contains(copied->id()))
            renames.insert(copied->id(), Entity::currentObjectId++);
    }
    // The pairs are fixed while the definitions still carry their old ids, which are the keys of
    // the rename table.
    QVector<QPair<Object*, int>> definitions;
    for (int i = 0; i < entity->objectCount(); ++i) {
        Object* copied = entity->object(i);
        if (copied && renames.contains(copied->id()))
            definitions.append(qMakePair(copied, renames.value(copied->id())));
    }
    for (const auto& definition : definitions)
        definition.first->setId(definition.second);
    // Timelines and mainline keys follow the definitions in all the clipboard's animations, not
    // just in paste.
    renameIdsInAnimations(entity, renames);
    return paste;
}

// Changes the definition and, in each animation, the timeline found under the old id. An entity
// that is not in this clipboard, or an unknown id, is left untouched.
void Copy::replaceObjectIdInEntity(Entity* entity, int oldId, int newId)
{
    if (!entity || indexOfEntity(entity) < 0)
        return;
    Object* definition = entity->objectFromId(oldId);
    if (!definition)
        return;
    definition->setId(newId);
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        Timeline* timeline = animation ? animation->timelineFromObjectId(oldId) : nullptr;
        if (timeline)
            timeline->setObjectId(newId);
    }
}
