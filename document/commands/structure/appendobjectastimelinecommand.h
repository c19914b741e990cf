#ifndef APPENDOBJECTASTIMELINECOMMAND_H
#define APPENDOBJECTASTIMELINECOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/address.h"

class Animation;
class QObject;
class KelxData;
class Object;

// Gives an object definition a timeline in an animation unless it has one;
// undo removes only a timeline that the redo added.
class AppendObjectAsTimelineCommand : public QUndoCommand
{
public:
    AppendObjectAsTimelineCommand(Animation* animation, Object* object, const QObject*);

    void undo() override;
    void redo() override;

private:
    QPointer<KelxData> document;
    int animationRow = -2;
    int entityRow = -2;
    int objectId = -1;
    AddressWrapper objectAddress;
    AddressWrapper animationAddress;
    bool added = false;
};

#endif
