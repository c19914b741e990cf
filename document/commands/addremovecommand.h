#ifndef ADDREMOVECOMMAND_H
#define ADDREMOVECOMMAND_H

#include <QUndoCommand>

// One of a mirror pair of commands: the one that adds inserts on redo and
// takes out on undo, the one that deletes does the opposite. A base between
// them holds what both keep and does the inserting and the taking out.
class AddRemoveCommand : public QUndoCommand
{
public:
    enum Direction { InsertOnRedo, TakeOutOnRedo };

    void redo() override
    {
        if (direction == InsertOnRedo)
            insert();
        else
            takeOut();
    }

    void undo() override
    {
        if (direction == InsertOnRedo)
            takeOut();
        else
            insert();
    }

protected:
    explicit AddRemoveCommand(Direction direction) : direction(direction) {}

    virtual void insert() = 0;
    virtual void takeOut() = 0;

private:
    Direction direction;
};

#endif
