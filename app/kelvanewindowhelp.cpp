// The window's settings, update-check and video-help commands.
#include "app/kelvanewindow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStatusBar>

#include "app/boundednetworkaccessmanager.h"
#include "app/kelvanefirstrunbasicwalkingdialog.h"
#include "app/kelvanesettingsdialog.h"
#include "app/makeraddresses.h"
#include "app/updateavailabledialog.h"

namespace {

// The build this program compares itself as.
const int BUILD_NUMBER = 20161222;
// The version page holds one number: a reply past this is not one.
const qint64 VERSION_PAGE_LIMIT = 64 * 1024;

}

// The leading underscore keeps this name out of Qt's on_<object>_<signal> pattern, so connecting
// by name passes it over. The dialog lives on the stack and exec blocks until it closes, though
// events, network replies among them, are still handled meanwhile.
void KelvaneWindow::_on_actionSettings_triggered()
{
    KelvaneSettingsDialog dialog(this);
    dialog.exec();
}

void KelvaneWindow::checkForStableUpdate(KelvaneSettingsDialog*)
{
    startUpdateCheck(false);
}

void KelvaneWindow::checkForAnyUpdate(KelvaneSettingsDialog*)
{
    startUpdateCheck(true);
}

void KelvaneWindow::startUpdateCheck(bool beta)
{
    if (settingsDialog)
        settingsDialog->setDownloadStatus(QString());
    checkingForBeta = beta;
    // Made on the first check and kept for later ones, so finished is connected once. Connecting
    // on each check would run fileDownloaded several times per reply.
    if (!networkManager) {
        // Redirects to the same or a safer scheme only; a reply too large or too slow is stopped.
        networkManager = new BoundedNetworkAccessManager(VERSION_PAGE_LIMIT, this);
        connect(networkManager, &QNetworkAccessManager::finished, this, &KelvaneWindow::fileDownloaded);
    }
    networkManager->get(QNetworkRequest(MakerAddresses::versionPage(beta)));
}

void KelvaneWindow::fileDownloaded(QNetworkReply* pReply)
{
    // The reply is still emitting its signal here, so deletion waits for the event loop.
    pReply->deleteLater();
    // Without an HTTP answer the attribute is empty and toInt gives 0, which the range test below
    // counts as a failure.
    const int status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString stopped = BoundedNetworkAccessManager::failure(pReply);
    if (!stopped.isEmpty() || pReply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        const QString reason = !stopped.isEmpty() ? stopped
                               : pReply->error() != QNetworkReply::NoError
                                   ? pReply->errorString()
                                   : tr("the server answered %1").arg(status);
        const QString text = tr("Update check failed: %1").arg(reason);
        reportUpdateCheck(text, text);
        return;
    }
    QByteArray body = pReply->read(VERSION_PAGE_LIMIT);
    // Only the text before the first zero byte is parsed, as bytes after it could spoil the
    // number.
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    const int newest = QString::fromUtf8(body).toInt();
    // A page holding 20170101 opens the dialog; 20161222, the same build, does not. Text that is
    // no number becomes 0 and also counts as no update.
    if (newest > BUILD_NUMBER) {
        UpdateAvailableDialog dialog(this, checkingForBeta);
        dialog.exec();
        return;
    }
    reportUpdateCheck(tr("Update check successful.  No new updates."),
                      tr("Update check successful.  You already have the latest version."));
}

void KelvaneWindow::reportUpdateCheck(const QString& inDialog, const QString& inStatusBar)
{
    if (settingsDialog)
        settingsDialog->setDownloadStatus(inDialog);
    else
        mainStatusBar->showMessage(inStatusBar, 5000);
}

void KelvaneWindow::showTutorialDialog()
{
    if (tutorialDialog)
        return;
    tutorialDialog = new KelvaneFirstRunBasicWalkingDialog(this);
    connect(tutorialDialog, &KelvaneFirstRunBasicWalkingDialog::recreateAfterDoom, this,
            &KelvaneWindow::_on_tutorialDialogDestroyed);
}

void KelvaneWindow::_on_tutorialDialogDestroyed(bool createNew)
{
    // Cleared before the call below, or the guard in showTutorialDialog would return without
    // making a new dialog.
    tutorialDialog = nullptr;
    if (createNew)
        showTutorialDialog();
}
