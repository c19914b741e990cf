/*
 * Keeps hours and minutes in step through the signals of the minute box: reaching its maximum
 * carries into the hours, dropping below zero borrows from them.
 */
#include "app/timeintervalwidget.h"

TimeIntervalWidget::TimeIntervalWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);

    connect(minuteSpinBox, &TwoDigitSpinBox::valueChangedToMax, this,
            &TimeIntervalWidget::on_minuteSpinBox_valueChangedToMax);
    connect(minuteSpinBox, &TwoDigitSpinBox::valueChangedBelowZero, this,
            &TimeIntervalWidget::on_minuteSpinBox_valueChangedBelowZero);
    connect(hourSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &TimeIntervalWidget::refreshMinuteMinMaxToHours);
    refreshMinuteMinMaxToHours();
}

int TimeIntervalWidget::minutes() const
{
    return hourSpinBox->value() * 60 + minuteSpinBox->value();
}

void TimeIntervalWidget::on_minuteSpinBox_valueChangedToMax()
{
    hourSpinBox->setValue(hourSpinBox->value() + 1);
    minuteSpinBox->setValue(0);
    refreshMinuteMinMaxToHours();
}

void TimeIntervalWidget::on_minuteSpinBox_valueChangedBelowZero()
{
    hourSpinBox->setValue(hourSpinBox->value() - 1);
    minuteSpinBox->setValue(59);
    refreshMinuteMinMaxToHours();
}

void TimeIntervalWidget::refreshMinuteMinMaxToHours()
{
    // At 0 hours the floor of 1 keeps the total at a minute or more; otherwise -1 is let in just
    // so that the step below zero can borrow an hour.
    minuteSpinBox->setMinimum(hourSpinBox->value() == 0 ? 1 : -1);
}
