/*
 * Adds the easing curve to a key's saved form, in XML and in JSON.
 */
#include "variables/tweenablekey.h"

void TweenableKey::writeSpecialAttributeToStream(QXmlStreamWriter* writer) const
{
    keyCurve.writeAsAttributesToStream(writer);
}

void TweenableKey::writeSpecialAttributeToJson(QMap<QString, QVariant>* map) const
{
    keyCurve.writeAsAttributesToJson(map);
}
