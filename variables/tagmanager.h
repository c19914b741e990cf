#ifndef TAGMANAGER_H
#define TAGMANAGER_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include "variables/tag.h"
#include "variables/tagstate.h"

class KelxData;
class TagChangeCommand;
class QXmlStreamReader;
class QXmlStreamWriter;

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

    // "tag_list": ids in the file are positions in the list. The readers merge
    // by name, hand out new uids and map each id read to the uid used. The XML
    // reader starts after the "tag_list" start element and leaves the reader
    // on the token after its end.
    void writeAllTagsToStream(QXmlStreamWriter* writer) const;
    void writeAllTagsToJson(QMap<QString, QVariant>* root) const;
    void loadFromStream(QXmlStreamReader* reader, bool clear, QMap<int, int>* idMap);
    void loadFromJson(const QList<QVariant>& list, bool clear, QMap<int, int>* idMap);

private:
    // Name to index in the list, for merging by name while reading.
    QHash<QString, int> nameIndexes() const;
    void mergeReadTag(const QString& name, const QVariant& id, QHash<QString, int>& indexes, QMap<int, int>* idMap);
    void record(const TagManager& before, KelxData* document);

    QVector<Tag> tags;
};

#endif
