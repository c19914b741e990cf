#ifndef TAGSTATE_H
#define TAGSTATE_H

#include <QVector>

#include "variables/tag.h"

class TagManager;

// The tag uids switched on from a tag key on, in the order they were given.
class TagState
{
public:
    enum TagRequestType {
        ALL_TAGS = 0,
        TAGS_IN_STATE = 1,
        TAGS_NOT_IN_STATE = 2,
        ACTIVE_TAGS = TAGS_IN_STATE,
        AVAILABLE_TAGS = TAGS_NOT_IN_STATE
    };

    TagState() = default;
    explicit TagState(const QVector<int>& uids) : tagIds(uids) {}

    const QVector<int>& ids() const { return tagIds; }
    int count() const { return tagIds.size(); }
    bool isEmpty() const { return tagIds.isEmpty(); }
    bool containsId(int uid) const { return tagIds.contains(uid); }

    // The open project's tag list; null without a project document.
    static TagManager* tagManager();
    QVector<Tag> tagList(TagRequestType type) const;
    // Position in the project's list of the uid at this index of the state.
    int tagIndexInManager(int index) const;

    bool operator==(const TagState& other) const { return tagIds == other.tagIds; }
    bool operator!=(const TagState& other) const { return tagIds != other.tagIds; }

private:
    QVector<int> tagIds;
};

#endif
