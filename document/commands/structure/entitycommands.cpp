// Entity: the members that build and push undo commands.
#include "model/entity.h"

#include "document/commands/charmaps/appendcharmapcommand.h"
#include "document/commands/charmaps/deletecharmapcommand.h"
#include "document/commands/charmaps/editcharmapcommand.h"
#include "document/commands/structure/deleteobjectcommand.h"
#include "document/commands/structure/reassigntimelinetoobjectcommand.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"

// Folds the listed objects into target in two passes: the first only looks for conflicts, the
// second pushes the commands. A conflict therefore ends the method before anything has changed. No
// macro is opened here around the pushes.
void Entity::combineObjectsCommand(const QVector<Object*>& listed, Object* target)
{
    KelxData* document = model();
    if (!document || !target || target->parentEntity() != this || listed.isEmpty())
        return;

    // Keeps the listed order and drops nulls, duplicates, target itself and objects of other
    // entities: from A, target, A, B it takes A, B.
    QVector<Object*> merged;
    for (Object* object : listed) {
        if (object && object != target && object->parentEntity() == this && !merged.contains(object))
            merged.append(object);
    }

    for (Object* object : merged) {
        for (Animation* animation : animations) {
            Timeline* own = animation ? animation->timelineFromObjectId(object->id()) : nullptr;
            Timeline* targets = animation ? animation->timelineFromObjectId(target->id()) : nullptr;
            if (!own || !targets)
                continue;
            // One mainline key that refers to both timelines is enough to refuse the whole
            // combination, including the objects that have no conflict.
            for (int k = 0; k < animation->mainlineKeyCount(); ++k) {
                MainlineKey* key = animation->mainlineKey(k);
                if (key && key->refFromTimeline(own, -1) && key->refFromTimeline(targets, -1)) {
                    Prompts::instance()->warning(
                        QString(), QStringLiteral("Could not combine all objects because they share some keyframes.  "));
                    return;
                }
            }
        }
    }

    // An animation in which the target already has a timeline keeps the object's
    // timeline as it is: two timelines for one object would be lost on the next save.
    for (Object* object : merged) {
        // Copied now, so that the object can be looked up again by name after the commands have
        // run.
        const QString name = object->name();
        for (Animation* animation : animations) {
            // Tested anew for each object: if A and B both have a timeline here and target has
            // none, A's moves to target and B's then stays with B.
            if (!animation || animation->timelineFromObjectId(target->id()))
                continue;
            for (int t = 0; t < animation->timelineCount(); ++t) {
                Timeline* timeline = animation->timeline(t);
                if (timeline && timeline->object() == object)
                    document->pushUndo(new ReassignTimelineToObjectCommand(timeline, target));
            }
        }
        Object* stillThere = objectFromName(name);
        // A definition that kept a timeline in some animation is still in use and stays.
        if (stillThere && !objectInUse(stillThere->id()))
            document->pushUndo(new DeleteObjectCommand(stillThere));
    }
}

void Entity::appendCharMapCommand(const CharacterMap& map, int)
{
    if (KelxData* document = model())
        document->pushUndo(new AppendCharMapCommand(this, map));
}

void Entity::editCharMapCommand(const QString& name, const CharacterMap& map)
{
    KelxData* document = model();
    // An unknown name pushes nothing, so no empty step lands on the undo stack.
    if (document && charMapFromName(name))
        document->pushUndo(new EditCharMapCommand(this, name, map));
}

void Entity::deleteCharMapCommand(const QString& name)
{
    KelxData* document = model();
    CharacterMap* map = charMapFromName(name);
    if (document && map)
        document->pushUndo(new DeleteCharMapCommand(this, map));
}

// Deletes the definitions that have no timeline left, after clearing the empty timelines that
// might still hold on to them. The list shrinks while it is walked, hence the loop by index.
void Entity::deleteEmptyObjectsCommand()
{
    KelxData* document = model();
    if (!document)
        return;
    int index = 0;
    while (index < objects.size()) {
        Object* object = objects.at(index);
        // A null entry counts as used, so it is stepped over before id() or the delete command
        // could touch it.
        bool used = !object;
        for (int a = 0; !used && a < animations.size(); ++a) {
            Animation* animation = animations.at(a);
            if (!animation)
                continue;
            animation->deleteEmptyTimelines(true);
            used = animation->timelineFromObjectId(object->id()) != nullptr;
        }
        // With A, B, C and B unused at index 1, the push moves C to index 1, where the next round
        // finds it.
        const int before = objects.size();
        if (!used)
            document->pushUndo(new DeleteObjectCommand(object));
        // The next object has moved into this place only when one went.
        if (objects.size() == before)
            ++index;
    }
}
