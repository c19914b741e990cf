#ifndef CHANGEPARENTINGCOMMAND_H
#define CHANGEPARENTINGCOMMAND_H

#include <QPointer>
#include <QUndoCommand>

#include "model/address.h"
#include "model/displayinfo.h"

class QObject;
class KelxData;
class MainlineKey;
class ObjectRef;

// Hangs a reference of a mainline key under another bone, or makes it a
// root. With keepPlace its key at the mainline key's time is rewritten so the
// object keeps its place on the canvas. Making a bone the parent of one of
// its own descendants first makes that descendant a root; undo reverses both.
class ChangeParentingCommand : public QUndoCommand
{
public:
    ChangeParentingCommand(MainlineKey& key, const QObject*, ObjectRef* ref, DisplayInfo oldParentTransform,
                           bool keepPlace);
    ChangeParentingCommand(MainlineKey& key, const QObject*, ObjectRef* ref, ObjectRef* newParent,
                           DisplayInfo oldParentTransform, DisplayInfo newParentTransform, bool keepPlace);

    void undo() override;
    void redo() override;

private:
    ObjectRef* findRef(MainlineKey* key) const;
    void refreshScene();
    void zeroMeshAngle(ObjectRef* ref);
    static void recordKeyInfo(ObjectRef* ref, bool& recorded, DisplayInfo& info);
    static void restoreKeyInfo(ObjectRef* ref, bool recorded, const DisplayInfo& info);

    QPointer<KelxData> document;
    AddressWrapper keyAddress;
    int refObjectId = -1;
    int refSegmentIndex = -1;
    int oldParentId = -1;
    int newParentId = -1;
    DisplayInfo oldParentTransform;
    DisplayInfo newParentTransform;
    bool keepPlace;

    // The descendant that the last redo made a root, with its former parent
    // and that parent's canvas transform at the time.
    int rerootedId = -1;
    int rerootedParentId = -1;
    DisplayInfo rerootedParentTransform;

    // The keys' own transforms before the last redo: undo puts them back as
    // they were instead of converting through canvas space again.
    bool refInfoRecorded = false;
    DisplayInfo refKeyInfo;
    bool rerootedInfoRecorded = false;
    DisplayInfo rerootedKeyInfo;
};

#endif
