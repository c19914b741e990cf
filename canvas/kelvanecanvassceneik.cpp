// KelvaneCanvasScene: inverse kinematics of the anchored bones.
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"

void KelvaneCanvasScene::doAnchoredIk(bool commit, MainlineKey* key)
{
    EntityInstance* instance = entityInstance(-1);
    if (!instance)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
            if (item && !item->parentProxy(key, true))
                item->doIkWithParent(true, commit, false, key);
        }
    }
}
