#ifndef TAG_H
#define TAG_H

#include <QString>

class TagManager;

// One tag of the project's list. Uids live for the run and are never saved.
class Tag
{
public:
    static constexpr int INVALID_UID = -32000;
    static int currentUniqueId;

    Tag() = default;
    // A negative uid asks for a new one.
    Tag(const QString& name, int uid);

    bool isValid() const { return tagUid != INVALID_UID; }
    int uid() const { return tagUid; }
    QString name() const { return tagName; }
    void rename(const QString& newName, TagManager* manager);

private:
    int tagUid = INVALID_UID;
    QString tagName;
};

#endif
