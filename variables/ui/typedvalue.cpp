/*
 * Converts an editor's value to a variable's type and reports failure through ok, which may be
 * null.
 */
#include "variables/ui/typedvalue.h"

#include <cmath>

namespace TypedValue {

QVariant fromText(const QVariant& value, VarType type, bool* ok)
{
    bool converts = false;
    QVariant result;
    switch (type) {
    case VAR_INT: {
        const int number = value.toString().trimmed().toInt(&converts);
        if (converts)
            result = number;
        break;
    }
    case VAR_FLOAT: {
        const double number = value.toString().trimmed().toDouble(&converts);
        converts = converts && std::isfinite(number);
        if (converts)
            result = number;
        break;
    }
    case VAR_STRING:
        converts = true;
        result = value.toString();
        break;
    default:
        converts = true;
        result = value;
        break;
    }
    if (ok)
        *ok = converts;
    return result;
}

}
