/*
 * Passes one reference back and forth between the command and a mainline key, with holding telling
 * which side owns it. Redo gives the held reference to the key, undo takes it out and holds it
 * again, and the destructor deletes it only while it is held. The pointer is read through an
 * address each time, because the object may die between steps.
 */
#include "document/commands/refs/appendrefcommand.h"

#include "document/kelxdata.h"
#include "model/boneref.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/zorderref.h"

AppendRefCommand::AppendRefCommand(MainlineKey& key, const QObject*, ObjectRef* reference, int)
    : document(key.model()), keyAddress(key.address())
{
    if (!reference)
        return;
    ref = Address(nullptr, QVector<int>(), reference);
    holding = true;
    // Kind and identity are stored apart from the object, since undo may need them after the
    // object itself is gone.
    zRef = reference->kelvaneItemType() == KelvaneModelItem::ZRefItem;
    objectId = reference->objectId();
    segmentIndex = reference->segmentIndex();
}

AppendRefCommand::~AppendRefCommand()
{
    ObjectRef* reference = trackedRef();
    // A reference that has a parent is left alone even while holding is set.
    if (holding && reference && !reference->parent())
        delete reference;
}

ObjectRef* AppendRefCommand::trackedRef() const
{
    KelvaneModelItem* node = ref.isEmpty() ? nullptr : ref->cachedNode();
    return node ? node->toObjectRef() : nullptr;
}

void AppendRefCommand::refreshScene()
{
    if (document)
        emit document->sceneChanged(true, false, false, false);
}

void AppendRefCommand::redo()
{
    MainlineKey* key = keyAddress->mainlineKey();
    ObjectRef* reference = trackedRef();
    if (!key || !holding || !reference || reference->parent())
        return;
    if (BoneRef* bone = reference->toBoneRef()) {
        key->appendBoneRef(bone, -1);
        // Children that have found another parent meanwhile are no longer ours.
        for (int i = 0; i < bone->boneChildCount();) {
            // The index moves on only when an entry stays, since a removal brings the next entry
            // to the same place. An entry whose child is not found is kept.
            ObjectRef* child = bone->boneChild(i);
            if (child && child->parentBoneRef() != bone) {
                const ObjectRef::ChildId entry = bone->boneChildren().at(i);
                bone->removeBoneChild(entry.first, entry.second);
            } else {
                ++i;
            }
        }
    } else if (ZRef* z = reference->toZRef()) {
        key->appendZRef(z, -1);
    }
    holding = false;
    refreshScene();
}

void AppendRefCommand::undo()
{
    MainlineKey* key = keyAddress->mainlineKey();
    if (!key || holding)
        return;
    // The reference added, or the one of the same identity that took its place.
    ObjectRef* reference = trackedRef();
    if (!reference || reference->parent() != key) {
        reference = nullptr;
        const int count = zRef ? key->zRefCount() : key->boneRefCount();
        for (int i = count - 1; i >= 0 && !reference; --i) {
            ObjectRef* candidate = zRef ? static_cast<ObjectRef*>(key->zRef(i)) : key->boneRef(i);
            if (candidate && candidate->objectId() == objectId && candidate->segmentIndex() == segmentIndex)
                reference = candidate;
        }
    }
    if (!reference)
        return;
    if (zRef)
        key->removeZRef(reference->toZRef());
    else
        key->removeBoneRef(reference->toBoneRef());
    // Track the object really removed, which may be a replacement, so that the next redo and the
    // destructor act on that one.
    ref = Address(nullptr, QVector<int>(), reference);
    holding = true;
    refreshScene();
}
