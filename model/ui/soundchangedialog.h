#ifndef SOUNDCHANGEDIALOG_H
#define SOUNDCHANGEDIALOG_H

#include <QDialog>

#include "ui_soundchangedialog.h"

class TimelineKey;

// Edits one sound key's trigger, volume and panning; OK pushes one undo command.
class SoundChangeDialog : public QDialog, public Ui::SoundChangeDialog
{
    Q_OBJECT
public:
    SoundChangeDialog(QWidget* parent, TimelineKey* key);

private slots:
    void on_volumeSpinBox_valueChanged(double value);
    void on_panningSpinBox_valueChanged(double value);
    void on_volumeSlider_valueChanged(int value);
    void on_panningSlider_valueChanged(int value);
    void on_buttonBox_accepted();

private:
    TimelineKey* key;
};

#endif
