/*
 * Converts loosely typed values to numbers by looking at the stored type first, so a bool or a
 * list is refused instead of being coerced by QVariant. On failure the pointer form leaves the
 * result untouched.
 */
#include "variables/filenumbers.h"

#include <cmath>
#include <limits>

bool intFromFile(const QVariant& value, int* result)
{
    bool ok = false;
    double number = 0.0;
    switch (value.userType()) {
    // Text with a fraction is refused: "2.5" fails, while a double 2.5 rounds to 3.
    case QMetaType::QString:
        {
            // Decimal text only: 0x and octal forms are not written by anything.
            const int parsed = value.toString().trimmed().toInt(&ok, 10);
            if (ok)
                *result = parsed;
            return ok;
        }
    case QMetaType::Int:
        *result = value.toInt();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        number = value.toDouble(&ok);
        break;
    default:
        return false;
    }
    // NaN has to be stopped here, as it compares false with both bounds below and would reach the
    // cast.
    if (!ok || !std::isfinite(number))
        return false;
    // Rounding precedes the range check: 2147483647.4 passes, 2147483647.5 becomes 2147483648 and
    // fails.
    number = std::round(number);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *result = int(number);
    return true;
}

int intFromFile(const QVariant& value, int fallback)
{
    int result = fallback;
    return intFromFile(value, &result) ? result : fallback;
}

double finiteFromFile(const QVariant& value, double fallback)
{
    const int type = value.userType();
    if (type != QMetaType::QString && type != QMetaType::Double && type != QMetaType::Float
        && type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt
        && type != QMetaType::ULongLong)
        return fallback;
    bool ok = false;
    const double number = type == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    // Text such as "inf" or "nan" parses successfully, hence the finite check.
    return ok && std::isfinite(number) ? number : fallback;
}
