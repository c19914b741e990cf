#include "document/commands/payloads/mainkeytweeninfochangecommand.h"

#include "canvas/kelvanecanvasscene.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"

MainKeyTweenInfoChangeCommand::MainKeyTweenInfoChangeCommand(MainlineKey& key, const TweenInfo& curve)
    : oldCurve(key.tweenInfo()), newCurve(curve), keyAddress(key.address())
{
    setText(QStringLiteral("Key speed curve changed from ") + oldCurve.curveTypeString() + QStringLiteral(" to ")
            + newCurve.curveTypeString());
}

void MainKeyTweenInfoChangeCommand::apply(const TweenInfo& curve)
{
    MainlineKey* key = keyAddress->mainlineKey();
    if (!key)
        return;
    key->tweenInfo() = curve;
    findAndRefresh();
}

void MainKeyTweenInfoChangeCommand::redo()
{
    apply(newCurve);
}

void MainKeyTweenInfoChangeCommand::undo()
{
    apply(oldCurve);
}

void MainKeyTweenInfoChangeCommand::findAndRefresh()
{
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        scene->refresh(true, false, false, false);
}
