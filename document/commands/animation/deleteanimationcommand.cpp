/*
 * Removes an animation from its entity on redo and puts the same object back on undo. In between
 * it has no parent and is reachable here through held, so a missing parent is the sign that this
 * command must delete it. Entity and animation are located by row, so each step needs the row
 * order that the previous one left.
 */
#include "document/commands/animation/deleteanimationcommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"

DeleteAnimationCommand::DeleteAnimationCommand(Animation* animation)
{
    if (!animation)
        return;
    animationRow = animation->row();
    Entity* owner = animation->parentEntity();
    if (!owner)
        return;
    entityRow = owner->row();
    document = owner->model();
}

DeleteAnimationCommand::~DeleteAnimationCommand()
{
    // Moving an animation to another entity inserts the very animation held here.
    Animation* animation = heldAnimation();
    if (animation && !animation->parent())
        delete animation;
}

Entity* DeleteAnimationCommand::entity() const
{
    if (!document || entityRow < 0 || animationRow < 0)
        return nullptr;
    return document->entity(entityRow);
}

Animation* DeleteAnimationCommand::heldAnimation() const
{
    // Nothing is held before the first redo, so the empty wrapper must be ruled out before it is
    // dereferenced.
    KelvaneModelItem* node = held.isEmpty() ? nullptr : held->cachedNode();
    return node ? node->toAnimation() : nullptr;
}

void DeleteAnimationCommand::refresh()
{
    document->emitEntityAnimationStructureChanged();
    document->refreshScene(true, true);
}

void DeleteAnimationCommand::redo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    Animation* animation = owner->removeAnimation(animationRow);
    if (!animation)
        return;
    held = Address(nullptr, QVector<int>(), animation);
    refresh();
}

void DeleteAnimationCommand::undo()
{
    Entity* owner = entity();
    Animation* animation = heldAnimation();
    // An animation that has gained a parent elsewhere is left there; inserting it here would put
    // one object in two places.
    if (!owner || !animation || animation->parent())
        return;
    owner->insertAnimation(animationRow, animation);
    held->invalidate();
    refresh();
}
