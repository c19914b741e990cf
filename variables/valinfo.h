#ifndef VALINFO_H
#define VALINFO_H

#include <QString>
#include <QVariant>

#include "variables/lineid.h"
#include "variables/vartype.h"

// One variable definition of an entity or an object. Value lines name their
// definition by its uid.
class ValInfo
{
public:
    static int currentUniqueId;

    ValInfo() = default;
    // A negative uid takes the next one from the counter; a given uid raises
    // the counter past it.
    ValInfo(const QString& name, const QVariant& defaultVal, VarType type, int uid);

    int uid() const { return id; }
    VarType lineType() const { return type; }

    // Both convert to the definition's type (string, int or float).
    void setDefaultVal(const QVariant& value);
    QVariant defaultVariant() const;

    QString name;
    int id = LineId::NO_ID;
    QVariant defaultValue;
    VarType type = VAR_INVALID;

private:
    QVariant converted(const QVariant& value) const;
};

#endif
