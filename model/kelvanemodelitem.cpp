/*
 * Keeps a tree node's ties to its surroundings: up to its parent, to its document, and back to the
 * addresses that point at it. The parent is changed through setNewParentItem(), which has the old
 * parent drop the node first; the document is found through the parents and then remembered. The
 * address registry and the registrySlot inside an address are two halves of one record and must
 * change together. The casts at the end go by kelvaneItemType().
 */
#include "model/kelvanemodelitem.h"

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/address.h"
#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"

KelvaneModelItem::KelvaneModelItem() = default;

KelvaneModelItem::~KelvaneModelItem()
{
    // Each call unregisters the address, which shortens the registry.
    while (!addressesPointingHere.isEmpty()) {
        Address* address = addressesPointingHere.last();
        // On a false result the entry is dropped here, slot included; otherwise the loop would
        // keep meeting the same last address and not end.
        if (!address->directPointingTo(this, true, false)) {
            address->registrySlot = -1;
            addressesPointingHere.removeLast();
        }
    }
}

int KelvaneModelItem::row() const
{
    return parentItem ? parentItem->indexOfChild(this) : -1;
}

KelxData* KelvaneModelItem::model()
{
    if (cachedModel)
        return cachedModel;
    // Climbs until a parent knows its document, and the nodes on the way keep the answer. A null
    // answer is not kept in effect, so a later call searches again.
    if (parentItem) {
        KelxData* found = parentItem->model();
        if (found) {
            cachedModel = found;
            return found;
        }
    }
    cachedModel = KelvaneSettings::mainKelx();
    return cachedModel;
}

void KelvaneModelItem::setNewParentItem(KelvaneModelItem* newParent)
{
    if (newParent && parentItem == newParent) {
        cachedModel = newParent->cachedModel;
        return;
    }
    // The old parent may call back with null while it removes this item. It must take the item out
    // of its list before doing so, or the two calls would repeat without end.
    if (parentItem)
        parentItem->removeChildItem(this);
    parentItem = newParent;
    // Without a parent, a document answers itself and another node gets null, which makes model()
    // look it up anew.
    cachedModel = newParent ? newParent->cachedModel : toModel();
}

// The registry is unordered: each address knows its slot, so registering and
// unregistering cost the same however many addresses point at one node.
static bool isRegisteredAt(const QVector<Address*>& registry, const Address* address, int slot)
{
    return slot >= 0 && slot < registry.size() && registry.at(slot) == address;
}

void KelvaneModelItem::appendAddressPointingHere(Address* address)
{
    if (!address || isRegisteredAt(addressesPointingHere, address, address->registrySlot))
        return;
    address->registrySlot = addressesPointingHere.size();
    // Most nodes are pointed at by one address: its first slot is allocated alone.
    if (addressesPointingHere.capacity() == 0)
        addressesPointingHere.reserve(1);
    addressesPointingHere.append(address);
}

void KelvaneModelItem::removeAddressPointingHere(Address* address)
{
    if (!address || !isRegisteredAt(addressesPointingHere, address, address->registrySlot))
        return;
    const int slot = address->registrySlot;
    Address* moved = addressesPointingHere.last();
    // The last address fills the gap: removing A from A, B, C leaves C, B. If the address is
    // itself the last, it is written onto its own slot, so its slot may be set to -1 only after
    // this.
    addressesPointingHere[slot] = moved;
    moved->registrySlot = slot;
    addressesPointingHere.removeLast();
    address->registrySlot = -1;
    address->directPointingTo(this, true, true);
}

template <typename T>
static T* castIf(const KelvaneModelItem* item, int type)
{
    // The type number alone vouches for the static_cast, so a class must answer the number of its
    // own type.
    return item->kelvaneItemType() == type ? static_cast<T*>(const_cast<KelvaneModelItem*>(item)) : nullptr;
}

KelxData* KelvaneModelItem::toModel() const { return castIf<KelxData>(this, KelxDataItem); }
Entity* KelvaneModelItem::toEntity() const { return castIf<Entity>(this, EntityItem); }
Animation* KelvaneModelItem::toAnimation() const { return castIf<Animation>(this, AnimationItem); }
MainlineKey* KelvaneModelItem::toMainlineKey() const { return castIf<MainlineKey>(this, MainlineKeyItem); }
Timeline* KelvaneModelItem::toTimeline() const { return castIf<Timeline>(this, TimelineItem); }
TimelineKey* KelvaneModelItem::toTimelineKey() const { return castIf<TimelineKey>(this, TimelineKeyItem); }
File* KelvaneModelItem::toFile() const { return castIf<File>(this, FileItem); }
Object* KelvaneModelItem::toObject() const { return castIf<Object>(this, ObjectItem); }
BoneRef* KelvaneModelItem::toBoneRef() const { return castIf<BoneRef>(this, BoneRefItem); }
ZRef* KelvaneModelItem::toZRef() const { return castIf<ZRef>(this, ZRefItem); }

ObjectRef* KelvaneModelItem::toObjectRef() const
{
    // ObjectRef has no item type of its own, so its two kinds are tried in turn.
    if (BoneRef* bone = toBoneRef())
        return bone;
    if (ZRef* z = toZRef())
        return z;
    return nullptr;
}

Folder* KelvaneModelItem::toFolder() const
{
    if (kelvaneItemType() == FolderItem)
        return static_cast<Folder*>(const_cast<KelvaneModelItem*>(this));
    // A file answers with the folder that holds it.
    if (File* file = toFile())
        return file->parentFolder();
    return nullptr;
}

