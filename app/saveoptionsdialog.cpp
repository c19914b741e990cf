/*
 * Shows the save preferences held in KelvaneSettings as check boxes and writes them back on Ok or
 * Apply. Ok reaches on_buttonBox_accepted() through the name-based connection that setupUi()
 * makes, Apply through an explicit one. Cancel leaves the flags behind the check boxes as they
 * were.
 */
#include "app/saveoptionsdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>

#include "model/kelvanesettings.h"

SaveOptionsDialog::SaveOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QSettings().setValue(QStringLiteral("openGLEnabled"), KelvaneSettings::openGLEnabled);
    saveFrameInfo->setChecked(KelvaneSettings::saveSpriteFrameData);
    saveAnimAbsPositionCheckBox->setChecked(KelvaneSettings::saveAbsoluteAnimationPoseData);
    saveObjInfoNamesUniqueToFileCheckBox->setChecked(KelvaneSettings::saveObjInfoNamesUniqueToFile);
    prettifyXML->setChecked(KelvaneSettings::prettifyXML);
    prettifyJson->setChecked(KelvaneSettings::prettifyJson);
    alsoSaveKelxWithKeljCheckBox->setChecked(KelvaneSettings::alsoSaveKelxWithKelj);
    // Apply does not make the button box emit accepted(), so it needs its own connection; it also
    // closes the dialog.
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &SaveOptionsDialog::on_buttonBox_accepted);
}

void SaveOptionsDialog::on_buttonBox_accepted()
{
    QSettings settings;
    // The flag is taken by reference, so the KelvaneSettings member changes first and the stored
    // value is read from it.
    auto store = [&settings](QCheckBox* box, bool& flag, const char* key) {
        flag = box->isChecked();
        settings.setValue(QString::fromLatin1(key), flag);
    };
    store(saveAnimAbsPositionCheckBox, KelvaneSettings::saveAbsoluteAnimationPoseData,
          "saveAbsoluteAnimationPoseData");
    store(saveFrameInfo, KelvaneSettings::saveSpriteFrameData, "saveSpriteFrameData");
    store(saveObjInfoNamesUniqueToFileCheckBox, KelvaneSettings::saveObjInfoNamesUniqueToFile,
          "saveObjInfoNamesUniqueToFile");
    store(prettifyXML, KelvaneSettings::prettifyXML, "prettifyXML");
    store(prettifyJson, KelvaneSettings::prettifyJson, "prettifyJson");
    store(alsoSaveKelxWithKeljCheckBox, KelvaneSettings::alsoSaveKelxWithKelj, "alsoSaveKelxWithKelj");
    // The dialog is run with exec(): end it, then let it go.
    accept();
    // Deferred deletion lets this slot and exec() return first; the dialog has to be created with
    // new.
    deleteLater();
}
