/*
 * Keeps the child lines in the order they were added and skips one already listed.
 */
#include "variables/clusterkey.h"

LineId ClusterKey::childLineId(int index) const
{
    // In an empty list this yields -1 again, which the range check below turns into the empty
    // LineId.
    if (index == -1)
        index = children.size() - 1;
    return index >= 0 && index < children.size() ? children.at(index) : LineId();
}

void ClusterKey::addChildId(const LineId& line)
{
    if (!children.contains(line))
        children.append(LineId(line.type, line.id));
}

void ClusterKey::removeChildId(const LineId& line)
{
    children.removeAll(LineId(line.type, line.id));
}

ValKey* ClusterKey::clone(bool newUid) const
{
    return copyOf(*this, newUid);
}
