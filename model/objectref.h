#ifndef OBJECTREF_H
#define OBJECTREF_H

#include "model/address.h"
#include "model/kelvanemodelitem.h"

class MainlineKey;

// A reference inside a mainline key to one object's timeline.
class ObjectRef : public KelvaneModelItem
{
public:
    ~ObjectRef() override;

    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    MainlineKey* parentMainlineKey() const;
    int objectId() const { return objectIdentifier; }
    void setObjectId(int id) { objectIdentifier = id; }

protected:
    ObjectRef() = default;
    // Called by the concrete destructors, while the item's type is still known.
    void leaveParent();
    // The list of the mainline key that holds this kind of reference.
    virtual int listIndex() const = 0;

private:
    int objectIdentifier = -1;
};

#endif
