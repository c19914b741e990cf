/*
 * Maintains an index from times to the lines keyed at them. Adding a line finds or makes the
 * cluster key at its time; removing one also deletes the key once its list is empty. Without a
 * holder the editing methods change nothing.
 */
#include "variables/clusterline.h"


ClusterKey* ClusterLine::appendNewCluster(int time, int length, ValueLineHolder* holder)
{
    if (!holder || time > length)
        return nullptr;
    const int existing = indexFromExactTime(time);
    if (existing >= 0)
        return cluster(existing);
    const int index = insertionPointFromTime(time, length);
    ClusterKey key;
    placeKey(&key, time);
    insertKey(&key, index, holder);
    // The local key ends with this call, so the pointer returned is the one looked up in the line.
    return cluster(index);
}

void ClusterLine::addKeyToCluster(const LineId& line, int time, int length, ValueLineHolder* holder)
{
    if (ClusterKey* key = appendNewCluster(time, length, holder))
        key->addChildId(line);
}

void ClusterLine::deleteKeyFromCluster(const LineTimeId& id, ValueLineHolder* holder)
{
    const int index = holder ? indexFromExactTime(id.time) : -1;
    if (index < 0)
        return;
    ClusterKey* key = cluster(index);
    key->removeChildId(id.lineId());
    if (key->childCount() == 0)
        deleteKey(index, holder);
}

void ClusterLine::deleteReferencesToLine(const LineId& line, ValueLineHolder* holder)
{
    if (!holder)
        return;
    int index = 0;
    while (index < lineKeys.size()) {
        ClusterKey* key = cluster(index);
        key->removeChildId(line);
        // Deleting moves the next key into this index, so the index advances only when the key
        // stays; otherwise a key would be skipped.
        if (key->childCount() == 0)
            deleteKey(index, holder);
        else
            ++index;
    }
}

void ClusterLine::clearAllClusters(ValueLineHolder* holder)
{
    if (holder)
        lineKeys.clear();
}

ValKey* ClusterLine::createTempKeyFromTime(int time, bool looping, const QVariant&, int length) const
{
    return heldTempKey(time, looping, length);
}
