#include "document/commands/refreshtimelinecommand.h"

#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"

RefreshTimelineCommand::RefreshTimelineCommand(KelxData* document, bool refreshOnRedo)
    : document(document), refreshOnRedo(refreshOnRedo)
{
}

void RefreshTimelineCommand::refresh()
{
    KelvaneCanvasScene* scene = document ? document->scene() : nullptr;
    if (scene)
        scene->emitRefreshAll();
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
