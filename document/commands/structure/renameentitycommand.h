#ifndef RENAMEENTITYCOMMAND_H
#define RENAMEENTITYCOMMAND_H

#include <QPointer>

#include "document/commands/setvaluecommand.h"

// Renames the entity at a row of the document.
class RenameEntityCommand : public SetValueCommand<Entity, QString>
{
public:
    RenameEntityCommand(Entity* entity, const QString& newName);

private:
    // By row: a copy made again by a redo has new ids.
    Entity* target() override;
    void apply(Entity& entity, const QString& name) override;

    QPointer<KelxData> document;
    int row = -2;
};

#endif
