#ifndef CLONEANIMATIONSPECIALDIALOG_H
#define CLONEANIMATIONSPECIALDIALOG_H

#include <QDialog>

class QDialogButtonBox;
class QDoubleSpinBox;
class QSpinBox;

// Asks for the turn, the number of extra turned clones and the scales of an
// animation's transformed clones; emits them on OK and clones nothing itself.
class CloneAnimationSpecialDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CloneAnimationSpecialDialog(QWidget* parent = nullptr);

    QDoubleSpinBox* rotateDoubleSpinBox = nullptr;
    QSpinBox* additionalClonesSpinBox = nullptr;
    QDoubleSpinBox* scaleXDoubleSpinBox = nullptr;
    QDoubleSpinBox* scaleYDoubleSpinBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_buttonBox_accepted();

signals:
    void specialCloneCompleted(float rotate, int additionalClones, float scaleX, float scaleY);
};

#endif
