/*
 * Holds the tag list and converts between uids, which last for the run, and file ids, which are
 * positions in the list. Saving numbers the tags from 0 in list order. Both loaders send their
 * entries through mergeReadTag, which reuses a tag of the same name or appends one with a new uid,
 * and fill idMap so that the caller can turn file ids into uids. The name index is built once per
 * load and has to stay in step with the list while entries are merged.
 */
#include "variables/tagmanager.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "document/xmlchildren.h"
#include "variables/filenumbers.h"

// The first match in list order wins; an invalid Tag means there is none.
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
        // A null state has to be caught here, since the branches below dereference it.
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

void TagManager::overwriteTags(TagChangeCommand* command, const TagManager& other)
{
    // The command serves only as a permit: a null one leaves the list as it is.
    if (command)
        tags = other.tags;
}

void TagManager::writeAllTagsToStream(QXmlStreamWriter* writer) const
{
    // An empty list writes no element at all.
    if (!writer || tags.isEmpty())
        return;
    writer->writeStartElement(QStringLiteral("tag_list"));
    for (int i = 0; i < tags.size(); ++i) {
        writer->writeStartElement(QStringLiteral("i"));
        writer->writeAttribute(QStringLiteral("id"), QString::number(i));
        writer->writeAttribute(QStringLiteral("name"), tags.at(i).name());
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

void TagManager::writeAllTagsToJson(QMap<QString, QVariant>* root) const
{
    if (!root || tags.isEmpty())
        return;
    QList<QVariant> entries;
    for (int i = 0; i < tags.size(); ++i) {
        QMap<QString, QVariant> entry;
        entry.insert(QStringLiteral("id"), i);
        entry.insert(QStringLiteral("name"), tags.at(i).name());
        entries.append(entry);
    }
    root->insert(QStringLiteral("tag_list"), entries);
}

void TagManager::loadFromStream(QXmlStreamReader* reader, bool clear, QMap<int, int>* idMap)
{
    if (!reader)
        return;
    if (clear)
        tags.clear();
    // Callers step past the start tag; one that has not is let in all the same.
    if (reader->isStartElement() && reader->name() == QLatin1String("tag_list"))
        reader->readNext();
    // Built after the optional clear, so that it holds no index of a removed tag.
    QHash<QString, int> indexes = nameIndexes();
    // What an "i" holds is read as part of the list.
    readChildElementsInside(reader, QStringLiteral("tag_list"), [&](const QStringRef& name) {
        if (name != QLatin1String("i"))
            return XmlChild::Skip;
        const QXmlStreamAttributes attributes = reader->attributes();
        mergeReadTag(attributes.value(QLatin1String("name")).toString(),
                     attributes.value(QLatin1String("id")).toString(), indexes, idMap);
        return XmlChild::Enter;
    });
}

void TagManager::loadFromJson(const QList<QVariant>& list, bool clear, QMap<int, int>* idMap)
{
    if (clear)
        tags.clear();
    QHash<QString, int> indexes = nameIndexes();
    for (const QVariant& entry : list) {
        const QMap<QString, QVariant> fields = entry.toMap();
        mergeReadTag(fields.value(QStringLiteral("name")).toString(), fields.value(QStringLiteral("id")), indexes,
                     idMap);
    }
}

QHash<QString, int> TagManager::nameIndexes() const
{
    QHash<QString, int> indexes;
    // Runs backwards because insert replaces: for a name at 1 and 4, index 1 is written last and
    // stays, which matches tagFromName.
    for (int i = tags.size() - 1; i >= 0; --i)
        indexes.insert(tags.at(i).name(), i);
    return indexes;
}

// Suppose the list holds A with uid 5 and the file has B as id 0 and A as id 1. B is appended with
// a new uid, A is reused, and idMap receives 0 -> B's new uid and 1 -> 5.
void TagManager::mergeReadTag(const QString& name, const QVariant& id, QHash<QString, int>& indexes,
                              QMap<int, int>* idMap)
{
    auto found = indexes.constFind(name);
    if (found == indexes.constEnd()) {
        tags.append(Tag(name, -1));
        // Without this entry a second tag of the same name in the file would be appended again.
        found = indexes.insert(name, tags.size() - 1);
    }
    // Ids in a file are positions; a negative one names no tag.
    const int fileId = intFromFile(id, 0);
    // Without a map the tag is still merged.
    if (idMap && fileId >= 0)
        idMap->insert(fileId, tags.at(*found).uid());
}
