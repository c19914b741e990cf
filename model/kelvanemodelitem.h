#ifndef KELVANEMODELITEM_H
#define KELVANEMODELITEM_H

#include <QVector>

class Address;
class KelxData;
class Entity;
class Animation;
class MainlineKey;
class Timeline;
class TimelineKey;
class Folder;
class File;
class Object;
class ObjectRef;
class BoneRef;
class ZRef;

// Base of every node of the project tree (and of the canvas items that are
// addressed like nodes). Keeps the parent, the owning document and the
// addresses whose cached pointer is this item, so that they can be cleared
// when the item dies. Children are owned by the concrete classes.
class KelvaneModelItem
{
public:
    enum ItemType {
        KelxDataItem = 2,
        EntityItem = 3,
        AnimationItem = 4,
        MainlineKeyItem = 5,
        TimelineItem = 6,
        TimelineKeyItem = 7,
        FolderItem = 8,
        FileItem = 9,
        ObjectItem = 10,
        EntityInstanceItem = 11,
        OnionSkinEntityInstanceItem = 12,
        SubEntityInstanceItem = 13,
        EntityInstanceCollectionItem = 14,
        ObjectGraphicsProxyItem = 15,
        BoneRefItem = 16,
        ZRefItem = 17
    };

    KelvaneModelItem();
    KelvaneModelItem(const KelvaneModelItem&) = delete;
    KelvaneModelItem& operator=(const KelvaneModelItem&) = delete;

    virtual int kelvaneItemType() const = 0;
    virtual ~KelvaneModelItem();
    virtual void clearAllLinksAndChildren() = 0;
    virtual void removeChildItem(KelvaneModelItem* child) = 0;
    virtual int indexOfChild(const KelvaneModelItem* child) const = 0;
    virtual void removeLink(KelvaneModelItem* item) = 0;
    virtual void addLink(KelvaneModelItem* item) = 0;

    KelvaneModelItem* parent() const { return parentItem; }
    int row() const;
    KelxData* model();
    void setNewParentItem(KelvaneModelItem* newParent);

    void appendAddressPointingHere(Address* address);
    void removeAddressPointingHere(Address* address);
    int addressesPointingHereCount() const { return addressesPointingHere.size(); }

    KelvaneModelItem* toKelvaneModelItem() { return this; }
    KelxData* toModel() const;
    Entity* toEntity() const;
    Animation* toAnimation() const;
    MainlineKey* toMainlineKey() const;
    Timeline* toTimeline() const;
    TimelineKey* toTimelineKey() const;
    Folder* toFolder() const;
    File* toFile() const;
    Object* toObject() const;
    ObjectRef* toObjectRef() const;
    BoneRef* toBoneRef() const;
    ZRef* toZRef() const;

protected:
    // For classes whose document is known at construction (the document itself).
    void setCachedModel(KelxData* document) { cachedModel = document; }

private:
    QVector<Address*> addressesPointingHere;
    KelvaneModelItem* parentItem = nullptr;
    KelxData* cachedModel = nullptr;
};

#endif
