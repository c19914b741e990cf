/*
 * Numbers new tags from one counter shared by all tags.
 */
#include "variables/tag.h"

int Tag::currentUniqueId = 0;

// A uid passed in does not advance the counter.
Tag::Tag(const QString& name, int uid) : tagUid(uid < 0 ? currentUniqueId++ : uid), tagName(name) {}

void Tag::rename(const QString& newName, TagManager* manager)
{
    if (manager)
        tagName = newName;
}
