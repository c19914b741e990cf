/*
 * Either inserts an outside animation into an entity or moves one within it, a choice the
 * constructor makes once: sourceRow is 0 or more for a move and -1 for an insertion. A move works
 * by rows alone and never fills held. An insertion takes its animation from held on redo and
 * stores it there again on undo, and the destructor deletes it only if it has no parent by then.
 */
#include "document/commands/animation/insertanimationcommand.h"

#include "document/kelxdata.h"
#include "model/animation.h"
#include "model/entity.h"

InsertAnimationCommand::InsertAnimationCommand(Animation* animation, Entity* entity, int index)
{
    if (!animation || !entity)
        return;
    entityRow = entity->row();
    document = entity->model();
    const int count = entity->animationCount();
    // An index of -2 asks for the end: with four animations it becomes 4, which an insertion keeps
    // and a move within the entity cuts to 3.
    if (index == -2)
        index = count;
    if (animation->parentEntity() == entity) {
        sourceRow = animation->row();
        // Once taken out, the last place is count - 1.
        targetIndex = qBound(0, index, count - 1);
    } else {
        targetIndex = qBound(0, index, count);
        held = Address(nullptr, QVector<int>(), animation);
    }
    setTextFrom(animation);
}

InsertAnimationCommand::~InsertAnimationCommand()
{
    Animation* animation = heldAnimation();
    if (animation && !animation->parent())
        delete animation;
}

Entity* InsertAnimationCommand::entity() const
{
    // A targetIndex still at -1 means the constructor was given a null animation or entity.
    if (!document || entityRow < 0 || targetIndex < 0)
        return nullptr;
    return document->entity(entityRow);
}

Animation* InsertAnimationCommand::heldAnimation() const
{
    KelvaneModelItem* node = held.isEmpty() ? nullptr : held->cachedNode();
    return node ? node->toAnimation() : nullptr;
}

void InsertAnimationCommand::setTextFrom(Animation* animation)
{
    if (animation)
        setText(QStringLiteral("added animation \"") + animation->name() + QStringLiteral("\""));
}

void InsertAnimationCommand::redo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    if (sourceRow >= 0) {
        // Taking out comes first, so targetIndex counts in the list without the moved animation:
        // moving row 0 to index 2 turns A B C D into B C A D.
        Animation* moved = owner->removeAnimation(sourceRow);
        if (!moved)
            return;
        owner->insertAnimation(targetIndex, moved);
    } else {
        Animation* animation = heldAnimation();
        if (!animation || animation->parent())
            return;
        owner->insertAnimation(targetIndex, animation);
        held->invalidate();
    }
    // Rebuilds the text from the animation now in place, so it shows its present name and not the
    // one it had at construction.
    setTextFrom(owner->animation(targetIndex));
    document->emitEntityAnimationStructureChanged();
}

void InsertAnimationCommand::undo()
{
    Entity* owner = entity();
    if (!owner)
        return;
    Animation* animation = owner->removeAnimation(targetIndex);
    if (!animation)
        return;
    // With the animation out again, the list is as it was after redo's own removal, so sourceRow
    // is once more the right place to insert.
    if (sourceRow >= 0)
        owner->insertAnimation(sourceRow, animation);
    else
        held = Address(nullptr, QVector<int>(), animation);
    document->emitEntityAnimationStructureChanged();
}
