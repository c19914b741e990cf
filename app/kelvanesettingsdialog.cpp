/*
 * Copies the update-check and autosave settings into the form when built and writes them back only
 * when the form is accepted; rejecting it leaves them as they were. Saving updates the
 * KelvaneSettings values first, then QSettings from them, then the main window's autosave timer,
 * so a new interval applies without a restart.
 */
#include "app/kelvanesettingsdialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "app/kelvanewindow.h"
#include "app/timeintervalwidget.h"
#include "app/twodigitspinbox.h"
#include "canvas/editorcontext.h"
#include "model/kelvanesettings.h"

KelvaneSettingsDialog::KelvaneSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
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
    // 0 means no choice was made yet and has the main window ask at start-up; 3 is a chosen
    // "never". Both show as never, and saving that stores 3, which ends the question.
    case 0:
    case 3:
        updateCheckNeverRadio->setChecked(true);
        break;
    default:
        break;
    }
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Save Settings"));

    if (KelvaneWindow* window = EditorContext::mainWindow) {
        window->settingsDialog = this;
        connect(updateCheckAllNowButton, &QPushButton::clicked, window, [window]() { window->checkForAnyUpdate(); });
        connect(updateCheckStableNowButton, &QPushButton::clicked, window,
                [window]() { window->checkForStableUpdate(); });
    }
    // The interval is kept in minutes: 125 shows as 2 hours and 5 minutes.
    timeIntervalWidget->hourSpinBox->setValue(KelvaneSettings::autoSaveInterval / 60);
    timeIntervalWidget->minuteSpinBox->setValue(KelvaneSettings::autoSaveInterval % 60);
    autoSaveGroupBox->setChecked(KelvaneSettings::autoSaveEnabled);
}

KelvaneSettingsDialog::~KelvaneSettingsDialog()
{
    if (KelvaneWindow* window = EditorContext::mainWindow) {
        // A later dialog may have registered itself meanwhile; its pointer must survive the end of
        // this one.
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

    KelvaneWindow* window = EditorContext::mainWindow;
    // The values are already stored, so without a window or timer they wait for the next start.
    if (!window || !window->autoSaveTimer)
        return;
    const int interval =
        KelvaneWindow::autoSaveMilliseconds(KelvaneSettings::autoSaveEnabled, KelvaneSettings::autoSaveInterval);
    // With autosave on, 5 minutes give 300000 ms; switched off, or at 0 minutes, the result is -1
    // and the timer stops. Starting a running timer begins its countdown anew.
    if (interval > 0)
        window->autoSaveTimer->start(interval);
    else
        window->autoSaveTimer->stop();
}
