#include "app/resolvemissingfiledialog.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/resolvemissingimagestreeview.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"

ResolveMissingFileDialog::ResolveMissingFileDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ResolveMissingFileDialog"));
    setWindowTitle(tr("This project is missing images"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setAutoFillBackground(true);
    label = new QLabel(tr("This project is missing images"), this);
    label->setObjectName(QStringLiteral("label"));
    label_3 = new QLabel(tr("This usually happens if you save or move the Kelvane project away from it's original "
                            "project directory, or some of the original images has been removed or deleted.  Kelvane "
                            "does not save image data, so Kelvane needs to be able to find the image files at the "
                            "same relative path as when the project was first saved."),
                         this);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setWordWrap(true);
    label_4 = new QLabel(tr("Expected file structure:"), this);
    label_4->setObjectName(QStringLiteral("label_4"));
    kelvaneFileView = new ResolveMissingImagesTreeView(this, KelvaneSettings::mainKelx());
    kelvaneFileView->setObjectName(QStringLiteral("kelvaneFileView"));
    kelvaneFileView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    kelvaneFileView->setSelectionMode(QAbstractItemView::SingleSelection);
    showWhenMissingImagesCheckBox = new QCheckBox(tr("Show this each time a project is missing images."), this);
    showWhenMissingImagesCheckBox->setObjectName(QStringLiteral("showWhenMissingImagesCheckBox"));
    pushButton = new QPushButton(tr("Ok"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    for (QWidget* widget : std::initializer_list<QWidget*>{label_2, label, label_3, label_4, kelvaneFileView,
                                                           showWhenMissingImagesCheckBox, pushButton})
        layout->addWidget(widget);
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
    KelvaneSettings::showMessageAboutMissingImages = showWhenMissingImagesCheckBox->isChecked();
    QSettings().setValue(QStringLiteral("showMessageAboutMissingImages"),
                         KelvaneSettings::showMessageAboutMissingImages);
}
