#ifndef ANIMATIONPROPERTIESDIALOG_H
#define ANIMATIONPROPERTIESDIALOG_H

#include <QDialog>

#include "model/address.h"

#include "ui_animationpropertiesdialog.h"

class Animation;

// Name, length and looping of an animation; OK applies every change as one undo macro.
class AnimationPropertiesDialog : public QDialog, public Ui::AnimationPropertiesDialog
{
    Q_OBJECT
public:
    AnimationPropertiesDialog(QWidget* parent, Animation* animation);

    // The stretched time of a key; -1 when stretching from the old length is refused.
    static int stretchedTime(int time, int oldLength, int newLength);
    // True when stretching from the old to the new length keeps every mainline key's time its own.
    static bool canStretch(Animation* animation, int newLength);
    // True, after telling the user why, when a stretch to the new length must be refused.
    static bool refuseStretch(Animation* animation, int newLength);

public slots:
    void refreshStretchCheckBox(int value);
    void on_buttonBox_accepted();

private:
    Animation* editedAnimation() const;

    AddressWrapper animation;
};

#endif
