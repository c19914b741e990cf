#ifndef CLONEANIMATIONSPECIALDIALOG_H
#define CLONEANIMATIONSPECIALDIALOG_H

#include <QDialog>

#include "ui_cloneanimationspecialdialog.h"

// Asks for the turn, the number of extra turned clones and the scales of an
// animation's transformed clones; emits them on OK and clones nothing itself.
class CloneAnimationSpecialDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CloneAnimationSpecialDialog(QWidget* parent = nullptr);

    Ui::CloneAnimationSpecialDialog ui;

public slots:
    void emitChoices();

signals:
    void specialCloneCompleted(float rotate, int additionalClones, float scaleX, float scaleY);
};

#endif
