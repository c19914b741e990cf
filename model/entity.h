#ifndef ENTITY_H
#define ENTITY_H

#include <QString>
#include <QVector>

#include "model/address.h"
#include "model/kelvanemodelitem.h"
#include "variables/valinfocollection.h"

class Animation;
class Object;

// One character of the project: its object definitions and animations.
class Entity : public KelvaneModelItem
{
public:
    static int currentEntityId;
    static int currentObjectId;

    explicit Entity(bool withAnimation = false);
    Entity(const Entity& other, bool keepId);
    ~Entity() override;

    int kelvaneItemType() const override { return EntityItem; }
    void clearAllLinksAndChildren() override;
    void removeChildItem(KelvaneModelItem* child) override;
    int indexOfChild(const KelvaneModelItem* child) const override;
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    int id() const { return entityId; }
    QString name() const { return entityName; }
    void setName(const QString& name) { entityName = name; }

    int objectCount() const { return objects.size(); }
    Object* object(int index) const;
    Object* objectFromId(int id) const;
    int appendObject(Object* object, int index, bool newId);

    int animationCount() const { return animations.size(); }
    Animation* animation(int index) const;
    Animation* animationFromId(int id) const;
    void appendAnimation(Animation* animation, int index);

    ValInfoCollection* variableDefinitions() { return &varDefs; }

private:
    int entityId;
    QString entityName;
    QVector<Animation*> animations;
    ValInfoCollection varDefs;
    QVector<Object*> objects;
};

#endif
