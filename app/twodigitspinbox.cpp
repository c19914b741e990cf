/*
 * Turns value changes into carry signals and pads the shown number to two digits.
 */
#include "app/twodigitspinbox.h"

TwoDigitSpinBox::TwoDigitSpinBox(QWidget* parent) : QSpinBox(parent)
{
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, &TwoDigitSpinBox::on_valueChanged);
}

void TwoDigitSpinBox::on_valueChanged(int newVal)
{
    if (newVal < 0)
        emit valueChangedBelowZero();
    else if (newVal >= maximum())
        emit valueChangedToMax();
}

QString TwoDigitSpinBox::textFromValue(int value) const
{
    // Pads but does not cut: 5 gives 05, 123 stays 123.
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}
