#include "model/object.h"

#include "model/entity.h"

Address Object::address()
{
    Entity* owner = parentEntity();
    if (!owner)
        return Address(model(), QVector<int>(), this);
    return Address(model(), QVector<int>{owner->id(), objectId}, this);
}

Entity* Object::parentEntity() const
{
    return parent() ? parent()->toEntity() : nullptr;
}
