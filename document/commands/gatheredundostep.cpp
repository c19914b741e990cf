/*
 * Replays a private undo stack as a single step, with applied telling whether its commands are in
 * force.
 */
#include "document/commands/gatheredundostep.h"

GatheredUndoStep::GatheredUndoStep(const QString& text) : QUndoCommand(text)
{
    gathered.beginMacro(text);
}

void GatheredUndoStep::close()
{
    if (!open)
        return;
    open = false;
    gathered.endMacro();
}

void GatheredUndoStep::takeBack()
{
    if (applied)
        undo();
}

int GatheredUndoStep::gatheredCount() const
{
    const QUndoCommand* macro = gathered.count() > 0 ? gathered.command(0) : nullptr;
    return macro ? macro->childCount() : 0;
}

void GatheredUndoStep::undo()
{
    // QUndoStack refuses to undo while a macro is still open, so the gathering has to end first.
    close();
    gathered.undo();
    applied = false;
}

void GatheredUndoStep::redo()
{
    if (applied)
        return;
    gathered.redo();
    applied = true;
}
