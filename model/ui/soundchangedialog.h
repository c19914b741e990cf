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

private:
    void volumeSpinBoxChanged(double value);
    void panningSpinBoxChanged(double value);
    void volumeSliderMoved(int value);
    void panningSliderMoved(int value);
    void pushSoundInfo();

    TimelineKey* key;
};

#endif
