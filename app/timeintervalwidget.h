#ifndef TIMEINTERVALWIDGET_H
#define TIMEINTERVALWIDGET_H

#include <QWidget>

#include "ui_timeintervalwidget.h"

// An hours-and-minutes editor whose minutes carry into the hours; it never
// holds less than one minute.
class TimeIntervalWidget : public QWidget, public Ui::TimeIntervalWidget
{
    Q_OBJECT
public:
    explicit TimeIntervalWidget(QWidget* parent = nullptr);

    // Hours times 60 plus minutes.
    int minutes() const;

public slots:
    void on_minuteSpinBox_valueChangedToMax();
    void on_minuteSpinBox_valueChangedBelowZero();
    void refreshMinuteMinMaxToHours();
};

#endif
