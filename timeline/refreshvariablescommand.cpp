/*
 * QUndoStack::push() calls redo() at once, so a command made with onRedo set announces as soon as
 * it is pushed, and the other kind stays silent until undo.
 */
#include "timeline/refreshvariablescommand.h"

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

RefreshVariablesCommand::RefreshVariablesCommand(bool onRedo) : QUndoCommand(), onRedo(onRedo) {}

void RefreshVariablesCommand::undo()
{
    if (!onRedo)
        if (KelxData* document = KelvaneSettings::mainKelx())
            document->emitRefreshVariables();
}

void RefreshVariablesCommand::redo()
{
    if (onRedo)
        if (KelxData* document = KelvaneSettings::mainKelx())
            document->emitRefreshVariables();
}
