// TagManager: the members that build and push undo commands.
#include "variables/tagmanager.h"

#include "document/commands/variables/tagchangecommand.h"
#include "variables/variableundo.h"

void TagManager::addTag(const QString& name, KelxData* document)
{
    // A name already taken ends the call before anything is recorded, so a refused edit leaves no
    // undo step.
    if (tagFromName(name).isValid())
        return;
    // Copied before the edit, because record pairs it with the list as it stands afterwards.
    const TagManager before = *this;
    tags.append(Tag(name, -1));
    record(before, document);
}

void TagManager::renameTag(int uid, const QString& newName, KelxData* document)
{
    const int index = tagIndexFromId(uid);
    // Giving a tag the name it already has stops here too, as the lookup finds that very tag.
    if (index < 0 || tagFromName(newName).isValid())
        return;
    const TagManager before = *this;
    tags[index].rename(newName, this);
    record(before, document);
}

void TagManager::removeTag(int uid, KelxData* document)
{
    const int index = tagIndexFromId(uid);
    if (index < 0)
        return;
    const TagManager before = *this;
    tags.remove(index);
    record(before, document);
}

void TagManager::record(const TagManager& before, KelxData* document)
{
    // Without a document the edit stands but cannot be undone.
    if (document)
        pushVariableUndo(document, new TagChangeCommand(document, before, *this));
}
