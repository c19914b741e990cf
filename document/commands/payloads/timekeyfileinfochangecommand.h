#ifndef TIMEKEYFILEINFOCHANGECOMMAND_H
#define TIMEKEYFILEINFOCHANGECOMMAND_H

#include "document/commands/setvaluecommand.h"
#include "model/fileinfo.h"

// Sets the image of one timeline key. A key whose pivot follows its image's
// default pivot follows the new image's default pivot.
class TimeKeyFileInfoChangeCommand : public SetValueCommand<TimelineKey, FileInfo>
{
public:
    TimeKeyFileInfoChangeCommand(TimelineKey& key, const FileInfo& newFile);

    void findAndRefresh();

private:
    void apply(TimelineKey& key, const FileInfo& file) override;
};

#endif
