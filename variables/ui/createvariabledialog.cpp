#include "variables/ui/createvariabledialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "variables/valinfocollection.h"

const char* const CreateVariableDialog::STATUSMSG_NAMEEMPTY = "name cannot be empty";
const char* const CreateVariableDialog::STATUSMSG_NAMEINUSE = "name already in use";

CreateVariableDialog::CreateVariableDialog(QWidget* parent, ValInfoCollection* collection, QString name)
    : QDialog(parent), collection(collection)
{
    setupForm();
    if (!collection) {
        deleteLater();
        return;
    }
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(nameLineEdit, &QLineEdit::textEdited, this, &CreateVariableDialog::on_nameLineEdit_textEdited);
    connect(typeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CreateVariableDialog::on_typeComboBox_currentIndexChanged);
    connect(createVariableButton, &QPushButton::clicked, this, &CreateVariableDialog::on_createVariableButton_clicked);
    defaultValueEditors = {defaultValDoubleSpinBox, defaultValSpinBox, defaultValLineEdit};
    nameLineEdit->setText(name);
    on_nameLineEdit_textEdited(name);
    on_typeComboBox_currentIndexChanged(typeComboBox->currentIndex());
}

void CreateVariableDialog::setupForm()
{
    setWindowTitle(tr("Create New Variable"));
    resize(399, 193);
    QVBoxLayout* outer = new QVBoxLayout(this);
    QFormLayout* form = new QFormLayout;
    outer->addLayout(form);

    label = new QLabel(tr("name"), this);
    nameLineEdit = new QLineEdit(this);
    form->addRow(label, nameLineEdit);

    nameTakenLabel = new QLabel(this);
    nameTakenLabel->setMaximumHeight(10);
    QPalette warning = nameTakenLabel->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText}) {
        warning.setColor(QPalette::Active, role, QColor(222, 0, 0));
        warning.setColor(QPalette::Inactive, role, QColor(222, 0, 0));
        warning.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    }
    nameTakenLabel->setPalette(warning);
    form->addRow(nameTakenLabel);

    label_2 = new QLabel(tr("type"), this);
    typeComboBox = new QComboBox(this);
    typeComboBox->addItems(
        {tr("float (decimal number)"), tr("integer (whole number)"), tr("string (text)")});
    typeComboBox->setCurrentIndex(0);
    form->addRow(label_2, typeComboBox);

    label_3 = new QLabel(tr("default value"), this);
    QVBoxLayout* editors = new QVBoxLayout;
    defaultValLineEdit = new QLineEdit(this);
    defaultValDoubleSpinBox = new QDoubleSpinBox(this);
    defaultValDoubleSpinBox->setDecimals(5);
    defaultValDoubleSpinBox->setRange(-1e9, 1e9);
    defaultValDoubleSpinBox->setValue(0.0);
    defaultValSpinBox = new QSpinBox(this);
    defaultValSpinBox->setRange(-999999999, 999999999);
    defaultValSpinBox->setValue(0);
    editors->addWidget(defaultValLineEdit);
    editors->addWidget(defaultValDoubleSpinBox);
    editors->addWidget(defaultValSpinBox);
    form->addRow(label_3, editors);

    QHBoxLayout* buttons = new QHBoxLayout;
    buttons->addStretch();
    createVariableButton = new QPushButton(tr("Create Variable"), this);
    cancelButton = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(createVariableButton);
    buttons->addWidget(cancelButton);
    outer->addLayout(buttons);
}

VarType CreateVariableDialog::varType() const
{
    switch (typeComboBox->currentIndex()) {
    case 0: return VAR_FLOAT;
    case 1: return VAR_INT;
    case 2: return VAR_STRING;
    default: return VAR_INVALID;
    }
}

QVariant CreateVariableDialog::defaultValue() const
{
    switch (typeComboBox->currentIndex()) {
    case 0: return QVariant(defaultValDoubleSpinBox->value());
    case 1: return QVariant(defaultValSpinBox->value());
    case 2: return QVariant(defaultValLineEdit->text());
    default: return QVariant();
    }
}

void CreateVariableDialog::on_nameLineEdit_textEdited(QString newString)
{
    const ValInfo found = collection->infoFromName(newString);
    const bool inUse = found.lineType() != VAR_INVALID && found.uid() != LineId::NO_ID;
    if (inUse)
        nameTakenLabel->setText(tr(STATUSMSG_NAMEINUSE));
    else if (newString.isEmpty())
        nameTakenLabel->setText(tr(STATUSMSG_NAMEEMPTY));
    else
        nameTakenLabel->clear();
    createVariableButton->setEnabled(!inUse && !newString.isEmpty());
}

void CreateVariableDialog::on_typeComboBox_currentIndexChanged(int newIndex)
{
    for (int i = 0; i < defaultValueEditors.size(); ++i)
        defaultValueEditors.at(i)->setVisible(i == newIndex);
}

void CreateVariableDialog::on_createVariableButton_clicked()
{
    emit accepted(ValInfo(nameLineEdit->text(), defaultValue(), varType(), -1));
    hide();
    deleteLater();
}
