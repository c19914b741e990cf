#ifndef ASSIGNCHILDKEYTOMAINLINEKEYCOMMAND_H
#define ASSIGNCHILDKEYTOMAINLINEKEYCOMMAND_H

#include <QUndoCommand>

#include "model/address.h"

class MainlineKey;
class TimelineKey;

// Links a timeline key, now linked to one mainline key, to another one
// (taking its time); undo links it back. A key linked to none is left alone.
class AssignChildKeyToMainlineKeyCommand : public QUndoCommand
{
public:
    AssignChildKeyToMainlineKeyCommand(TimelineKey* key, MainlineKey* mainlineKey);

    void undo() override;
    void redo() override;

private:
    void relink(int fromId, int toId);

    AddressWrapper keyAddress;
    int newMainKeyId = -1;
    int oldMainKeyId = -1;
};

#endif
