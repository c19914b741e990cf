#include "app/kelvanefirstrunbasicwalkingdialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/makeraddresses.h"

const QString KelvaneFirstRunBasicWalkingDialog::quickTipUrl =
    QStringLiteral("/watch?v=kVqT1pLm2Qs&list=PLkelvaneQuickTips&index=1");
const QString KelvaneFirstRunBasicWalkingDialog::walkingAnimUrl =
    QStringLiteral("/watch?v=w4LkZr8cHdE&list=PLkelvaneInDepth&index=9");

KelvaneFirstRunBasicWalkingDialog::KelvaneFirstRunBasicWalkingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KelvaneFirstRunBasicWalkingDialog"));
    setWindowTitle(tr("Video Help"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(2, 2, 2, 2);
    QFont linkFont(QStringLiteral("Arial"), 10);
    linkFont.setUnderline(true);
    auto link = [this, layout, &linkFont](const QString& text, const char* name) {
        QToolButton* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setAutoRaise(true);
        button->setFont(linkFont);
        layout->addWidget(button);
        return button;
    };
    quickTipInBrowserButton = link(tr("Open Quick Tip Tutorial Playlist in Browser"), "quickTipInBrowserButton");
    inDepthInBrowserButton = link(tr("Open In Depth Tutorial Playlist in Browser"), "inDepthInBrowserButton");
    showAtStartupCheckbox = new QCheckBox(
        tr("Show this window at startup (can also be accessed from the help menu as 'Video Help')"), this);
    showAtStartupCheckbox->setObjectName(QStringLiteral("showAtStartupCheckbox"));
    QFont boxFont = showAtStartupCheckbox->font();
    boxFont.setPointSize(9);
    showAtStartupCheckbox->setFont(boxFont);
    layout->addWidget(showAtStartupCheckbox);
    connect(quickTipInBrowserButton, &QToolButton::clicked, this,
            &KelvaneFirstRunBasicWalkingDialog::on_quickTipInBrowserButton_clicked);
    connect(inDepthInBrowserButton, &QToolButton::clicked, this,
            &KelvaneFirstRunBasicWalkingDialog::on_inDepthInBrowserButton_clicked);

    setAttribute(Qt::WA_DeleteOnClose);
    showAtStartupCheckbox->setChecked(QSettings().value(QStringLiteral("showVideoHelpOnStartup"), true).toBool());
    switchToSocketlessMode();
    show();
}

KelvaneFirstRunBasicWalkingDialog::~KelvaneFirstRunBasicWalkingDialog()
{
    QSettings().setValue(QStringLiteral("showVideoHelpOnStartup"), showAtStartupCheckbox->isChecked());
    emit recreateAfterDoom(false);
}

void KelvaneFirstRunBasicWalkingDialog::switchToSocketlessMode()
{
    // Shown once, the layout has given every widget its size.
    show();
    hide();
    int width = 0;
    int height = 0;
    for (QWidget* part : {static_cast<QWidget*>(quickTipInBrowserButton),
                          static_cast<QWidget*>(inDepthInBrowserButton), static_cast<QWidget*>(showAtStartupCheckbox)}) {
        width = qMax(width, part->width());
        height = qMax(height, part->height());
    }
    setGeometry(QRect(geometry().topLeft(), QSize(width, height)));
}

void KelvaneFirstRunBasicWalkingDialog::on_quickTipInBrowserButton_clicked()
{
    QDesktopServices::openUrl(MakerAddresses::url(MakerAddresses::Videos, quickTipUrl));
}

void KelvaneFirstRunBasicWalkingDialog::on_inDepthInBrowserButton_clicked()
{
    QDesktopServices::openUrl(MakerAddresses::url(MakerAddresses::Videos, walkingAnimUrl));
}
