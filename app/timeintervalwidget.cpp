#include "app/timeintervalwidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/twodigitspinbox.h"

TimeIntervalWidget::TimeIntervalWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("timeIntervalWidget"));
    setWindowTitle(tr("Form"));
    resize(164, 25);
    QFont font;
    font.setPointSize(12);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    hourSpinBox = new QSpinBox(this);
    hourSpinBox->setObjectName(QStringLiteral("hourSpinBox"));
    hourSpinBox->setRange(0, 48);
    hourSpinBox->setSuffix(tr("hrs"));
    label = new QLabel(QStringLiteral(":"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    minuteSpinBox = new TwoDigitSpinBox(this);
    minuteSpinBox->setObjectName(QStringLiteral("minuteSpinBox"));
    minuteSpinBox->setMaximum(60);
    minuteSpinBox->setSuffix(tr("min"));
    for (QWidget* part : {static_cast<QWidget*>(hourSpinBox), static_cast<QWidget*>(label),
                          static_cast<QWidget*>(minuteSpinBox)}) {
        part->setFont(font);
        layout->addWidget(part);
    }
    hourSpinBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    minuteSpinBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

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
    minuteSpinBox->setMinimum(hourSpinBox->value() == 0 ? 1 : -1);
}
