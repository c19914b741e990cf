/*
 * Specialises the object reference for bones: it reports its own item type, clones as a bone and
 * calls leaveParent when it is destroyed.
 */
#ifndef BONEREF_H
#define BONEREF_H

#include "model/objectref.h"

// A reference in a mainline key's bone list.
class BoneRef : public ObjectRef
{
public:
    BoneRef() = default;
    explicit BoneRef(Timeline* timeline) : ObjectRef(timeline, -1) {}
    BoneRef(const BoneRef& other) : ObjectRef(other) {}
    ~BoneRef() override { leaveParent(); }

    int kelvaneItemType() const override { return BoneRefItem; }
    ObjectRef* clone() const override { return new BoneRef(*this); }
};

#endif
