#include "document/copy.h"

#include <QHash>
#include <QSet>

#include <climits>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"

namespace {

const int NO_KEYS_OFFSET = 2000000000;

// A copy of the definition in the clipboard entity under the same id, unless one is there.
Object* ensureDefinition(Entity* holder, Object* definition)
{
    if (!holder || !definition)
        return nullptr;
    if (Object* existing = holder->objectFromId(definition->id()))
        return existing;
    Object* copy = new Object(*definition);
    if (holder->appendObject(copy, -1, false) < 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

Timeline* ensureTimeline(Animation* animation, Entity* holder, Object* definition)
{
    if (!animation || !definition)
        return nullptr;
    if (Timeline* existing = animation->timelineFromObjectId(definition->id()))
        return existing;
    Object* copied = ensureDefinition(holder, definition);
    return copied ? animation->appendObjectAsTimeline(copied) : nullptr;
}

// Renames object ids in every animation of the entity, all at once: a swap of two ids stays a swap.
void renameIdsInAnimations(Entity* entity, const QHash<int, int>& renames)
{
    if (!entity || renames.isEmpty())
        return;
    // Through ids no object can have, so that no rename meets the result of another.
    QHash<int, int> temporary;
    int next = INT_MIN;
    for (auto it = renames.cbegin(); it != renames.cend(); ++it)
        temporary.insert(it.key(), next++);
    for (int a = 0; a < entity->animationCount(); ++a) {
        Animation* animation = entity->animation(a);
        if (!animation)
            continue;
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

DisplayInfo neutralTransform()
{
    DisplayInfo neutral;
    neutral.setWidth(200);
    neutral.setHeight(200);
    return neutral;
}

}

Copy::Copy(KelxData* document) : KelxData(nullptr, QStringLiteral("clipboard"), nullptr), owner(document)
{
    Entity* entity = new Entity(false);
    appendEntity(entity, -1);
    for (const char* name : {"rel", "abs", "paste"})
        entity->appendAnimation(new Animation(QString::fromLatin1(name), false));
}

KelvaneCanvasScene* Copy::realScene() const
{
    return scene();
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
    valueLines.clear();
    for (Animation* animation : {copiedRelAnimation(), copiedAbsAnimation(), pasteReadySlot()}) {
        if (animation)
            animation->clearKeys();
    }
    if (Entity* entity = holder())
        entity->clearObjects();
}

void Copy::copySceneFrame(bool selectedOnly)
{
    clearCopies();
    KelvaneCanvasScene* canvas = realScene();
    if (!canvas)
        return;
    clipboardCopyType = 1;
    if (canvas->entityInstance(-1))
        appendSceneAsMainlineKey(selectedOnly ? 1 : 0);
    normalizeKeysToZero();
}

void Copy::appendSceneAsMainlineKey(int mode)
{
    KelvaneCanvasScene* canvas = realScene();
    EntityInstance* instance = canvas ? canvas->entityInstance(-1) : nullptr;
    MainlineKey* current = instance ? instance->mainlineKey(false) : nullptr;
    Animation* rel = copiedRelAnimation();
    if (!current || !rel)
        return;
    MainlineKey* added = new MainlineKey(*current);
    if (rel->appendMainlineKey(added, -1, true, true, true) == Animation::REFUSED) {
        delete added;
        rel->sortMainlineKeysByTime(-1);
        return;
    }

    Entity* entity = holder();
    for (int i = 0; i < instance->timelineProxyCount(); ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        if (!item)
            continue;
        ObjectRef* shown = item->ref();
        if (ObjectRef* copied = shown ? added->refFromId(shown->objectId(), shown->segmentIndex()) : nullptr) {
            if (mode == 0) {
                copied->setIncludeInPaste(true);
            } else if (mode == 1) {
                copied->setIncludeInPaste(item->isSelected());
            } else {
                TimelineKey* own = shown->timelineKey(true, true, true);
                copied->setIncludeInPaste(own != nullptr);
                if (own)
                    own->addMainKeyLink();
            }
        }

        Object* definition = item->object();
        if (!item->isVisible() || !definition)
            continue;
        Timeline* timeline = ensureTimeline(rel, entity, definition);
        if (!timeline)
            continue;
        TimelineKey* copy = new TimelineKey(item->currentKey(), added->currentTime());
        timeline->deleteKeyByTime(added->currentTime());
        timeline->appendTimelineKey(copy, true, false);
        added->addChildTimelineKey(copy);
        timeline->sortKeysByTime(-1);
    }
    added->updateCurrentInfo(true);
    rel->sortMainlineKeysByTime(-1);
}

void Copy::copyKeys(QVector<MainlineKey*> mainlineKeys, QVector<TimelineKey*> timelineKeys,
                    QVector<QPair<AddressWrapper, ValueLineHolder>> copiedLines)
{
    clearCopies();
    valueLines = copiedLines;
    KelvaneCanvasScene* canvas = realScene();
    if (!canvas)
        return;
    clipboardCopyType = 1;
    Animation* rel = copiedRelAnimation();
    Entity* entity = holder();

    QSet<int> mainlineTimes;
    for (MainlineKey* key : mainlineKeys) {
        if (key)
            mainlineTimes.insert(key->currentTime());
    }
    if (EntityInstance* instance = canvas->entityInstance(-1)) {
        const int remembered = instance->currentTime(false);
        for (MainlineKey* key : mainlineKeys) {
            if (!key)
                continue;
            instance->setCurrentTime(key->currentTime());
            appendSceneAsMainlineKey(2);
        }
        instance->setCurrentTime(remembered);
    }

    // Keys at a copied mainline key's time came with that key.
    for (TimelineKey* key : timelineKeys) {
        if (!key || !rel)
            continue;
        const int time = key->time(true);
        if (mainlineTimes.contains(time))
            continue;
        Timeline* source = key->parentTimeline();
        Object* definition = source ? source->object() : nullptr;
        Timeline* target = ensureTimeline(rel, entity, definition);
        if (!target)
            continue;
        target->appendTimelineKey(new TimelineKey(*key, time), true, false);
        TimelineKey* copied = target->actualKeyFromTime(time, true, true);
        if (!copied)
            continue;

        MainlineKey* sourceKey = key->mainKey();
        EntityInstance* instance = canvas->entityInstance(-1);
        if (!key->parentAnimation() || !sourceKey || !instance)
            continue;
        sourceKey->updateCurrentInfo(true);
        const int remembered = instance->currentTime(false);
        instance->setCurrentTime(sourceKey->currentTime());
        if (!copied->mainKey())
            appendSceneAsMainlineKey(2);
        MainlineKey* relKey = rel->mainlineKeyFromTime(time, true);
        if (ObjectRef* ref = relKey ? relKey->refFromId(definition->id(), -1) : nullptr)
            ref->setIncludeInPaste(true);
        instance->setCurrentTime(remembered);
    }

    // A copied reference whose parent bone has no key of its own becomes a root where it stands.
    for (int k = 0; rel && k < rel->mainlineKeyCount(); ++k) {
        MainlineKey* key = rel->mainlineKey(k);
        for (int r = 0; key && r < key->refCount(); ++r) {
            ObjectRef* ref = key->ref(r);
            ObjectRef* parent = ref ? ref->parentBoneRef() : nullptr;
            if (!parent || !ref->timelineKey(true, false, true) || parent->timelineKey(true, false, true))
                continue;
            ref->setParentId(-1, parent->currentInfo(), neutralTransform(), true, true, nullptr);
        }
    }
    normalizeKeysToZero();
}

void Copy::normalizeKeysToZero()
{
    Animation* rel = copiedRelAnimation();
    int offset = NO_KEYS_OFFSET;
    if (rel && rel->mainlineKeyCount() > 0)
        offset = rel->mainlineKey(0)->currentTime();
    for (const auto& line : valueLines)
        offset = qMin(offset, line.second.earliestTime());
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
        copy->setId(Animation::currentMainKeyId++);
        for (int c = 0; c < original->childTimeKeyCount(); ++c) {
            TimelineKey* child = original->childTimeKey(c);
            Timeline* line = child ? child->parentTimeline() : nullptr;
            if (TimelineKey* counterpart = line ? paste->timelineKey(line->row(), child->row()) : nullptr)
                copy->addChildTimelineKey(counterpart);
        }
    }

    if (!target)
        return paste;
    // Every rename is decided before any is made, so no two definitions share an id on the way.
    QHash<int, int> renames;
    QSet<int> takenIds;
    for (int i = 0; i < entity->objectCount(); ++i) {
        Object* copied = entity->object(i);
        Object* match = copied ? target->objectFromName(copied->name()) : nullptr;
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
    QVector<QPair<Object*, int>> definitions;
    for (int i = 0; i < entity->objectCount(); ++i) {
        Object* copied = entity->object(i);
        if (copied && renames.contains(copied->id()))
            definitions.append(qMakePair(copied, renames.value(copied->id())));
    }
    for (const auto& definition : definitions)
        definition.first->setId(definition.second);
    renameIdsInAnimations(entity, renames);
    return paste;
}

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
