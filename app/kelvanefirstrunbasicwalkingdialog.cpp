/*
 * Shows the two tutorial links and a check box in a window that manages its own life: the
 * constructor fills it, fits its size and shows it, and closing it deletes it. The check box is
 * read from QSettings at construction and written back only by the destructor, so ticking it
 * stores nothing by itself.
 */
#include "app/kelvanefirstrunbasicwalkingdialog.h"

#include <QDesktopServices>
#include <QSettings>

#include "app/makeraddresses.h"
#include "panels/windowplacement.h"

const QString KelvaneFirstRunBasicWalkingDialog::quickTipUrl =
    QStringLiteral("/watch?v=kVqT1pLm2Qs&list=PLkelvaneQuickTips&index=1");
const QString KelvaneFirstRunBasicWalkingDialog::walkingAnimUrl =
    QStringLiteral("/watch?v=w4LkZr8cHdE&list=PLkelvaneInDepth&index=9");

KelvaneFirstRunBasicWalkingDialog::KelvaneFirstRunBasicWalkingDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(quickTipInBrowserButton, &QToolButton::clicked, this,
            &KelvaneFirstRunBasicWalkingDialog::on_quickTipInBrowserButton_clicked);
    connect(inDepthInBrowserButton, &QToolButton::clicked, this,
            &KelvaneFirstRunBasicWalkingDialog::on_inDepthInBrowserButton_clicked);

    setAttribute(Qt::WA_DeleteOnClose);
    // A missing key counts as true, the same default the main window uses when it decides at
    // start-up whether to open this dialog.
    showAtStartupCheckbox->setChecked(QSettings().value(QStringLiteral("showVideoHelpOnStartup"), true).toBool());
    switchToSocketlessMode();
    show();
}

KelvaneFirstRunBasicWalkingDialog::~KelvaneFirstRunBasicWalkingDialog()
{
    // The check box is a child widget, which the base class destructor deletes later, so it can
    // still be read here.
    QSettings().setValue(QStringLiteral("showVideoHelpOnStartup"), showAtStartupCheckbox->isChecked());
    emit recreateAfterDoom(false);
}

void KelvaneFirstRunBasicWalkingDialog::switchToSocketlessMode()
{
    // Laid out as shown, every widget has its size; the dialog is shown once, at the end.
    sizeAsShown(this);
    int width = 0;
    int height = 0;
    // Width and height are maximised separately and may come from different widgets: parts of
    // 200x30 and 150x40 give 200x40.
    for (QWidget* part : {static_cast<QWidget*>(quickTipInBrowserButton),
                          static_cast<QWidget*>(inDepthInBrowserButton), static_cast<QWidget*>(showAtStartupCheckbox)}) {
        width = qMax(width, part->width());
        height = qMax(height, part->height());
    }
    // Only sized: a dialog nobody moved opens centred over the window, clear of its menu bar.
    resize(width, height);
}

void KelvaneFirstRunBasicWalkingDialog::on_quickTipInBrowserButton_clicked()
{
    QDesktopServices::openUrl(MakerAddresses::url(MakerAddresses::Videos, quickTipUrl));
}

void KelvaneFirstRunBasicWalkingDialog::on_inDepthInBrowserButton_clicked()
{
    QDesktopServices::openUrl(MakerAddresses::url(MakerAddresses::Videos, walkingAnimUrl));
}
