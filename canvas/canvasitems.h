#ifndef CANVASITEMS_H
#define CANVASITEMS_H

#include <QPolygonF>

class Address;
class DisplayInfo;
class EntityInstance;
class KelvaneModelItem;
class ObjectGraphicsProxy;
class ObjectRef;
class OnionSkinEntityInstance;
class SubEntityInstance;

// The canvas's own items where the model's item tree and addresses lead to them,
// and the transforms passed between a model's DisplayInfo and a sprite item.
class CanvasItems
{
public:
    // The item as an entity instance: a plain one only, or an onion skin or a
    // sub-entity instance as well; null for any other item.
    static EntityInstance* entityInstance(const KelvaneModelItem* item, bool plainInstancesOnly);
    static OnionSkinEntityInstance* onionSkinEntityInstance(const KelvaneModelItem* item);
    static SubEntityInstance* subEntityInstance(const KelvaneModelItem* item);
    static ObjectGraphicsProxy* graphicsProxy(const KelvaneModelItem* item);

    // The instance the address caches; else, with fallBackToCurrent or for an
    // address of no node (which then caches it), the main scene's current one.
    static EntityInstance* entityInstance(Address& address, bool fallBackToCurrent);
    // The item showing the object the address leads to, on its instance.
    static ObjectGraphicsProxy* objectItem(Address& address);
    // The item of the timeline the address leads into, on its instance.
    static ObjectGraphicsProxy* timelineItem(Address& address);
    // The main scene's item of the reference's object.
    static ObjectGraphicsProxy* refItem(const ObjectRef* ref);

    // Reads position, angle and sprite alpha from a sprite item; the scales are given.
    static void readSprite(DisplayInfo& info, ObjectGraphicsProxy* item, double scaleX, double scaleY);
    // Shows the transform on a sprite item; NaN scales of info become 0.
    static void applyToSprite(DisplayInfo& info, ObjectGraphicsProxy& item, double alphaFactor);
    // The item's corners in its parent bone's coordinates (in the scene's without one).
    static QPolygonF cornersInParentBone(ObjectGraphicsProxy* item);
};

#endif
