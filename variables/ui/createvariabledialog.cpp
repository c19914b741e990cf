/*
 * Collects name, type and default value for a new variable and hands them out as one ValInfo
 * through the accepted signal. Each edit of the name is checked against the collection, and the
 * create button is enabled only for an unused, non-empty name. The type combo box's index picks
 * the editor shown, the VarType and the default value, so these have to keep the same order.
 */
#include "variables/ui/createvariabledialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "variables/valinfocollection.h"

const char* const CreateVariableDialog::STATUSMSG_NAMEEMPTY = "name cannot be empty";
const char* const CreateVariableDialog::STATUSMSG_NAMEINUSE = "name already in use";

CreateVariableDialog::CreateVariableDialog(QWidget* parent, ValInfoCollection* collection, QString name)
    : QDialog(parent), collection(collection)
{
    ui.setupUi(this);
    // Leaves before any connection is made, because nameEdited uses the collection without a
    // check.
    if (!collection) {
        deleteLater();
        return;
    }
    connect(ui.cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.nameLineEdit, &QLineEdit::textEdited, this, &CreateVariableDialog::nameEdited);
    connect(ui.typeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CreateVariableDialog::typeChanged);
    connect(ui.createVariableButton, &QPushButton::clicked, this, &CreateVariableDialog::createPressed);
    // Positions match the combo box: 0 float, 1 integer, 2 string.
    defaultValueEditors = {ui.defaultValDoubleSpinBox, ui.defaultValSpinBox, ui.defaultValLineEdit};
    ui.nameLineEdit->setText(name);
    // setText does not emit textEdited, so the label and button need this first call.
    nameEdited(name);
    typeChanged(ui.typeComboBox->currentIndex());
}

VarType CreateVariableDialog::varType() const
{
    switch (ui.typeComboBox->currentIndex()) {
    case 0: return VAR_FLOAT;
    case 1: return VAR_INT;
    case 2: return VAR_STRING;
    default: return VAR_INVALID;
    }
}

QVariant CreateVariableDialog::defaultValue() const
{
    switch (ui.typeComboBox->currentIndex()) {
    case 0: return QVariant(ui.defaultValDoubleSpinBox->value());
    case 1: return QVariant(ui.defaultValSpinBox->value());
    case 2: return QVariant(ui.defaultValLineEdit->text());
    default: return QVariant();
    }
}

void CreateVariableDialog::nameEdited(QString newString)
{
    const ValInfo found = collection->infoFromName(newString);
    const bool inUse = found.lineType() != VAR_INVALID && found.uid() != LineId::NO_ID;
    if (inUse)
        ui.nameTakenLabel->setText(tr(STATUSMSG_NAMEINUSE));
    else if (newString.isEmpty())
        ui.nameTakenLabel->setText(tr(STATUSMSG_NAMEEMPTY));
    else
        ui.nameTakenLabel->clear();
    ui.createVariableButton->setEnabled(!inUse && !newString.isEmpty());
}

void CreateVariableDialog::typeChanged(int newIndex)
{
    for (int i = 0; i < defaultValueEditors.size(); ++i)
        defaultValueEditors.at(i)->setVisible(i == newIndex);
}

void CreateVariableDialog::createPressed()
{
    emit accepted(ValInfo(ui.nameLineEdit->text(), defaultValue(), varType(), -1));
    hide();
    // Deletion waits for the event loop, since this slot runs inside the button's own clicked
    // signal.
    deleteLater();
}
