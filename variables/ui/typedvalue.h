#ifndef TYPEDVALUE_H
#define TYPEDVALUE_H

#include <QVariant>

#include "variables/vartype.h"

// Values typed into the variable editors arrive as text.
namespace TypedValue {

// The value as the type holds it: a whole number for int, a finite number for
// float, text for string; other types keep the value. ok is false, and the
// result invalid, when the value is none of the type.
QVariant fromText(const QVariant& value, VarType type, bool* ok);

}

#endif
