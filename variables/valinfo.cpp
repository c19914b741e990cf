#include "variables/valinfo.h"

#include <limits>

int ValInfo::currentUniqueId = 0;

ValInfo::ValInfo(const QString& name, const QVariant& defaultVal, VarType type, int uid)
    : name(name), defaultValue(defaultVal), type(type)
{
    if (uid < 0) {
        id = currentUniqueId++;
    } else {
        id = uid;
        if (uid >= currentUniqueId)
            currentUniqueId = uid < std::numeric_limits<int>::max() ? uid + 1 : uid;
    }
}

QVariant ValInfo::converted(const QVariant& value) const
{
    switch (type) {
    case VAR_FLOAT: return QVariant(value.toDouble());
    case VAR_INT: return QVariant(value.toInt());
    case VAR_STRING: return QVariant(value.toString());
    default: return value;
    }
}

void ValInfo::setDefaultVal(const QVariant& value)
{
    defaultValue = converted(value);
}

QVariant ValInfo::defaultVariant() const
{
    return converted(defaultValue);
}
