#ifndef SIGNIFICANTSPINBOX_H
#define SIGNIFICANTSPINBOX_H

#include <QDoubleSpinBox>

// A double spin box that shows its value without trailing zeros, and at most
// nine digits after the point.
class SignificantSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit SignificantSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
};

#endif
