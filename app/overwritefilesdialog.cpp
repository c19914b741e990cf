/*
 * Asks about one file and ends with a number for the chosen button, which QtPrompts::overwriteFile
 * turns into its answer.
 */
#include "app/overwritefilesdialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>

OverwriteFilesDialog::OverwriteFilesDialog(QWidget* parent, QString fileName) : QDialog(parent)
{
    setupUi(this);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &OverwriteFilesDialog::on_buttonBox_clicked);
    fileNameLabel->setText(fileName);
    // The dialog must be made with new and left alone after it closes.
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
    // No and any unlisted button keep the file.
    default:
        done(5);
        break;
    }
}
