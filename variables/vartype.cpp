/*
 * Maps type codes to lowercase names and back, so both functions must list the same names.
 */
#include "variables/vartype.h"

QString varTypeToString(VarType type)
{
    switch (type) {
    case VAR_CLUSTER: return QStringLiteral("cluster");
    case VAR_STRING: return QStringLiteral("string");
    case VAR_INT: return QStringLiteral("int");
    case VAR_FLOAT: return QStringLiteral("float");
    case VAR_TAG: return QStringLiteral("tag");
    // VAR_ANY also lands here, so a round trip through its name turns 0 into VAR_INVALID.
    default: return QStringLiteral("invalid");
    }
}

VarType varTypeFromString(const QString& name)
{
    if (name == QLatin1String("cluster")) return VAR_CLUSTER;
    if (name == QLatin1String("float")) return VAR_FLOAT;
    if (name == QLatin1String("int")) return VAR_INT;
    if (name == QLatin1String("string")) return VAR_STRING;
    if (name == QLatin1String("tag")) return VAR_TAG;
    // Matching is case-sensitive: "Int" ends here, as do an empty name and "invalid".
    return VAR_INVALID;
}
