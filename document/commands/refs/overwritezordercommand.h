#ifndef OVERWRITEZORDERCOMMAND_H
#define OVERWRITEZORDERCOMMAND_H

#include <QUndoCommand>
#include <QVector>
#include <memory>
#include <vector>

#include "model/address.h"
#include "model/mainlinekey.h"

// Gives every other mainline key of an animation the drawing order of one
// key: the references both share come first, in the source's order; the
// others follow in their own order. Undo restores each key entirely.
class OverwriteZOrderCommand : public QUndoCommand
{
public:
    explicit OverwriteZOrderCommand(MainlineKey* source);
    OverwriteZOrderCommand(const MainlineKey& source, const QVector<MainlineKey*>& keys);

    void undo() override;
    void redo() override;

private:
    void keep(MainlineKey* key);

    MainlineKey sourceCopy;
    std::vector<AddressWrapper> keyAddresses;
    std::vector<std::unique_ptr<MainlineKey>> keyCopies;
};

#endif
