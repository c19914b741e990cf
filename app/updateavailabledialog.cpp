#include "app/updateavailabledialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include "app/boundednetworkaccessmanager.h"
#include "app/makeraddresses.h"

namespace {

// A change log is a few hundred KB at most.
const qint64 CHANGE_LOG_LIMIT = 1024 * 1024;

// Unstyled text on the dialog's dark ground would be black on dark grey: the
// page's own styles still win over these.
const char* const READABLE_DEFAULTS = "html { color: #d8d8d8; background-color: #323232; }"
                                      " a { color: #ffb454; }";

}

UpdateAvailableDialog::UpdateAvailableDialog(QWidget* parent, bool beta) : QDialog(parent), beta(beta)
{
    setupUi(this);
    // The page comes from the network: it may show itself, nothing more.
    QWebSettings* web = webView->settings();
    web->setAttribute(QWebSettings::JavascriptEnabled, false);
    web->setAttribute(QWebSettings::PluginsEnabled, false);
    web->setAttribute(QWebSettings::JavaEnabled, false);
    web->setUserStyleSheetUrl(QUrl(QStringLiteral("data:text/css;charset=utf-8;base64,")
                                   + QString::fromLatin1(QByteArray(READABLE_DEFAULTS).toBase64())));
    // The log loads under the update check's rules: no redirect to a less safe
    // scheme, and a reply too large or too slow is stopped, with a note in its place.
    auto* network = new BoundedNetworkAccessManager(CHANGE_LOG_LIMIT, webView->page());
    webView->page()->setNetworkAccessManager(network);
    const QUrl changeLog = MakerAddresses::changeLogPage(beta);
    connect(network, &QNetworkAccessManager::finished, this, [this, changeLog](QNetworkReply* reply) {
        const QString why = BoundedNetworkAccessManager::failure(reply);
        if (why.isEmpty() || reply->request().url() != changeLog)
            return;
        const QString note = tr("The change log could not be shown: %1.").arg(why).toHtmlEscaped();
        QTimer::singleShot(0, this, [this, note]() { webView->setHtml(QStringLiteral("<p>") + note + "</p>"); });
    });
    webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(webView, &QWebView::linkClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    webView->setUrl(QUrl(QStringLiteral("about:blank")));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UpdateAvailableDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    webView->load(changeLog);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Go to Download Page"));
}

void UpdateAvailableDialog::on_buttonBox_accepted()
{
    QDesktopServices::openUrl(MakerAddresses::downloadPage(beta));
}
