#ifndef APPENDOBJECTCOMMAND_H
#define APPENDOBJECTCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/object.h"

class Entity;
class KelxData;

// Adds a copy of an object definition at the end of an entity. Its id is
// decided once, at construction, so every redo gives the same one.
class AppendObjectCommand : public QUndoCommand
{
public:
    AppendObjectCommand(Object* object, Entity* entity, bool keepId);

    void undo() override;
    void redo() override;

private:
    Entity* entity() const;

    QPointer<KelxData> document;
    int entityRow = -2;
    Object copy;
    // Whether the last redo added the definition (a taken name refuses it).
    bool added = false;
};

#endif
