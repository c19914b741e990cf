// TimelineKey: the members that build and push undo commands.
#include "model/timelinekey.h"

#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/payloads/timekeytweeninfochangecommand.h"
#include "document/kelxdata.h"

// Pushes a command even when the image is the same as before, unlike changeTweenInfoCommand(). The
// command may also move the key's pivot to the new image's default.
void TimelineKey::changeFileInfoCommand(FileInfo fileInfo)
{
    KelxData* document = model();
    if (!document || !document->undoStack())
        return;
    document->pushUndo(new TimeKeyFileInfoChangeCommand(*this, fileInfo));
}

void TimelineKey::changeTweenInfoCommand(TweenInfo curve)
{
    KelxData* document = model();
    // An equal curve is dropped here, so it leaves no empty step in the undo history.
    if (!document || !document->undoStack() || curve == tweenInfo())
        return;
    document->pushUndo(new TimeKeyTweenInfoChangeCommand(*this, curve));
}
