/*
 * Keeps a key's tag uids and writes them out as positions in the tag list, since uids do not
 * outlive the run. Both writers look the positions up at the moment of writing, so the list has to
 * be saved in that same order.
 */
#include "variables/tagkey.h"

#include <QXmlStreamWriter>

#include "variables/lineid.h"

void TagKey::setTagState(const QVector<int>& uids, ValueLineHolder* holder)
{
    // The uids are not checked for duplicates or against the tag list.
    if (holder)
        tagState = TagState(uids);
}

int TagKey::tagId(int index) const
{
    const QVector<int>& uids = tagState.ids();
    return index >= 0 && index < uids.size() ? uids.at(index) : LineId::NO_ID;
}

ValKey* TagKey::clone(bool newUid) const
{
    return copyOf(*this, newUid);
}

void TagKey::writeValueAttributeToStream(QXmlStreamWriter* writer) const
{
    for (int i = 0; i < tagState.count(); ++i) {
        writer->writeStartElement(QStringLiteral("tag"));
        writer->writeAttribute(QStringLiteral("id"), QString::number(i));
        // The index is -1 when the uid is not in the tag list.
        writer->writeAttribute(QStringLiteral("t"), QString::number(tagState.tagIndexInManager(i)));
        writer->writeEndElement();
    }
}

void TagKey::writeValueAttributeToJson(QMap<QString, QVariant>* map) const
{
    QList<QVariant> entries;
    for (int i = 0; i < tagState.count(); ++i) {
        QMap<QString, QVariant> entry;
        entry.insert(QStringLiteral("id"), i);
        entry.insert(QStringLiteral("t"), tagState.tagIndexInManager(i));
        entries.append(entry);
    }
    map->insert(QStringLiteral("tag"), entries);
}
