#ifndef VARTYPE_H
#define VARTYPE_H

#include <QString>

// Type code of a value line, a value key and a variable definition.
enum VarType : int {
    VAR_ANY = 0,
    VAR_INVALID = 1,
    VAR_CLUSTER = 2,
    VAR_STRING = 3,
    VAR_INT = 4,
    VAR_FLOAT = 5,
    VAR_TAG = 6
};

QString varTypeToString(VarType type);
VarType varTypeFromString(const QString& name);

#endif
