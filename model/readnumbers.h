#ifndef READNUMBERS_H
#define READNUMBERS_H

#include <QMap>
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

// A member of a decoded JSON object, invalid when absent. Records have a few
// members each and are asked for many: the sorted keys are compared in place,
// with no key string made for each question.
inline const QVariant& jsonMember(const QMap<QString, QVariant>& map, QLatin1String name)
{
    static const QVariant absent;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // QString's order: code unit by code unit, then the shorter first.
        const QString& key = it.key();
        const int common = qMin(key.size(), name.size());
        int order = 0;
        for (int i = 0; i < common && order == 0; ++i)
            order = int(key.at(i).unicode()) - int(uchar(name.data()[i]));
        if (order == 0)
            order = key.size() - name.size();
        if (order == 0)
            return it.value();
        if (order > 0)
            break;
    }
    return absent;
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

#endif
