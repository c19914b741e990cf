#include "document/commands/payloads/mainkeytweeninfochangecommand.h"

#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"

MainKeyTweenInfoChangeCommand::MainKeyTweenInfoChangeCommand(MainlineKey& key, const TweenInfo& curve)
    : SetValueCommand(key.address(), key.tweenInfo(), curve)
{
    setText(QStringLiteral("Key speed curve changed from ") + oldValue.curveTypeString() + QStringLiteral(" to ")
            + newValue.curveTypeString());
}

void MainKeyTweenInfoChangeCommand::apply(MainlineKey& key, const TweenInfo& curve)
{
    key.tweenInfo() = curve;
    findAndRefresh();
}

void MainKeyTweenInfoChangeCommand::findAndRefresh()
{
    KelvaneSettings::refreshScene(true, false, false, false);
}
