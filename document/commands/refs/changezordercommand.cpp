/*
 * Redo and undo each take a z reference out at one position and put it in at the other. The key is
 * looked up by rows every time, so entity, animation and key must be at their original rows again
 * when a step runs.
 */
#include "document/commands/refs/changezordercommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/zorderref.h"

ChangeZOrderCommand::ChangeZOrderCommand(MainlineKey& key, int from, int to)
    : document(key.model()), from(from), to(to)
{
    keyRow = key.row();
    if (Animation* animation = key.parentAnimation()) {
        animationRow = animation->row();
        if (Entity* entity = animation->parentEntity())
            entityRow = entity->row();
    }
}

MainlineKey* ChangeZOrderCommand::key() const
{
    // A negative row means that the key had no animation or entity when the command was made.
    if (!document || entityRow < 0 || animationRow < 0 || keyRow < 0)
        return nullptr;
    return document->mainlineKeyFromNumericIndexes(entityRow, animationRow, keyRow);
}

void ChangeZOrderCommand::redo()
{
    MainlineKey* target = key();
    if (!target || from < 0)
        return;
    ZRef* ref = target->removeZRef(from);
    if (!ref)
        return;
    target->appendZRef(ref, to);
    // Keep the position really reached: a move to 9 among three references ends at 2, and undo
    // must take it from there.
    to = target->zOrderFromRef(ref);
}

void ChangeZOrderCommand::undo()
{
    MainlineKey* target = key();
    if (!target || to < 0)
        return;
    ZRef* ref = target->removeZRef(to);
    if (ref)
        target->appendZRef(ref, from);
}
