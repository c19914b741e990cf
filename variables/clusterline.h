#ifndef CLUSTERLINE_H
#define CLUSTERLINE_H

#include "variables/clusterkey.h"
#include "variables/keyedline.h"
#include "variables/linetimeid.h"

// Index of a holder's keys by time: one cluster key per time at which some
// line of the holder has a key, listing exactly those lines.
class ClusterLine : public KeyedLine<ClusterKey, ValLine>
{
public:
    ClusterLine() = default;

    ClusterKey* cluster(int index) { return keyAt(index); }
    const ClusterKey* cluster(int index) const { return keyAt(index); }

    // The cluster key at the time, made when missing; null above the length.
    ClusterKey* appendNewCluster(int time, int length, ValueLineHolder* holder);
    void addKeyToCluster(const LineId& line, int time, int length, ValueLineHolder* holder);
    // Drops the line from the cluster key at the id's time, and the key once empty.
    void deleteKeyFromCluster(const LineTimeId& id, ValueLineHolder* holder);
    // Drops the line from every cluster key, and every cluster key left empty.
    void deleteReferencesToLine(const LineId& line, ValueLineHolder* holder);
    void clearAllClusters(ValueLineHolder* holder);

    VarType varType() const override { return VAR_CLUSTER; }
    ValKey* createTempKeyFromTime(int time, bool looping, const QVariant& unused,
                                  int length) const override;
};

#endif
