#ifndef TAGMANAGER_H
#define TAGMANAGER_H

#include <QString>
#include <QVector>

#include "variables/tag.h"
#include "variables/tagstate.h"

class KelxData;
class TagChangeCommand;

// The project's list of tags, in the order they were added. Tag keys hold
// uids only, so renaming or removing a tag touches no key.
class TagManager
{
public:
    TagManager() = default;

    int tagCount() const { return tags.size(); }
    Tag tag(int index) const { return index >= 0 && index < tags.size() ? tags.at(index) : Tag(); }
    Tag tagFromName(const QString& name) const;
    Tag tagFromId(int uid) const;
    int tagIndexFromId(int uid) const;
    // In list order; a null state selects every tag.
    QVector<Tag> getTags(const TagState* state, TagState::TagRequestType type) const;
    QVector<int> tagsNotInList(const QVector<int>& ids) const;

    // Each edit changes the list and, given a document, records one undo step.
    void addTag(const QString& name, KelxData* document);
    void renameTag(int uid, const QString& newName, KelxData* document);
    void removeTag(int uid, KelxData* document);

    void clearAllTags() { tags.clear(); }
    // Only the tag-list command's undo and redo replace the whole list.
    void overwriteTags(TagChangeCommand* command, const TagManager& other);

private:
    void record(const TagManager& before, KelxData* document);

    QVector<Tag> tags;
};

#endif
