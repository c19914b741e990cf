#ifndef APPENDREFCOMMAND_H
#define APPENDREFCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/address.h"

class QObject;
class KelxData;
class MainlineKey;
class ObjectRef;

// Adds a reference that the caller made to a mainline key: a bone reference
// to its bone list, a z reference on top of its drawing order. The command
// owns the reference while it is not in the key.
class AppendRefCommand : public QUndoCommand
{
public:
    AppendRefCommand(MainlineKey& key, const QObject*, ObjectRef* ref, int);
    ~AppendRefCommand() override;

    void undo() override;
    void redo() override;

private:
    ObjectRef* trackedRef() const;
    void refreshScene();

    QPointer<KelxData> document;
    AddressWrapper keyAddress;
    // The reference added, registered with it so it reads null once it dies.
    AddressWrapper ref;
    bool holding = false;
    bool zRef = false;
    int objectId = -1;
    int segmentIndex = -1;
};

#endif
