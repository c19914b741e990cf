#ifndef TWODIGITSPINBOX_H
#define TWODIGITSPINBOX_H

#include <QSpinBox>

// A spin box that shows at least two digits ("05") and tells when its value
// steps below zero or reaches its maximum, so a neighbour can carry.
class TwoDigitSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit TwoDigitSpinBox(QWidget* parent = nullptr);

signals:
    void valueChangedBelowZero();
    void valueChangedToMax();

public slots:
    void on_valueChanged(int newVal);

protected:
    QString textFromValue(int value) const override;
};

#endif
