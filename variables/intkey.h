/*
 * Holds an int as a key's value, open to typed callers directly and to type-independent ones as a
 * QVariant.
 */
#ifndef INTKEY_H
#define INTKEY_H

#include "variables/tweenablekey.h"

// A key of an integer variable line.
class IntKey : public TweenableKey
{
public:
    explicit IntKey(int value = 0);

    int value() const { return keyValue; }
    void setValue(int value) { keyValue = value; }

    VarType varType() const override { return VAR_INT; }
    ValKey* clone(bool newUid) const override;
    QVariant valAsVariant() const override { return QVariant(keyValue); }
    // A variant that cannot be converted sets the value to 0.
    void setValToVariant(const QVariant& value) override { keyValue = value.toInt(); }

private:
    int keyValue;
};

#endif
