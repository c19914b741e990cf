#include "app/updatecheckoptionsdialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "model/kelvanesettings.h"

UpdateCheckOptionsDialog::UpdateCheckOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateCheckOptionsDialog"));
    setWindowTitle(tr("Automatic Update Settings"));
    resize(529, 331);
    QVBoxLayout* layout = new QVBoxLayout(this);
    auto radio = [this](const QString& text, const char* name) {
        QRadioButton* button = new QRadioButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setMaximumHeight(14);
        return button;
    };
    auto explanation = [this, layout](const QString& text, const char* name) {
        QLabel* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
        label->setWordWrap(true);
        QHBoxLayout* row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(label);
        layout->addLayout(row);
        return label;
    };
    updateCheckStableRadio = radio(tr("Automatically check for stable updates when I load Kelvane"),
                                   "updateCheckStableRadio");
    updateCheckStableRadio->setChecked(true);
    layout->addWidget(updateCheckStableRadio);
    label = explanation(tr("Only check for stable updates already tested by the community"), "label");
    updateCheckAllRadio = radio(tr("Automatically check for stable and beta updates when I load Kelvane"),
                                "updateCheckAllRadio");
    layout->addWidget(updateCheckAllRadio);
    label_2 = explanation(tr("Check for all updates.  Get new features sooner, but before they've been tested for "
                             "bugs.  Help test and get more frequent updates."),
                          "label_2");
    updateCheckNeverRadio = radio(tr("Don't automatically check for updates."), "updateCheckNeverRadio");
    layout->addWidget(updateCheckNeverRadio);
    QButtonGroup* group = new QButtonGroup(this);
    for (QRadioButton* button : {updateCheckStableRadio, updateCheckAllRadio, updateCheckNeverRadio})
        group->addButton(button);
    label_3 = new QLabel(tr("You can manually check for updates or change your automatic update settings later under "
                            "'Settings...' in the 'Edit' Menu"),
                         this);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setFrameShape(QFrame::Box);
    label_3->setWordWrap(true);
    layout->addWidget(label_3);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UpdateCheckOptionsDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Save Settings"));
}

void UpdateCheckOptionsDialog::on_buttonBox_accepted()
{
    if (updateCheckAllRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 2;
    else if (updateCheckNeverRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 3;
    else
        KelvaneSettings::updateCheckSettings = 1;
    QSettings().setValue(QStringLiteral("updateCheckSettings"), KelvaneSettings::updateCheckSettings);
}
