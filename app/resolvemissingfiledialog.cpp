#include "app/resolvemissingfiledialog.h"

#include <QCheckBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/file.h"
#include "document/folder.h"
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
    kelvaneFileView = new QTreeWidget(this);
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
    kelvaneFileView->setColumnCount(2);
    kelvaneFileView->setHeaderLabels({tr("Original File"), tr("Replacement File")});
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    for (int f = 0; document && f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        if (!folder)
            continue;
        QTreeWidgetItem* folderRow = new QTreeWidgetItem(kelvaneFileView, {folder->name(false)});
        folderRow->setIcon(0, folderIcon);
        for (int i = 0; i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (!file)
                continue;
            QTreeWidgetItem* fileRow = new QTreeWidgetItem(folderRow, {QFileInfo(file->fileName(true)).fileName()});
            fileRow->setIcon(0, QIcon(file->pixmap()));
        }
    }
    showWhenMissingImagesCheckBox->setChecked(KelvaneSettings::showMessageAboutMissingImages);
    kelvaneFileView->hideColumn(1);
    const QString projectFile = document ? document->projectFileName : QString();
    QTreeWidgetItem* projectRow = new QTreeWidgetItem(kelvaneFileView, {QFileInfo(projectFile).fileName()});
    projectRow->setIcon(0, QFileIconProvider().icon(QFileInfo(projectFile)));
    kelvaneFileView->setCurrentItem(projectRow);
    kelvaneFileView->scrollToBottom();
    kelvaneFileView->setHeaderLabels({KelvaneSettings::filePath()});
    connect(pushButton, &QPushButton::clicked, this, &QWidget::close);
}

ResolveMissingFileDialog::~ResolveMissingFileDialog()
{
    KelvaneSettings::showMessageAboutMissingImages = showWhenMissingImagesCheckBox->isChecked();
    QSettings().setValue(QStringLiteral("showMessageAboutMissingImages"),
                         KelvaneSettings::showMessageAboutMissingImages);
}
