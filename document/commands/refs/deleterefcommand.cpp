/*
 * Redo deletes the reference that the stored address leads to, and undo puts in a clone of the
 * copy made at construction. Each undo makes a new clone, because the key takes over the one it
 * accepts and the next redo deletes it. Undo also repairs the bone links on both sides, to the
 * parent and to the children.
 */
#include "document/commands/refs/deleterefcommand.h"

#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"

DeleteRefCommand::DeleteRefCommand(ObjectRef* ref)
{
    if (!ref)
        return;
    bone = ref->kelvaneItemType() == KelvaneModelItem::BoneRefItem;
    // Only the copy matching the kind is filled, and the bone flag later tells deletedRef which
    // one to return.
    if (bone)
        boneCopy.setTo(*ref);
    else
        zCopy.setTo(*ref);
    refAddress = ref->address();
}

const ObjectRef& DeleteRefCommand::deletedRef() const
{
    if (bone)
        return boneCopy;
    return zCopy;
}

void DeleteRefCommand::redo()
{
    MainlineKey* key = refAddress.isEmpty() ? nullptr : refAddress->mainlineKey();
    if (!key)
        return;
    ObjectRef* ref = refAddress->ref();
    if (ref && ref->parentMainlineKey() == key)
        key->deleteRef(ref, true, false);
    refreshScene();
}

void DeleteRefCommand::undo()
{
    MainlineKey* key = refAddress.isEmpty() ? nullptr : refAddress->mainlineKey();
    if (!key)
        return;
    ObjectRef* restored = deletedRef().clone();
    // A clone that the key does not accept still belongs to this command and has to be deleted
    // here.
    if (!key->appendRef(restored, refAddress->refIndex(), refAddress->refType())) {
        delete restored;
        refreshScene();
        return;
    }
    // The redo took the reference out of its parent's child list and re-rooted its children.
    if (ObjectRef* parentBone = restored->parentBoneRef()) {
        // The check avoids a second entry when the parent already lists this child.
        if (!parentBone->boneChildren().contains(ObjectRef::ChildId(restored->objectId(), restored->segmentIndex())))
            parentBone->appendBoneChild(restored->objectId(), restored->segmentIndex());
    }
    for (int i = 0; i < restored->boneChildCount();) {
        ObjectRef* child = restored->boneChild(i);
        // The copied child list can name children that are gone or hang elsewhere by now; both
        // kinds of entry are dropped.
        if (!child || child->parentBoneRef() != restored) {
            const ObjectRef::ChildId id = restored->boneChildren().at(i);
            restored->removeBoneChild(id.first, id.second);
        } else {
            ++i;
        }
    }
    refreshScene();
}

void DeleteRefCommand::refreshScene()
{
    // Setting the animation again rebuilds the items from the references now in the keys.
    KelxData* document = refAddress.isEmpty() ? nullptr : refAddress->document();
    if (!document)
        return;
    emit document->instanceStructureChanged();
    emit document->sceneChanged(true, false, false, false);
}
