/*
 * Builds the tree of expected folders and files for the main document, adds the project file as
 * its last row, and selects that row. The constructor reads the check box state from
 * KelvaneSettings and the destructor writes it back, so closing the dialog is what stores the
 * choice.
 */
#include "app/resolvemissingfiledialog.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStandardItemModel>

#include "app/resolvemissingimagestreeview.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

ResolveMissingFileDialog::ResolveMissingFileDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // Closing deletes the dialog and so runs the destructor that stores the check box; the dialog
    // therefore has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    KelvaneSettings::shownMissingImagesOnceForThisFile = true;
    KelxData* document = KelvaneSettings::mainKelx();
    kelvaneFileView->populateWithFolders(document);
    showWhenMissingImagesCheckBox->setChecked(KelvaneSettings::showMessageAboutMissingImages);
    kelvaneFileView->hideColumn(1);
    QStandardItemModel* rows = kelvaneFileView->model();
    const QString projectFile = document ? document->projectFileName : QString();
    QStandardItem* projectRow = new QStandardItem(QFileIconProvider().icon(QFileInfo(projectFile)),
                                                  QFileInfo(projectFile).fileName());
    projectRow->setEditable(false);
    rows->appendRow(projectRow);
    kelvaneFileView->setCurrentIndex(projectRow->index());
    kelvaneFileView->scrollToBottom();
    rows->setHorizontalHeaderLabels({KelvaneSettings::filePath()});
    connect(pushButton, &QPushButton::clicked, this, &QWidget::close);
}

ResolveMissingFileDialog::~ResolveMissingFileDialog()
{
    // The check box is still alive here, as QWidget deletes its children after this body.
    KelvaneSettings::showMessageAboutMissingImages = showWhenMissingImagesCheckBox->isChecked();
    QSettings().setValue(QStringLiteral("showMessageAboutMissingImages"),
                         KelvaneSettings::showMessageAboutMissingImages);
}
