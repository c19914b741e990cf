#ifndef RENAMEENTITYCOMMAND_H
#define RENAMEENTITYCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

class Entity;
class KelxData;

// Renames the entity at a row of the document.
class RenameEntityCommand : public QUndoCommand
{
public:
    RenameEntityCommand(Entity* entity, const QString& newName);

    void undo() override;
    void redo() override;

private:
    void rename(const QString& name);

    QPointer<KelxData> document;
    int row = -2;
    QString oldName;
    QString newName;
};

#endif
