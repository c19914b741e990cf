#include "model/mainlinekey.h"

#include "model/animation.h"
#include "model/boneref.h"
#include "model/entity.h"
#include "model/modellists.h"
#include "model/zorderref.h"

MainlineKey::MainlineKey() : keyId(Animation::currentMainKeyId++) {}

MainlineKey::~MainlineKey()
{
    clearAllLinksAndChildren();
    if (parent())
        parent()->removeChildItem(this);
}

void MainlineKey::clearAllLinksAndChildren()
{
    while (!boneRefs.isEmpty())
        delete boneRefs.takeFirst();
    while (!zRefs.isEmpty())
        delete zRefs.takeFirst();
}

void MainlineKey::removeChildItem(KelvaneModelItem* child)
{
    if (!child)
        return;
    bool removed = false;
    if (BoneRef* bone = child->toBoneRef())
        removed = boneRefs.removeOne(bone);
    else if (ZRef* z = child->toZRef())
        removed = zRefs.removeOne(z);
    if (removed)
        child->setNewParentItem(nullptr);
}

int MainlineKey::indexOfChild(const KelvaneModelItem* child) const
{
    if (!child)
        return -1;
    if (BoneRef* bone = child->toBoneRef())
        return boneRefs.indexOf(bone);
    if (ZRef* z = child->toZRef())
        return zRefs.indexOf(z);
    return -1;
}

Address MainlineKey::address()
{
    Animation* animation = parentAnimation();
    Entity* entity = animation ? animation->parentEntity() : nullptr;
    if (!entity)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{entity->id(), animation->id(), keyId}, this);
}

Animation* MainlineKey::parentAnimation() const
{
    return parent() ? parent()->toAnimation() : nullptr;
}

void MainlineKey::appendBoneRef(BoneRef* ref, int index)
{
    insertAt(boneRefs, ref, index);
    ref->setNewParentItem(this);
}

void MainlineKey::appendZRef(ZRef* ref, int index)
{
    insertAt(zRefs, ref, index);
    ref->setNewParentItem(this);
}

ObjectRef* MainlineKey::refFromTypeAndIndex(int list, int index) const
{
    if (list == 0)
        return itemAt(boneRefs, index);
    if (list == 1)
        return itemAt(zRefs, index);
    return nullptr;
}
