#ifndef BONEREF_H
#define BONEREF_H

#include "model/objectref.h"

// A reference in a mainline key's bone list.
class BoneRef : public ObjectRef
{
public:
    BoneRef() = default;
    ~BoneRef() override { leaveParent(); }
    int kelvaneItemType() const override { return BoneRefItem; }

protected:
    int listIndex() const override { return 0; }
};

#endif
