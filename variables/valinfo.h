#ifndef VALINFO_H
#define VALINFO_H

#include <QString>
#include <QVariant>

#include "variables/vartype.h"

// One variable definition of an entity or an object.
class ValInfo
{
public:
    QString name;
    int id = -1;
    QVariant defaultValue;
    VarType type = VAR_INVALID;
};

#endif
