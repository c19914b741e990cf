#include "app/kelvanesettingsdialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kelvanewindow.h"
#include "app/timeintervalwidget.h"
#include "app/twodigitspinbox.h"
#include "model/kelvanesettings.h"

namespace {

QLabel* italicLabel(const QString& text, const char* name, QWidget* parent)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

// An explanation indented under its radio button.
void addIndented(QVBoxLayout* layout, QLabel* label)
{
    QHBoxLayout* row = new QHBoxLayout;
    row->addSpacing(24);
    row->addWidget(label);
    layout->addLayout(row);
}

}

KelvaneSettingsDialog::KelvaneSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KelvaneSettingsDialog"));
    setWindowTitle(tr("Kelvane Settings"));
    resize(482, 547);
    QVBoxLayout* layout = new QVBoxLayout(this);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget);

    programUpdateSettings = new QWidget;
    programUpdateSettings->setObjectName(QStringLiteral("programUpdateSettings"));
    QVBoxLayout* updates = new QVBoxLayout(programUpdateSettings);
    auto radio = [this](const QString& text, const char* name) {
        QRadioButton* button = new QRadioButton(text, programUpdateSettings);
        button->setObjectName(QLatin1String(name));
        button->setMaximumHeight(14);
        return button;
    };
    updateCheckStableRadio = radio(tr("Automatically check for stable updates when I load Kelvane"),
                                   "updateCheckStableRadio");
    updateCheckStableRadio->setChecked(true);
    label = italicLabel(tr("Only check for stable updates already tested by the community"), "label",
                        programUpdateSettings);
    updateCheckAllRadio = radio(tr("Automatically check for stable and beta updates when I load Kelvane"),
                                "updateCheckAllRadio");
    label_2 = italicLabel(tr("Check for all updates.  Get new features sooner, but before they've been tested for "
                             "bugs.  Help test and get more frequent updates."),
                          "label_2", programUpdateSettings);
    label_2->setWordWrap(true);
    updateCheckNeverRadio = radio(tr("Don't automatically check for updates."), "updateCheckNeverRadio");
    QButtonGroup* group = new QButtonGroup(this);
    for (QRadioButton* button : {updateCheckStableRadio, updateCheckAllRadio, updateCheckNeverRadio})
        group->addButton(button);
    updateCheckStableNowButton = new QPushButton(tr("Check for stable updates now"), programUpdateSettings);
    updateCheckStableNowButton->setObjectName(QStringLiteral("updateCheckStableNowButton"));
    updateCheckAllNowButton = new QPushButton(tr("Check for stable or beta updates now"), programUpdateSettings);
    updateCheckAllNowButton->setObjectName(QStringLiteral("updateCheckAllNowButton"));
    downloadStatusLabel = new QLabel(programUpdateSettings);
    downloadStatusLabel->setObjectName(QStringLiteral("downloadStatusLabel"));
    downloadStatusLabel->setWordWrap(true);
    updates->addWidget(updateCheckStableRadio);
    addIndented(updates, label);
    updates->addWidget(updateCheckAllRadio);
    addIndented(updates, label_2);
    updates->addWidget(updateCheckNeverRadio);
    updates->addSpacing(12);
    updates->addWidget(updateCheckStableNowButton);
    updates->addWidget(updateCheckAllNowButton);
    updates->addWidget(downloadStatusLabel);
    updates->addStretch();
    tabWidget->addTab(programUpdateSettings, tr("Program Updates"));

    autoSaveTab = new QWidget;
    autoSaveTab->setObjectName(QStringLiteral("autoSaveTab"));
    QVBoxLayout* autoSave = new QVBoxLayout(autoSaveTab);
    autoSaveGroupBox = new QGroupBox(tr("Enable AutoSave"), autoSaveTab);
    autoSaveGroupBox->setObjectName(QStringLiteral("autoSaveGroupBox"));
    autoSaveGroupBox->setCheckable(true);
    QVBoxLayout* inside = new QVBoxLayout(autoSaveGroupBox);
    QFormLayout* form = new QFormLayout;
    label_3 = new QLabel(tr("Frequency:"), autoSaveGroupBox);
    label_3->setObjectName(QStringLiteral("label_3"));
    timeIntervalWidget = new TimeIntervalWidget(autoSaveGroupBox);
    form->addRow(label_3, timeIntervalWidget);
    inside->addLayout(form);
    label_4 = italicLabel(tr("Enable AutoSave to have Kelvane automatically save a copy of your project to the project "
                             "directory with the name format projectName.auto.kelx (or .kelj) at the frequencyl you "
                             "set above (hours:minutes)"),
                          "label_4", autoSaveGroupBox);
    label_4->setWordWrap(true);
    inside->addWidget(label_4);
    autoSave->addWidget(autoSaveGroupBox);
    autoSave->addStretch();
    tabWidget->addTab(autoSaveTab, tr("AutoSave"));
    tabWidget->setCurrentIndex(0);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &KelvaneSettingsDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    switch (KelvaneSettings::updateCheckSettings) {
    case 2:
        updateCheckAllRadio->setChecked(true);
        break;
    case 1:
        updateCheckStableRadio->setChecked(true);
        break;
    case 0:
    case 3:
        updateCheckNeverRadio->setChecked(true);
        break;
    default:
        break;
    }
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Save Settings"));

    if (KelvaneWindow* window = KelvaneSettings::mainWindow) {
        window->settingsDialog = this;
        connect(updateCheckAllNowButton, &QPushButton::clicked, window, [window]() { window->checkForAnyUpdate(); });
        connect(updateCheckStableNowButton, &QPushButton::clicked, window,
                [window]() { window->checkForStableUpdate(); });
    }
    timeIntervalWidget->hourSpinBox->setValue(KelvaneSettings::autoSaveInterval / 60);
    timeIntervalWidget->minuteSpinBox->setValue(KelvaneSettings::autoSaveInterval % 60);
    autoSaveGroupBox->setChecked(KelvaneSettings::autoSaveEnabled);
}

KelvaneSettingsDialog::~KelvaneSettingsDialog()
{
    if (KelvaneWindow* window = KelvaneSettings::mainWindow) {
        if (window->settingsDialog == this)
            window->settingsDialog = nullptr;
    }
}

void KelvaneSettingsDialog::setDownloadStatus(const QString& newStatus)
{
    downloadStatusLabel->setText(newStatus);
}

void KelvaneSettingsDialog::on_buttonBox_accepted()
{
    if (updateCheckAllRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 2;
    else if (updateCheckStableRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 1;
    else if (updateCheckNeverRadio->isChecked())
        KelvaneSettings::updateCheckSettings = 3;
    KelvaneSettings::autoSaveInterval = timeIntervalWidget->minutes();
    KelvaneSettings::autoSaveEnabled = autoSaveGroupBox->isChecked();

    QSettings settings;
    settings.setValue(QStringLiteral("updateCheckSettings"), KelvaneSettings::updateCheckSettings);
    settings.setValue(QStringLiteral("autoSaveInterval"), KelvaneSettings::autoSaveInterval);
    settings.setValue(QStringLiteral("autoSaveEnabled"), KelvaneSettings::autoSaveEnabled);

    KelvaneWindow* window = KelvaneSettings::mainWindow;
    if (!window || !window->autoSaveTimer)
        return;
    const int interval =
        KelvaneWindow::autoSaveMilliseconds(KelvaneSettings::autoSaveEnabled, KelvaneSettings::autoSaveInterval);
    if (interval > 0)
        window->autoSaveTimer->start(interval);
    else
        window->autoSaveTimer->stop();
}
