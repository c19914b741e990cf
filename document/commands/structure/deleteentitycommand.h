#ifndef DELETEENTITYCOMMAND_H
#define DELETEENTITYCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/address.h"

class Entity;
class KelxData;

// Takes an entity out of the document by its row and holds it until undo
// puts it back at that row.
class DeleteEntityCommand : public QUndoCommand
{
public:
    explicit DeleteEntityCommand(Entity* entity);
    ~DeleteEntityCommand() override;

    void undo() override;
    void redo() override;

private:
    Entity* heldEntity() const;
    void refresh();

    QPointer<KelxData> document;
    int row = -2;
    // Registered with the held entity, so it reads null should the entity die elsewhere.
    AddressWrapper held;
};

#endif
