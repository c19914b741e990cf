/*
 * Keeps the names and rows at construction and finds the animation by those rows at each step, so
 * nothing here points at the animation itself. Both steps pass the wanted name through uniqueName
 * along with the names in the entity before setting it.
 */
#include "document/commands/animation/renameanimationcommand.h"

#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"

RenameAnimationCommand::RenameAnimationCommand(Animation* animation, const QString& name)
{
    if (!animation)
        return;
    oldName = animation->name();
    newName = name;
    animationRow = animation->row();
    // Without an owning entity the document stays null, so animation() gives null and both steps
    // do nothing.
    if (Entity* entity = animation->parentEntity()) {
        entityRow = entity->row();
        document = entity->model();
    }
    setTextTo(newName);
}

Animation* RenameAnimationCommand::animation() const
{
    if (!document || entityRow < 0 || animationRow < 0)
        return nullptr;
    return document->animationFromNumericIndexes(entityRow, animationRow);
}

void RenameAnimationCommand::setTextTo(const QString& name)
{
    setText(QStringLiteral("animation \"") + oldName + QStringLiteral("\" renamed to \"") + name
            + QStringLiteral("\""));
}

void RenameAnimationCommand::redo()
{
    Animation* target = animation();
    Entity* entity = target ? target->parentEntity() : nullptr;
    if (!entity)
        return;
    // The requested name is kept unchanged in newName, so a repeated redo works out the given name
    // afresh from the names then in use.
    const QString given = uniqueName(newName, entity->animationNames(target));
    target->setName(given);
    setTextTo(given);
    document->emitEntityAnimationStructureChanged();
}

void RenameAnimationCommand::undo()
{
    Animation* target = animation();
    Entity* entity = target ? target->parentEntity() : nullptr;
    if (!entity)
        return;
    // The old name may have been taken in the meantime, so it too goes through uniqueName and can
    // come back altered.
    target->setName(uniqueName(oldName, entity->animationNames(target)));
    document->emitEntityAnimationStructureChanged();
}
