#ifndef CLUSTERKEY_H
#define CLUSTERKEY_H

#include <QVector>

#include "variables/lineid.h"
#include "variables/tweenablekey.h"

// A key of the cluster line: the lines of a holder keyed at its time.
class ClusterKey : public TweenableKey
{
public:
    ClusterKey() = default;

    int childCount() const { return children.size(); }
    const QVector<LineId>& childLineIds() const { return children; }
    // -1 names the last child; out of range gives the empty LineId.
    LineId childLineId(int index) const;
    bool containsChildId(const LineId& line) const { return children.contains(line); }
    void addChildId(const LineId& line);
    void removeChildId(const LineId& line);

    VarType varType() const override { return VAR_CLUSTER; }
    ValKey* clone(bool newUid) const override;
    QVariant valAsVariant() const override { return QVariant(); }
    void setValToVariant(const QVariant&) override {}

private:
    QVector<LineId> children;
};

#endif
