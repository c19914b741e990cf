/*
 * Qt undoes the children of a macro last to first, so the opening command refreshes on undo only
 * after the others have been reverted.
 */
#include "document/commands/refreshtimelinecommand.h"

#include "document/kelxdata.h"
#include "model/address.h"

RefreshTimelineCommand::RefreshTimelineCommand(KelxData* document, bool refreshOnRedo)
    : document(document), refreshOnRedo(refreshOnRedo)
{
}

void RefreshTimelineCommand::refresh()
{
    Address(document.data()).emitSceneRefreshAll();
}

void RefreshTimelineCommand::redo()
{
    if (refreshOnRedo)
        refresh();
}

void RefreshTimelineCommand::undo()
{
    if (!refreshOnRedo)
        refresh();
}
