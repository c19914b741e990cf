#ifndef ZORDERREF_H
#define ZORDERREF_H

#include "model/objectref.h"

// A reference in a mainline key's z-ordered list.
class ZRef : public ObjectRef
{
public:
    ZRef() = default;
    ~ZRef() override { leaveParent(); }
    int kelvaneItemType() const override { return ZRefItem; }

protected:
    int listIndex() const override { return 1; }
};

#endif
