#ifndef TIMEKEYFILEINFOCHANGECOMMAND_H
#define TIMEKEYFILEINFOCHANGECOMMAND_H

#include <QUndoCommand>

#include "model/address.h"
#include "model/fileinfo.h"

class TimelineKey;

// Sets the image of one timeline key. A key whose pivot follows its image's
// default pivot follows the new image's default pivot.
class TimeKeyFileInfoChangeCommand : public QUndoCommand
{
public:
    TimeKeyFileInfoChangeCommand(TimelineKey& key, const FileInfo& newFile);

    void undo() override;
    void redo() override;
    void findAndRefresh();

private:
    void apply(const FileInfo& file);

    FileInfo oldFile;
    FileInfo newFile;
    AddressWrapper keyAddress;
};

#endif
