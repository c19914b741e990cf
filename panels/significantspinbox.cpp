/*
 * Shortens the spin box's text one character at a time until no rule applies.
 */
#include "panels/significantspinbox.h"

SignificantSpinBox::SignificantSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}

QString SignificantSpinBox::textFromValue(double value) const
{
    QString text = QDoubleSpinBox::textFromValue(value);
    const QChar point = QLatin1Char('.');
    // "3.00" becomes "3." and then "3"; "100" has no point and keeps its zeros. Digits past the
    // ninth are cut, not rounded.
    for (;;) {
        const int lastPoint = text.lastIndexOf(point);
        const bool hasPoint = lastPoint >= 0;
        if ((hasPoint && text.endsWith(QLatin1Char('0'))) || text.endsWith(point)
            || (hasPoint && text.size() - lastPoint - 1 > 9))
            text.chop(1);
        else
            return text;
    }
}
