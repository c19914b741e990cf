/*
 * Wires the button box so that OK both closes the dialog and sends the four chosen values out as
 * one signal.
 */
#include "panels/cloneanimationspecialdialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

CloneAnimationSpecialDialog::CloneAnimationSpecialDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Slots run in the order they were connected, so the dialog is already accepted when the
    // values go out.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &CloneAnimationSpecialDialog::emitChoices);
}

void CloneAnimationSpecialDialog::emitChoices()
{
    emit specialCloneCompleted(float(ui.rotateDoubleSpinBox->value()), ui.additionalClonesSpinBox->value(),
                               float(ui.scaleXDoubleSpinBox->value()), float(ui.scaleYDoubleSpinBox->value()));
}
