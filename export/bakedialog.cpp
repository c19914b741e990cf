/*
 * Places a single OK and Cancel button box at fixed coordinates, so it does not follow a resize,
 * and closes the dialog as accepted or rejected through its signals.
 */
#include "export/bakedialog.h"

#include <QDialogButtonBox>

BakeDialog::BakeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BakeDialog"));
    resize(524, 461);
    setWindowTitle(tr("Dialog"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(100, 410, 341, 32);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
