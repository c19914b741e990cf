#include "panels/cloneanimationspecialdialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QDoubleSpinBox* realField(QWidget* parent, const char* name, double minimum, double maximum, int decimals,
                          double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(1.0);
    box->setValue(value);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

}

CloneAnimationSpecialDialog::CloneAnimationSpecialDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CloneAnimationSpecialDialog"));
    setWindowTitle(tr("Clone Animation..."));
    resize(366, 164);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));

    rotateDoubleSpinBox = realField(this, "rotateDoubleSpinBox", 0.0, 360.0, 2, 0.0);
    rotateDoubleSpinBox->setWrapping(true);
    rotateDoubleSpinBox->setSuffix(QStringLiteral("\u00b0"));
    additionalClonesSpinBox = new QSpinBox(this);
    additionalClonesSpinBox->setObjectName(QStringLiteral("additionalClonesSpinBox"));
    additionalClonesSpinBox->setRange(0, 99);
    scaleXDoubleSpinBox = realField(this, "scaleXDoubleSpinBox", -99.0, 99.99, 3, 1.0);
    scaleYDoubleSpinBox = realField(this, "scaleYDoubleSpinBox", -99.0, 99.0, 3, 1.0);
    form->addRow(label(this, "label_3", tr("Rotate")), rotateDoubleSpinBox);
    form->addRow(label(this, "label_4", tr("Additional Rotated Clones")), additionalClonesSpinBox);
    form->addRow(label(this, "label", tr("Scale X")), scaleXDoubleSpinBox);
    form->addRow(label(this, "label_2", tr("Scale Y")), scaleYDoubleSpinBox);
    layout->addLayout(form);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &CloneAnimationSpecialDialog::on_buttonBox_accepted);
}

void CloneAnimationSpecialDialog::on_buttonBox_accepted()
{
    emit specialCloneCompleted(float(rotateDoubleSpinBox->value()), additionalClonesSpinBox->value(),
                               float(scaleXDoubleSpinBox->value()), float(scaleYDoubleSpinBox->value()));
}
