#include "app/saveoptionsdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "model/kelvanesettings.h"

SaveOptionsDialog::SaveOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SaveOptionsDialog"));
    setWindowTitle(tr("Custom Save Options"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    auto box = [this](QGroupBox* group, const char* name, const QString& text) {
        QCheckBox* check = new QCheckBox(text, group);
        check->setObjectName(QString::fromLatin1(name));
        group->layout()->addWidget(check);
        return check;
    };
    groupBox_2 = new QGroupBox(tr("Save Formatting"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setLayout(new QVBoxLayout);
    prettifyXML = box(groupBox_2, "prettifyXML", tr("Prettify XML"));
    prettifyJson = box(groupBox_2, "prettifyJson", tr("Prettify Json"));
    groupBox = new QGroupBox(tr("Additional Data for Authoring Tools"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setLayout(new QVBoxLayout);
    saveFrameInfo = box(groupBox, "saveFrameInfo", tr("Save sprite object/frame data in obj_info tags"));
    saveAnimAbsPositionCheckBox = box(groupBox, "saveAnimAbsPositionCheckBox",
                                      tr("Save initial animation position as absolute values"));
    saveObjInfoNamesUniqueToFileCheckBox = box(groupBox, "saveObjInfoNamesUniqueToFileCheckBox",
                                               tr("Make object names in obj_info tags unique to the entire file"));
    alsoSaveKelxWithKeljCheckBox =
        box(groupBox, "alsoSaveKelxWithKeljCheckBox",
            tr("Also save and automatically overwrite kelx file when saving kelj files"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(groupBox_2);
    layout->addWidget(groupBox);
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);

    QSettings().setValue(QStringLiteral("openGLEnabled"), KelvaneSettings::openGLEnabled);
    saveFrameInfo->setChecked(KelvaneSettings::saveSpriteFrameData);
    saveAnimAbsPositionCheckBox->setChecked(KelvaneSettings::saveAbsoluteAnimationPoseData);
    saveObjInfoNamesUniqueToFileCheckBox->setChecked(KelvaneSettings::saveObjInfoNamesUniqueToFile);
    prettifyXML->setChecked(KelvaneSettings::prettifyXML);
    prettifyJson->setChecked(KelvaneSettings::prettifyJson);
    alsoSaveKelxWithKeljCheckBox->setChecked(KelvaneSettings::alsoSaveKelxWithKelj);
    connect(buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &SaveOptionsDialog::on_buttonBox_accepted);
}

void SaveOptionsDialog::on_buttonBox_accepted()
{
    QSettings settings;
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
    deleteLater();
}
