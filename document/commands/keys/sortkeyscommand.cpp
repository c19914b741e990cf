/*
 * Sorts in one direction only. Undo runs a macro backwards, so a command with sortOnRedo false
 * placed first and one with true placed last sort after the changes between them either way.
 */
#include "document/commands/keys/sortkeyscommand.h"

#include "model/animation.h"

SortKeysCommand::SortKeysCommand(Animation* animation, bool sortOnRedo) : sortOnRedo(sortOnRedo)
{
    if (animation)
        animationAddress = animation->address();
}

void SortKeysCommand::sort()
{
    if (animationAddress.isEmpty())
        return;
    if (Animation* animation = animationAddress->animation())
        animation->sortAllKeysByTime(false);
}

void SortKeysCommand::redo()
{
    if (sortOnRedo)
        sort();
}

void SortKeysCommand::undo()
{
    if (!sortOnRedo)
        sort();
}
