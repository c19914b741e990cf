/*
 * Builds variable definitions and keeps their defaults in the definition's type. The constructor
 * stores its default as given, so the conversion runs both when a default is set later and when it
 * is read. Uids come from a process-wide counter.
 */
#include "variables/valinfo.h"

#include <cmath>
#include <limits>

int ValInfo::currentUniqueId = 0;

ValInfo::ValInfo(const QString& name, const QVariant& defaultVal, VarType type, int uid)
    : name(name), defaultValue(defaultVal), type(type)
{
    if (uid < 0) {
        id = currentUniqueId++;
    } else {
        id = uid;
        // With the counter at 3, uid 7 moves it to 8. At the largest int the counter stays put,
        // since adding 1 would overflow.
        if (uid >= currentUniqueId)
            currentUniqueId = uid < std::numeric_limits<int>::max() ? uid + 1 : uid;
    }
}

QVariant ValInfo::converted(const QVariant& value) const
{
    switch (type) {
    case VAR_FLOAT:
        {
            // Defaults come from files too: nothing non-finite reaches a key.
            const double number = value.toDouble();
            return QVariant(std::isfinite(number) ? number : 0.0);
        }
    case VAR_INT:
        {
            // Qt's own conversions wrap text out of int range and leave doubles
            // out of range undefined.
            const int kind = value.userType();
            if (kind == QMetaType::QString) {
                bool ok = false;
                const int number = value.toString().trimmed().toInt(&ok);
                return QVariant(ok ? number : 0);
            }
            if (kind == QMetaType::Double || kind == QMetaType::Float || kind == QMetaType::LongLong
                || kind == QMetaType::ULongLong || kind == QMetaType::UInt) {
                // The range is tested as a double, before any narrowing: 3000000000 gives 0, while
                // 2.6 passes and toInt rounds it to 3.
                const double number = value.toDouble();
                if (!std::isfinite(number) || number < std::numeric_limits<int>::min()
                    || number > std::numeric_limits<int>::max())
                    return QVariant(0);
            }
            return QVariant(value.toInt());
        }
    case VAR_STRING: return QVariant(value.toString());
    default: return value;
    }
}

void ValInfo::setDefaultVal(const QVariant& value)
{
    defaultValue = converted(value);
}

QVariant ValInfo::defaultVariant() const
{
    return converted(defaultValue);
}
