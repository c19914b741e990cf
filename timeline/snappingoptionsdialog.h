#ifndef SNAPPINGOPTIONSDIALOG_H
#define SNAPPINGOPTIONSDIALOG_H

#include <QDialog>

#include "ui_snappingoptionsdialog.h"

class Animation;

// The timeline's snapping options: the animation's interval (as ms or fps),
// snapping on or off, playback locked to the interval and the ruler's unit.
// Changes show at once; OK keeps them (the interval as one undo step), any
// other close puts the interval and both switches back. Deletes itself.
class SnappingOptionsDialog : public QDialog, public Ui::SnappingOptionsDialog
{
    Q_OBJECT
public:
    SnappingOptionsDialog(QWidget* parent, Animation* animation);
    ~SnappingOptionsDialog() override;

    // The ms value an fps value gives; none for rates that are not positive.
    static bool intervalFromFps(double fps, int* interval);

    void on_unitsRadioChanged();
    void on_accepted();

signals:
    void snappingSettingChanged();

private slots:
    void on_msSnappingSpinBox_valueChanged(int newVal);
    void on_fpsSnappingDoubleSpinBox_valueChanged(double newVal);
    void on_enableSnappingCheckBox_clicked(bool enable);
    void on_lockPlaybackToSnappingCheckBox_clicked(bool lock);
    void on_snapAllPushButton_pressed();

private:
    Animation* animation;
    bool accepted = false;
    bool savedSnappingEnabled = false;
    double savedInterval = 0.0;
    bool savedLockPlayback = false;
};

#endif
