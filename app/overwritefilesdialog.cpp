#include "app/overwritefilesdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

OverwriteFilesDialog::OverwriteFilesDialog(QWidget* parent, QString fileName) : QDialog(parent)
{
    setObjectName(QStringLiteral("OverwriteFilesDialog"));
    setWindowTitle(tr("File Exists"));
    resize(391, 188);
    QVBoxLayout* layout = new QVBoxLayout(this);
    label = new QLabel(tr("The following file already exists:"), this);
    label->setObjectName(QStringLiteral("label"));
    fileNameLabel = new QLabel(this);
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    label_2 = new QLabel(tr("Would you like to overwrite it?"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Yes | QDialogButtonBox::YesToAll | QDialogButtonBox::No | QDialogButtonBox::NoToAll,
        Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    for (QWidget* widget : std::initializer_list<QWidget*>{label, fileNameLabel, label_2, buttonBox})
        layout->addWidget(widget);
    QMetaObject::connectSlotsByName(this);
    fileNameLabel->setText(fileName);
    setAttribute(Qt::WA_DeleteOnClose);
}

void OverwriteFilesDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    switch (buttonBox->standardButton(button)) {
    case QDialogButtonBox::Yes:
        done(7);
        break;
    case QDialogButtonBox::YesToAll:
        done(8);
        break;
    case QDialogButtonBox::NoToAll:
        done(6);
        break;
    default:
        done(5);
        break;
    }
}
