#include "panels/palettedockwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paletteiconprovider.h"
#include "panels/persistenttableview.h"
#include "panels/spritesheetlistview.h"

namespace {

QPushButton* iconButton(QWidget* parent, const char* name, const char* icon, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(tip);
    button->setStatusTip(tip);
    return button;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}

PaletteDockWidget::PaletteDockWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("PaletteDockWidget"));
    setWindowTitle(tr("Palette"));
    resize(248, 188);
    setMinimumSize(248, 188);
    setAutoFillBackground(true);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* contents = new QWidget(this);
    auto* layout = new QVBoxLayout(contents);
    auto* toolRow = new QHBoxLayout;
    label_2 = namedLabel(contents, "label_2", tr("Alt + Click:"));
    label_2->setFixedHeight(20);
    comboBox = new QComboBox(contents);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->addItem(QIcon(QStringLiteral(":/images/boneicon.png")), tr("create bone"));
    comboBox->addItem(QIcon(QStringLiteral(":/images/boxicon.png")), tr("create box"));
    comboBox->addItem(QIcon(QStringLiteral(":/images/dotIcon.png")), tr("create point"));
    comboBox->setMinimumSize(130, 10);
    comboBox->setMaximumSize(150, 20);
    comboBox->setIconSize(QSize(16, 16));
    comboBox->setFrame(false);
    comboBox->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item:hover { color: white; background: white; }\n"
                       "QComboBox QAbstractItemView::item:selected { color: black; background: #d59e5d; }"));
    toolRow->addWidget(label_2);
    toolRow->addWidget(comboBox);
    toolRow->addStretch();
    layout->addLayout(toolRow);

    tabWidget = new QTabWidget(contents);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setTabPosition(QTabWidget::South);
    tabWidget->setTabShape(QTabWidget::Triangular);
    tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto* filesLayout = new QVBoxLayout(tab);
    auto* pivotRow = new QHBoxLayout;
    label_3 = namedLabel(tab, "label_3", tr("Default Pivot: "));
    copyPivotButton = iconButton(tab, "copyPivotButton", ":/images/page_copy.png", tr("Copy Default Pivot Points"));
    pastePivotButton =
        iconButton(tab, "pastePivotButton", ":/images/page_paste.png", tr("Paste Default Pivot Points"));
    reloadImagesButton =
        iconButton(tab, "reloadImagesButton", ":/images/arrow_refresh.png", tr("Reload all images"));
    pivotRow->addWidget(label_3);
    pivotRow->addWidget(copyPivotButton);
    pivotRow->addWidget(pastePivotButton);
    pivotRow->addStretch();
    pivotRow->addWidget(reloadImagesButton);
    filesLayout->addLayout(pivotRow);
    spriteAndSpriteSheetWidget = new FileAndSpriteSheetWidget(tab);
    spriteAndSpriteSheetWidget->setObjectName(QStringLiteral("spriteAndSpriteSheetWidget"));
    filesLayout->addWidget(spriteAndSpriteSheetWidget);
    auto* newItemsRow = new QHBoxLayout;
    label = namedLabel(tab, "label", tr("Drag new items as"));
    newItemsAsCombo = new QComboBox(tab);
    newItemsAsCombo->setObjectName(QStringLiteral("newItemsAsCombo"));
    newItemsAsCombo->addItems({QStringLiteral("sprites"), QStringLiteral("skins")});
    newItemsRow->addWidget(label);
    newItemsRow->addWidget(newItemsAsCombo);
    filesLayout->addLayout(newItemsRow);
    tabWidget->addTab(tab, tr("Files"));

    tab_2 = new QWidget;
    tab_2->setObjectName(QStringLiteral("tab_2"));
    auto* objectsLayout = new QVBoxLayout(tab_2);
    showUsedObjectsCheckBox = new QCheckBox(tr("Show objects already in current frame"), tab_2);
    showUsedObjectsCheckBox->setObjectName(QStringLiteral("showUsedObjectsCheckBox"));
    tableView = new PersistentTableView(tab_2);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setEditTriggers(QAbstractItemView::DoubleClicked);
    tableView->setDragDropMode(QAbstractItemView::NoDragDrop);
    tableView->setDefaultDropAction(Qt::IgnoreAction);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tableView->horizontalHeader()->hide();
    tableView->verticalHeader()->hide();
    objectsLayout->addWidget(showUsedObjectsCheckBox);
    objectsLayout->addWidget(tableView);
    tabWidget->addTab(tab_2, tr("Objects"));
    tabWidget->setCurrentIndex(0);
    layout->addWidget(tabWidget);
    setWidget(contents);

    fileview()->window = parent;
    spriteAndSpriteSheetWidget->spriteSheetView->window = parent;
    connect(showUsedObjectsCheckBox, &QCheckBox::clicked, tableView,
            [this]() { tableView->refreshToEntityInstance(); });
    tableView->paletteDock = this;
    for (int i = 0; i < comboBox->count(); ++i)
        toolItemTexts.append(comboBox->itemText(i));
    toolTextColor = comboBox->palette().color(QPalette::WindowText);
    comboBox->setItemDelegate(new QStyledItemDelegate(comboBox));

    connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PaletteDockWidget::on_comboBox_currentIndexChanged);
    connect(copyPivotButton, &QPushButton::pressed, this, &PaletteDockWidget::on_copyPivotButton_pressed);
    connect(pastePivotButton, &QPushButton::pressed, this, &PaletteDockWidget::on_pastePivotButton_pressed);
    connect(reloadImagesButton, &QPushButton::pressed, this, &PaletteDockWidget::on_reloadImagesButton_pressed);
}

void PaletteDockWidget::setToolIndex(int index)
{
    comboBox->setCurrentIndex(index >= 0 && index <= 2 ? index : -1);
    equipped = index == 0 ? Bone : index == 1 ? Box : index == 2 ? Point : Nothing;
}

FileView* PaletteDockWidget::fileview() const
{
    return spriteAndSpriteSheetWidget->fileView;
}

KelxData* PaletteDockWidget::model() const
{
    return fileview()->kelxData;
}

void PaletteDockWidget::on_comboBox_currentIndexChanged(int newIndex)
{
    equipped = newIndex == 0 ? Bone : newIndex == 1 ? Box : newIndex == 2 ? Point : Nothing;
    for (int i = 0; i < comboBox->count() && i < toolItemTexts.size(); ++i) {
        const bool current = i == comboBox->currentIndex();
        comboBox->setItemData(i, current ? QColor(0, 0, 0) : toolTextColor, Qt::ForegroundRole);
        comboBox->setItemData(i, current ? QColor(241, 151, 44) : QColor(255, 255, 255, 0), Qt::BackgroundRole);
    }
}

void PaletteDockWidget::on_copyPivotButton_pressed()
{
    fileview()->copyPivot();
}

void PaletteDockWidget::on_pastePivotButton_pressed()
{
    fileview()->pastePivot();
}

void PaletteDockWidget::on_reloadImagesButton_pressed()
{
    KelxData* document = model();
    if (!document)
        return;
    if (KelvaneFileModel* files = fileview()->model()) {
        QFileIconProvider* provider = files->iconProvider();
        files->setIconProvider(provider);
        fileview()->viewport()->update();
    }
    document->refreshAllPixmaps();
    document->paletteChanges.refreshPaletteChanges();
    if (Entity* entity = KelvaneSettings::currentMainEntity()) {
        QStringList swaps = entity->paletteSwaps;
        document->applyPaletteSwaps(&swaps, false);
    }
    document->attemptMissingImageResolution();
}
