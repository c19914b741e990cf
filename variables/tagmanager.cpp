#include "variables/tagmanager.h"

#include "variables/tagchangecommand.h"
#include "variables/variableundo.h"

Tag TagManager::tagFromName(const QString& name) const
{
    for (const Tag& candidate : tags) {
        if (candidate.name() == name)
            return candidate;
    }
    return Tag();
}

Tag TagManager::tagFromId(int uid) const
{
    const int index = tagIndexFromId(uid);
    return index >= 0 ? tags.at(index) : Tag();
}

int TagManager::tagIndexFromId(int uid) const
{
    for (int i = 0; i < tags.size(); ++i) {
        if (tags.at(i).uid() == uid)
            return i;
    }
    return -1;
}

QVector<Tag> TagManager::getTags(const TagState* state, TagState::TagRequestType type) const
{
    QVector<Tag> found;
    for (const Tag& candidate : tags) {
        bool take = false;
        if (!state || type == TagState::ALL_TAGS)
            take = true;
        else if (type == TagState::TAGS_IN_STATE)
            take = state->containsId(candidate.uid());
        else if (type == TagState::TAGS_NOT_IN_STATE)
            take = !state->containsId(candidate.uid());
        if (take)
            found.append(candidate);
    }
    return found;
}

QVector<int> TagManager::tagsNotInList(const QVector<int>& ids) const
{
    QVector<int> missing;
    for (const Tag& candidate : tags) {
        if (!ids.contains(candidate.uid()))
            missing.append(candidate.uid());
    }
    return missing;
}

void TagManager::addTag(const QString& name, KelxData* document)
{
    if (tagFromName(name).isValid())
        return;
    const TagManager before = *this;
    tags.append(Tag(name, -1));
    record(before, document);
}

void TagManager::renameTag(int uid, const QString& newName, KelxData* document)
{
    const int index = tagIndexFromId(uid);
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

void TagManager::overwriteTags(TagChangeCommand* command, const TagManager& other)
{
    if (command)
        tags = other.tags;
}

void TagManager::record(const TagManager& before, KelxData* document)
{
    if (document)
        pushVariableUndo(document, new TagChangeCommand(document, before, *this));
}
