#include "model/objectref.h"

#include "model/mainlinekey.h"

ObjectRef::~ObjectRef() = default;

void ObjectRef::leaveParent()
{
    if (parent())
        parent()->removeChildItem(this);
}

Address ObjectRef::address()
{
    MainlineKey* key = parentMainlineKey();
    Address keyAddress = key ? key->address() : Address();
    if (keyAddress.path().isEmpty())
        return Address(model(), QVector<int>(), this);
    QVector<int> path = keyAddress.path();
    path << listIndex() << row();
    return Address(model(), path, this);
}

MainlineKey* ObjectRef::parentMainlineKey() const
{
    return parent() ? parent()->toMainlineKey() : nullptr;
}
