#ifndef OBJECT_H
#define OBJECT_H

#include <QString>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "variables/valinfocollection.h"

class Entity;

// An object definition of an entity.
class Object : public KelvaneModelItem
{
public:
    Object() = default;

    int kelvaneItemType() const override { return ObjectItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    Entity* parentEntity() const;
    int id() const { return objectId; }
    void setId(int id) { objectId = id; }
    QString name() const { return objectName; }
    void setName(const QString& name) { objectName = name; }
    ValInfoCollection* variableDefinitions() { return &varDefs; }

private:
    QString objectName;
    int objectId = -1;
    ValInfoCollection varDefs;
};

#endif
