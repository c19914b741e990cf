/*
 * Stores one of three update check choices when Ok is pressed; Cancel changes nothing. The
 * constructor does not preselect a radio button from the current setting.
 */
#include "app/updatecheckoptionsdialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include "model/kelvanesettings.h"

UpdateCheckOptionsDialog::UpdateCheckOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // Connected before accept(), so the setting is stored by the time the dialog closes.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UpdateCheckOptionsDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Save Settings"));
}

void UpdateCheckOptionsDialog::on_buttonBox_accepted()
{
    // With neither of these two radio buttons checked, the value is 1.
    if (updateCheckAllRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 2;
    else if (updateCheckNeverRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 3;
    else
        KelvaneSettings::updateCheckSettings = 1;
    QSettings().setValue(QStringLiteral("updateCheckSettings"), KelvaneSettings::updateCheckSettings);
}
