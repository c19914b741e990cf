#ifndef DYNAMICKEYSAVE_H
#define DYNAMICKEYSAVE_H

class TimelineKey;
class FileInfo;
class DisplayInfo;
class TweenInfo;
class EntityInfo;
class SkinInfo;
struct ValKey_DEPRECATED;

// A key's number in the file being written and an optional snapshot key that
// the writers add as an extra key. Owns the snapshot; never copied.
class DynamicKeySave
{
public:
    DynamicKeySave() = default;
    ~DynamicKeySave();
    DynamicKeySave(const DynamicKeySave&) = delete;
    DynamicKeySave& operator=(const DynamicKeySave&) = delete;

    int index() const { return keyIndex; }
    TimelineKey* snapshot() const { return snapshotKey; }

    // Sets the index and drops the snapshot.
    void init(int index);
    // Takes ownership; a snapshot it replaces is deleted.
    void setSave(TimelineKey* key);
    void setSave(const FileInfo& file, const DisplayInfo& info, const TweenInfo& curve, int time,
                 const EntityInfo& entityInfo, const ValKey_DEPRECATED& legacy, const SkinInfo& skin);

private:
    int keyIndex = -1;
    TimelineKey* snapshotKey = nullptr;
};

#endif
