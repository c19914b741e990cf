/*
 * Finds the canvas items behind model items and addresses, and carries transforms between a
 * DisplayInfo and a sprite item. Casts rest on the item's type tag. objectItem() and
 * timelineItem() first settle on an entity instance, then ask it for the proxy of an object id,
 * while refItem() asks the main scene. A lookup that finds nothing gives null, which callers must
 * expect.
 */
#include "canvas/canvasitems.h"

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/onionskinentityinstance.h"
#include "canvas/subentityinstance.h"
#include "model/address.h"
#include "model/displayinfo.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"

namespace {

// The static cast is right only when the tag belongs to T, so each call must pair the two
// correctly. Constness is dropped: a caller with a const item gets a mutable one back.
template <typename T>
T* castIf(const KelvaneModelItem* item, int type)
{
    return item && item->kelvaneItemType() == type ? static_cast<T*>(const_cast<KelvaneModelItem*>(item)) : nullptr;
}

ObjectGraphicsProxy* itemOfObject(Address& address, int objectId)
{
    EntityInstance* instance = CanvasItems::entityInstance(address, true);
    return instance ? instance->proxyFromObjectId(objectId) : nullptr;
}

}

EntityInstance* CanvasItems::entityInstance(const KelvaneModelItem* item, bool plainInstancesOnly)
{
    if (EntityInstance* plain = castIf<EntityInstance>(item, KelvaneModelItem::EntityInstanceItem))
        return plain;
    // Onion skins and sub-entity instances have tags of their own, so the test above misses them.
    if (plainInstancesOnly)
        return nullptr;
    if (OnionSkinEntityInstance* onionSkin = onionSkinEntityInstance(item))
        return onionSkin;
    if (SubEntityInstance* sub = subEntityInstance(item))
        return sub;
    return nullptr;
}

OnionSkinEntityInstance* CanvasItems::onionSkinEntityInstance(const KelvaneModelItem* item)
{
    return castIf<OnionSkinEntityInstance>(item, KelvaneModelItem::OnionSkinEntityInstanceItem);
}

SubEntityInstance* CanvasItems::subEntityInstance(const KelvaneModelItem* item)
{
    return castIf<SubEntityInstance>(item, KelvaneModelItem::SubEntityInstanceItem);
}

ObjectGraphicsProxy* CanvasItems::graphicsProxy(const KelvaneModelItem* item)
{
    return castIf<ObjectGraphicsProxy>(item, KelvaneModelItem::ObjectGraphicsProxyItem);
}

EntityInstance* CanvasItems::entityInstance(Address& address, bool fallBackToCurrent)
{
    KelvaneModelItem* node = address.cachedNode();
    if (node) {
        if (EntityInstance* cached = entityInstance(node, false))
            return cached;
        // A node of another kind ends the search here, so the address keeps that node instead of
        // caching the current instance.
        if (!fallBackToCurrent)
            return nullptr;
    }
    EntityInstance* current = EditorContext::mainInstance();
    if (current && !node && !fallBackToCurrent)
        address.setDirectPointer(current, false);
    return current;
}

ObjectGraphicsProxy* CanvasItems::objectItem(Address& address)
{
    // An object that is found but has no proxy gives null; the cached node is tried only when the
    // address leads to no object.
    if (Object* found = address.object())
        return itemOfObject(address, found->id());
    return graphicsProxy(address.cachedNode());
}

ObjectGraphicsProxy* CanvasItems::timelineItem(Address& address)
{
    Timeline* found = address.timeline();
    return found ? itemOfObject(address, found->objectId()) : nullptr;
}

ObjectGraphicsProxy* CanvasItems::refItem(const ObjectRef* ref)
{
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    return ref && scene ? scene->objectIdProxy(ref->objectId(), nullptr) : nullptr;
}

void CanvasItems::readSprite(DisplayInfo& info, ObjectGraphicsProxy* item, double scaleX, double scaleY)
{
    if (!item)
        return;
    info.setToGraphicsItem(item, scaleX, scaleY);
    info.setAlpha(item->spriteAlpha());
}

void CanvasItems::applyToSprite(DisplayInfo& info, ObjectGraphicsProxy& item, double alphaFactor)
{
    // This has to come before the scales are used, or a NaN would spread into the item's
    // transform.
    info.zeroNanScales();
    item.setPos(info.x(), info.y());
    QTransform transform;
    // QTransform applies the later call first, so the sprite is scaled along its own axes and then
    // turned. With angle 90 and scales 2 and 1, the point (1, 0) goes to (2, 0) and then to (0,
    // 2).
    transform.rotate(info.angle());
    transform.scale(info.scaleX(), info.scaleY());
    item.setTransform(transform);
    item.setSpriteAlpha(alphaFactor * info.alpha());
    const QPixmap pixmap = item.pixmap();
    const QPointF pivot = info.pivot(true);
    // The offset puts the pivot on the item's origin, the point it is placed and turned about. A
    // 100 by 40 pixmap with pivot (0.5, 1) gets the offset (-50, -40).
    item.setOffset(-pixmap.width() * pivot.x(), -pixmap.height() * pivot.y());
}

QPolygonF CanvasItems::cornersInParentBone(ObjectGraphicsProxy* item)
{
    if (!item)
        return QPolygonF();
    // Mapping gives a polygon, not a rectangle, so the corners of a turned item stay exact.
    QPolygonF corners = item->mapToScene(item->boundingRect());
    if (ObjectGraphicsProxy* bone = item->parentProxy(nullptr, true))
        corners = bone->mapFromScene(corners);
    return corners;
}
