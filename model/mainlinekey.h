#ifndef MAINLINEKEY_H
#define MAINLINEKEY_H

#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"

class Animation;
class BoneRef;
class ObjectRef;
class ZRef;

// A key of an animation's mainline: the bone hierarchy and drawing order from its time on.
class MainlineKey : public KelvaneModelItem
{
public:
    MainlineKey();
    ~MainlineKey() override;

    int kelvaneItemType() const override { return MainlineKeyItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    Animation* parentAnimation() const;
    int id() const { return keyId; }

    int boneRefCount() const { return boneRefs.size(); }
    int zRefCount() const { return zRefs.size(); }
    void appendBoneRef(BoneRef* ref, int index);
    void appendZRef(ZRef* ref, int index);
    ObjectRef* refFromTypeAndIndex(int list, int index) const;

private:
    int keyId;
    QVector<BoneRef*> boneRefs;
    QVector<ZRef*> zRefs;
};

#endif
