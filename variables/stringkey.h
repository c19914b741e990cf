#ifndef STRINGKEY_H
#define STRINGKEY_H

#include <QString>

#include "variables/valkey.h"

// A key of a string variable line; its text holds until the next key.
class StringKey : public ValKey
{
public:
    explicit StringKey(const QString& value = QString());

    QString value() const { return keyValue; }
    void setValue(const QString& value) { keyValue = value; }

    VarType varType() const override { return VAR_STRING; }
    ValKey* clone(bool newUid) const override;
    QVariant valAsVariant() const override { return QVariant(keyValue); }
    void setValToVariant(const QVariant& value) override { keyValue = value.toString(); }

private:
    QString keyValue;
};

#endif
