/*
 * Holds a double as a key's value, open to typed callers directly and to type-independent ones as
 * a QVariant.
 */
#ifndef FLOATKEY_H
#define FLOATKEY_H

#include "variables/tweenablekey.h"

// A key of a float variable line.
class FloatKey : public TweenableKey
{
public:
    explicit FloatKey(double value = 0.0);

    double value() const { return keyValue; }
    void setValue(double value) { keyValue = value; }

    VarType varType() const override { return VAR_FLOAT; }
    ValKey* clone(bool newUid) const override;
    QVariant valAsVariant() const override { return QVariant(keyValue); }
    // A variant that cannot be converted sets the value to 0.0.
    void setValToVariant(const QVariant& value) override { keyValue = value.toDouble(); }

private:
    double keyValue;
};

#endif
