#include "app/updateavailabledialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include "app/makeraddresses.h"

UpdateAvailableDialog::UpdateAvailableDialog(QWidget* parent, bool beta) : QDialog(parent), beta(beta)
{
    setObjectName(QStringLiteral("UpdateAvailableDialog"));
    setWindowTitle(tr("Update Available"));
    resize(714, 474);
    QVBoxLayout* layout = new QVBoxLayout(this);
    label = new QLabel(tr("A new version of Kelvane is available for download!"), this);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    layout->addSpacing(10);
    label_2 = new QLabel(tr("Details:"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    layout->addWidget(label_2);
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    QVBoxLayout* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(0, 0, 0, 0);
    webView = new QWebView(frame);
    webView->setObjectName(QStringLiteral("webView"));
    // The page comes from the network: it may show itself, nothing more.
    QWebSettings* web = webView->settings();
    web->setAttribute(QWebSettings::JavascriptEnabled, false);
    web->setAttribute(QWebSettings::PluginsEnabled, false);
    web->setAttribute(QWebSettings::JavaEnabled, false);
    webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(webView, &QWebView::linkClicked, this, [](const QUrl& url) { QDesktopServices::openUrl(url); });
    webView->setUrl(QUrl(QStringLiteral("about:blank")));
    inside->addWidget(webView);
    layout->addWidget(frame);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UpdateAvailableDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    webView->load(MakerAddresses::changeLogPage(beta));
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Go to Download Page"));
}

void UpdateAvailableDialog::on_buttonBox_accepted()
{
    QDesktopServices::openUrl(MakerAddresses::downloadPage(beta));
}
