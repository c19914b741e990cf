#ifndef ZORDERREF_H
#define ZORDERREF_H

#include "model/objectref.h"

// A reference in a mainline key's z-ordered list; its position is its drawing order.
class ZRef : public ObjectRef
{
public:
    ZRef() = default;
    explicit ZRef(Timeline* timeline, int segmentIndex = -1) : ObjectRef(timeline, segmentIndex) {}
    ZRef(const ZRef& other) : ObjectRef(other) {}
    ~ZRef() override { leaveParent(); }

    int kelvaneItemType() const override { return ZRefItem; }
    ObjectRef* clone() const override { return new ZRef(*this); }
};

#endif
