/*
 * Base for keys that carry an easing curve, which shapes the way from this key to the next.
 */
#ifndef TWEENABLEKEY_H
#define TWEENABLEKEY_H

#include "model/tweeninfo.h"
#include "variables/valkey.h"

// A key whose value eases towards the next key along its curve.
class TweenableKey : public ValKey
{
public:
    const TweenInfo& curve() const { return keyCurve; }
    void setCurve(const TweenInfo& curve) { keyCurve = curve; }

    void writeSpecialAttributeToStream(QXmlStreamWriter* writer) const override;
    void writeSpecialAttributeToJson(QMap<QString, QVariant>* map) const override;

protected:
    // Construction and copying are protected so that outside code cannot slice a derived key down
    // to this base.
    TweenableKey() = default;
    TweenableKey(const TweenableKey&) = default;
    TweenableKey& operator=(const TweenableKey&) = default;

private:
    TweenInfo keyCurve;
};

#endif
