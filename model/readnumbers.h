#ifndef READNUMBERS_H
#define READNUMBERS_H

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QXmlStreamAttributes>

#include <cmath>

#include "document/json.h"

// Numbers as the project readers take them: a text that is no number is 0,
// and a value that is not finite gives the caller's fallback instead.

inline double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

inline double numberFromText(const QString& text, double fallback)
{
    return finiteOr(text.toDouble(), fallback);
}

// JSON values go through their text, so "12" and 12 read alike.
inline double numberFromVariant(const QVariant& value, double fallback)
{
    // A number's shortest text reads back as the same number.
    if (value.userType() == QMetaType::Double)
        return finiteOr(value.toDouble(), fallback);
    return numberFromText(Json::text(value), fallback);
}

// A whole number reads as itself, also where its text would be "1e+06".
inline int intFromVariant(const QVariant& value)
{
    if (value.userType() == QMetaType::Double) {
        const double number = value.toDouble();
        if (number == std::trunc(number) && number >= -2147483648.0 && number <= 2147483647.0)
            return int(number);
    }
    return Json::text(value).toInt();
}

// A member of a parsed JSON object as the whole object's conversion to a
// map would hold it; invalid when absent or null. Only this member is converted.
inline QVariant jsonMember(const QJsonObject& object, QLatin1String name)
{
    return Json::toVariant(object.value(name));
}

inline QVariant jsonMember(const QJsonObject& object, const QString& name)
{
    return Json::toVariant(object.value(name));
}

// Reads each element of an array member in order, an element that is no
// object as an empty object; nothing when the member is no array.
template <typename Read>
void forEachJsonObject(const QJsonObject& object, QLatin1String name, Read read)
{
    // Const: a shared array would copy itself for a mutable iterator.
    const QJsonArray array = object.value(name).toArray();
    for (const QJsonValue& element : array)
        read(element.toObject());
}

// An XML attribute counts as present when it is there and not empty.
inline bool hasText(const QXmlStreamAttributes& attributes, const QString& name)
{
    return !attributes.value(name).isEmpty();
}

inline QString attributeText(const QXmlStreamAttributes& attributes, const QString& name)
{
    return attributes.value(name).toString();
}

// As above, for a name known as Latin-1 text: no name or value is copied to look.
inline bool hasText(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    return !attributes.value(name).isEmpty();
}

inline QString attributeText(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    return attributes.value(name).toString();
}

#endif
