#ifndef CLONEENTITYCOMMAND_H
#define CLONEENTITYCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class Entity;
class KelxData;

// Places a deep copy of an entity right after it under a numbered name.
class CloneEntityCommand : public QUndoCommand
{
public:
    explicit CloneEntityCommand(Entity* entity);

    void undo() override;
    void redo() override;

private:
    QPointer<KelxData> document;
    int row = -2;
    // The copy's id from its first making: later commands find it by it.
    int cloneId = -1;
};

#endif
