#ifndef EDITVARCOLLECTIONCOMMAND_H
#define EDITVARCOLLECTIONCOMMAND_H

#include <QString>
#include <QUndoCommand>
#include <QVector>

#include "model/address.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

class Entity;
class Object;

// Undoes a change of an entity's or an object's variable definitions together
// with the value lines that follow them: for every animation of the entity it
// keeps the holder concerned (the animation's, or the object's timeline's) as
// it was and as refit to the new definitions.
class EditVarCollectionCommand : public QUndoCommand
{
public:
    EditVarCollectionCommand(const ValInfoCollection& oldCollection, const ValInfoCollection& newCollection,
                             Entity* entity, const QString& text);
    EditVarCollectionCommand(const ValInfoCollection& oldCollection, const ValInfoCollection& newCollection,
                             Object* object, const QString& text);
    ~EditVarCollectionCommand() override = default;

    void undo() override;
    void redo() override;

    int holderCount() const { return holders.size(); }
    ValInfoCollection* getCollection();
    // The live holder of a recorded entry; null when its owner is gone.
    ValueLineHolder* originalLineHolder(int index);

private:
    struct HolderRecord
    {
        AddressWrapper owner;
        ValueLineHolder before;
        ValueLineHolder after;
    };

    void setupUndo(const ValInfoCollection& oldCollection, const ValInfoCollection& newCollection,
                   const Address& address, const QString& text, bool isObject);
    Entity* ownerEntity();
    void apply(const ValInfoCollection& collection, bool useNewHolders);

    ValInfoCollection oldCollection;
    ValInfoCollection newCollection;
    AddressWrapper target;
    bool isObject = false;
    QVector<HolderRecord> holders;
};

#endif
