// MainlineKey: the members that build and push undo commands.
#include "model/mainlinekey.h"

#include "document/commands/payloads/mainkeytweeninfochangecommand.h"
#include "document/kelxdata.h"

void MainlineKey::changeTweenInfoCommand(TweenInfo curve)
{
    KelxData* document = model();
    if (!document || !document->undoStack() || curve == tweenInfo())
        return;
    document->pushUndo(new MainKeyTweenInfoChangeCommand(*this, curve));
}
