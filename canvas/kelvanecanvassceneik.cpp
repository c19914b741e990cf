// KelvaneCanvasScene: inverse kinematics of the anchored bones.
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/object.h"

// Settles the bones of an instance that has at least one anchored object. It goes over the canvas
// items three times, each pass working on what the one before left, and in each pass only items
// without a parent at the given key are asked to start the solving.
void KelvaneCanvasScene::doAnchoredIk(bool commit, MainlineKey* key)
{
    EntityInstance* instance = entityInstance(-1);
    if (!instance)
        return;
    // Most animations anchor nothing: skip the passes over every item then.
    bool anyAnchored = false;
    for (int i = 0; i < instance->timelineProxyCount() && !anyAnchored; ++i) {
        ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
        Object* definition = item ? item->object() : nullptr;
        anyAnchored = definition && definition->anchored();
    }
    if (!anyAnchored)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
            if (item && !item->parentProxy(key, true))
                item->doIkWithParent(true, commit, false, key);
        }
    }
}
