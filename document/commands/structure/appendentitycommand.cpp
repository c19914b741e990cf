/*
 * The entity is copied once, and each redo builds a new one from that copy with its ids kept,
 * which lets undo find it by id.
 */
#include "document/commands/structure/appendentitycommand.h"

#include "document/kelxdata.h"

AppendEntityCommand::AppendEntityCommand(KelxData* document, Entity& entity, const QString& text, int index,
                                         bool keepId)
    : document(document), copy(false), index(index), keepId(keepId)
{
    copy.setTo(entity, keepId);
    setText(text);
}

void AppendEntityCommand::redo()
{
    added = false;
    if (!document)
        return;
    Entity* entity = new Entity(copy, true);
    // An index equal to the entity count still passes; a negative or larger one becomes -1.
    const int at = index >= 0 && index <= document->entityCount() ? index : -1;
    document->appendEntity(entity, at);
    added = true;
    document->emitEntityAnimationStructureChanged();
}

void AppendEntityCommand::undo()
{
    if (!document || !added)
        return;
    if (Entity* entity = document->entityFromId(copy.id()))
        document->deleteEntity(document->indexOfEntity(entity));
    added = false;
    document->emitEntityAnimationStructureChanged();
}
