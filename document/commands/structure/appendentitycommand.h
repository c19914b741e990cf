#ifndef APPENDENTITYCOMMAND_H
#define APPENDENTITYCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/entity.h"

class KelxData;

// Adds a copy of an entity to the document at an index (the end when the
// index is out of range). The copy's ids are decided at construction, so
// every redo gives the same ones.
class AppendEntityCommand : public QUndoCommand
{
public:
    AppendEntityCommand(KelxData* document, Entity& entity, const QString& text, int index, bool keepId);

    void undo() override;
    void redo() override;

private:
    QPointer<KelxData> document;
    Entity copy;
    int index;
    bool keepId;
    bool added = false;
};

#endif
