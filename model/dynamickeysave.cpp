/*
 * Keeps an index and at most one owned snapshot key, which is deleted when it is replaced, reset
 * or outlived.
 */
#include "model/dynamickeysave.h"

#include "model/timelinekey.h"

DynamicKeySave::~DynamicKeySave()
{
    init(-1);
}

void DynamicKeySave::init(int index)
{
    keyIndex = index;
    delete snapshotKey;
    snapshotKey = nullptr;
}

void DynamicKeySave::setSave(TimelineKey* key)
{
    // Without this check, setting the held key again would delete it and keep a dangling pointer.
    if (key == snapshotKey)
        return;
    delete snapshotKey;
    snapshotKey = key;
}

void DynamicKeySave::setSave(const FileInfo& file, const DisplayInfo& info, const TweenInfo& curve, int time,
                             const EntityInfo& entityInfo, const ValKey_DEPRECATED& legacy, const SkinInfo& skin)
{
    setSave(new TimelineKey(file, info, curve, time, entityInfo, legacy, skin));
}
