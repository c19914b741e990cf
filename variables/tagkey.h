#ifndef TAGKEY_H
#define TAGKEY_H

#include "variables/tagstate.h"
#include "variables/valkey.h"

// A key of the tag line: the set of tags on from its time until the next key.
class TagKey : public ValKey
{
public:
    TagKey() = default;

    const TagState& state() const { return tagState; }
    // Replaces the tag uids, as given; nothing without the owning holder.
    void setTagState(const QVector<int>& uids, ValueLineHolder* holder);

    QVector<Tag> tagList() const { return tagState.tagList(TagState::TAGS_IN_STATE); }
    int tagCount() const { return tagState.count(); }
    bool containsId(int uid) const { return tagState.containsId(uid); }
    int tagId(int index) const;

    VarType varType() const override { return VAR_TAG; }
    ValKey* clone(bool newUid) const override;
    QVariant valAsVariant() const override { return QVariant(); }
    void setValToVariant(const QVariant&) override {}
    // One "tag" per uid of the set: "id" its position, "t" its index in the tag list.
    void writeValueAttributeToStream(QXmlStreamWriter* writer) const override;
    void writeValueAttributeToJson(QMap<QString, QVariant>* map) const override;

private:
    TagState tagState;
};

#endif
