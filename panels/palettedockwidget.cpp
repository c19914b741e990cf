/*
 * Wires up the palette dock and holds which Alt + click tool is equipped. The tool changes through
 * the combo box or through setToolIndex(), and both routes use the same index order. The file view
 * supplies the document and does the pivot copying and pasting, while the reload button refreshes
 * icons, pixmaps, palette changes and missing images in that order.
 */
#include "panels/palettedockwidget.h"

#include <QComboBox>
#include <QStyledItemDelegate>

#include "document/kelxdata.h"
#include "document/paletteswapjob.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paletteiconprovider.h"
#include "panels/persistenttableview.h"
#include "panels/spritesheetlistview.h"

PaletteDockWidget::PaletteDockWidget(QWidget* parent) : QDockWidget(parent)
{
    ui.setupUi(this);

    fileview()->window = parent;
    ui.spriteAndSpriteSheetWidget->ui.spriteSheetView->window = parent;
    connect(ui.showUsedObjectsCheckBox, &QCheckBox::clicked, ui.tableView,
            [this]() { ui.tableView->refreshToEntityInstance(); });
    ui.tableView->paletteDock = this;
    for (int i = 0; i < ui.comboBox->count(); ++i)
        toolItemTexts.append(ui.comboBox->itemText(i));
    // Read before any item gets a colour of its own, as it is what the items that are not current
    // are set back to.
    toolTextColor = ui.comboBox->palette().color(QPalette::WindowText);
    // This delegate paints the foreground and background roles that
    // on_comboBox_currentIndexChanged() sets on the items.
    ui.comboBox->setItemDelegate(new QStyledItemDelegate(ui.comboBox));

    connect(ui.comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PaletteDockWidget::on_comboBox_currentIndexChanged);
    connect(ui.copyPivotButton, &QPushButton::pressed, this, &PaletteDockWidget::on_copyPivotButton_pressed);
    connect(ui.pastePivotButton, &QPushButton::pressed, this, &PaletteDockWidget::on_pastePivotButton_pressed);
    connect(ui.reloadImagesButton, &QPushButton::pressed, this, &PaletteDockWidget::on_reloadImagesButton_pressed);
}

void PaletteDockWidget::setToolIndex(int index)
{
    // An index outside 0 to 2 clears the choice: 5 becomes -1 in the box and Nothing in equipped.
    ui.comboBox->setCurrentIndex(index >= 0 && index <= 2 ? index : -1);
    // Set here as well, since the combo box emits no change signal when the index is the one it
    // already has.
    equipped = index == 0 ? Bone : index == 1 ? Box : index == 2 ? Point : Nothing;
}

FileView* PaletteDockWidget::fileview() const
{
    return ui.spriteAndSpriteSheetWidget->ui.fileView;
}

KelxData* PaletteDockWidget::model() const
{
    return fileview()->kelxData;
}

void PaletteDockWidget::on_comboBox_currentIndexChanged(int newIndex)
{
    equipped = newIndex == 0 ? Bone : newIndex == 1 ? Box : newIndex == 2 ? Point : Nothing;
    // Every known item is recoloured, not just the new one, so the mark on the item chosen before
    // goes away. The alpha of 0 gives the others a see-through background.
    for (int i = 0; i < ui.comboBox->count() && i < toolItemTexts.size(); ++i) {
        const bool current = i == ui.comboBox->currentIndex();
        ui.comboBox->setItemData(i, current ? QColor(0, 0, 0) : toolTextColor, Qt::ForegroundRole);
        ui.comboBox->setItemData(i, current ? QColor(241, 151, 44) : QColor(255, 255, 255, 0), Qt::BackgroundRole);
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
    // The model is handed the provider it already has, and the viewport is then repainted; no new
    // provider is made.
    if (KelvaneFileModel* files = fileview()->model()) {
        QFileIconProvider* provider = files->iconProvider();
        files->setIconProvider(provider);
        fileview()->viewport()->update();
    }
    document->refreshAllPixmaps();
    document->paletteChanges.refreshPaletteChanges();
    // Comes after the pixmap refresh, and is left out when no main entity is current.
    if (Entity* entity = KelvaneSettings::currentMainEntity())
        PaletteSwapJob::startOn(document, entity->paletteSwaps);
    document->attemptMissingImageResolution();
}
