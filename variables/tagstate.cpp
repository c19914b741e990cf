/*
 * Resolves the state's uids against the open project's tag list, giving an empty list or -1
 * without one.
 */
#include "variables/tagstate.h"

#include "model/kelvanesettings.h"
#include "variables/tagmanager.h"

TagManager* TagState::tagManager()
{
    return KelvaneSettings::tagManager();
}

QVector<Tag> TagState::tagList(TagRequestType type) const
{
    TagManager* manager = tagManager();
    // The result follows the manager's order, not that of the uids.
    return manager ? manager->getTags(this, type) : QVector<Tag>();
}

int TagState::tagIndexInManager(int index) const
{
    TagManager* manager = tagManager();
    if (!manager || index < 0 || index >= tagIds.size())
        return -1;
    return manager->tagIndexFromId(tagIds.at(index));
}
