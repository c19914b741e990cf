/*
 * Builds the about box from its form; accepting closes it.
 */
#include "app/aboutdialog.h"

#include <QDialogButtonBox>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
}
