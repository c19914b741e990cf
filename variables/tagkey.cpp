#include "variables/tagkey.h"

#include "variables/lineid.h"

void TagKey::setTagState(const QVector<int>& uids, ValueLineHolder* holder)
{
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
    TagKey* copy = new TagKey(*this);
    if (newUid)
        copy->takeNewUid();
    return copy;
}
