#include "document/commands/payloads/timekeydisplayinfochangecommand.h"

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/kelvanesettings.h"
#include "model/timelinekey.h"

TimeKeyDisplayInfoChangeCommand::TimeKeyDisplayInfoChangeCommand(TimelineKey& key, const DisplayInfo& info,
                                                                 bool refresh)
    : oldInfo(key.displayInfo()), newInfo(info), keyAddress(key.address()), refreshItem(refresh)
{
    oldInfo.normalizeAngleAndScale();
    newInfo.normalizeAngleAndScale();
}

void TimeKeyDisplayInfoChangeCommand::redo()
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->displayInfo() = newInfo;
    if (refreshItem && redone)
        findAndRefresh();
    redone = true;
}

void TimeKeyDisplayInfoChangeCommand::undo()
{
    TimelineKey* key = keyAddress->key();
    if (!key)
        return;
    key->displayInfo() = oldInfo;
    if (refreshItem)
        findAndRefresh();
}

void TimeKeyDisplayInfoChangeCommand::findAndRefresh()
{
    Timeline* timeline = keyAddress->timeline();
    EntityInstance* instance = KelvaneSettings::mainInstance();
    KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
    if (!timeline || !instance || !scene)
        return;
    if (ObjectGraphicsProxy* item = scene->timelineProxy(timeline, instance))
        item->refresh(nullptr, nullptr, false, true, false, nullptr, 0.0, false, nullptr);
}
