#ifndef READNUMBERS_H
#define READNUMBERS_H

#include <QString>
#include <QVariant>
#include <QXmlStreamAttributes>

#include <cmath>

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
    return numberFromText(value.toString(), fallback);
}

inline int intFromVariant(const QVariant& value)
{
    return value.toString().toInt();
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
