/*
 * Carries out a variable edit with or without an undo stack; a null document counts as having
 * none.
 */
#include "variables/variableundo.h"

#include <QUndoCommand>

#include "document/kelxdata.h"

void pushVariableUndo(KelxData* document, QUndoCommand* command)
{
    if (!command)
        return;
    if (document && document->undoStack()) {
        document->pushUndo(command);
        return;
    }
    command->redo();
    delete command;
}
