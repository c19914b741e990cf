/*
 * Collects the settings of a batch image export and starts it. OK first closes the dialog and then
 * runs exportPressed(), as slots run in the order they were connected; that writes the tree's
 * edited intervals back and passes the checked animations to ExportRun::startBatch().
 */
#include "export/batchexportframesdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "export/animationlengthtreeview.h"
#include "export/exportrun.h"
#include "export/exportsettings.h"

BatchExportFramesDialog::BatchExportFramesDialog(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Apply Changes and Export"));

    connect(ui.allowEditingCheckBox, &QCheckBox::toggled, this, &BatchExportFramesDialog::allowEditingToggled);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &BatchExportFramesDialog::exportPressed);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BatchExportFramesDialog::exportPressed()
{
    ui.animLengthTreeView->setAnimIntervalsToSelfCommand();
    // The chosen type, scale and fill go to the image export run, one file set per animation.
    ExportSettings settings;
    // The radio buttons are tried in turn; with neither of the first two checked, numbered PNGs
    // are the result.
    settings.fileType = ui.gifRadio->isChecked()                 ? ExportSettings::Gif
                        : ui.spriteStringSheetRadio->isChecked() ? ExportSettings::SpriteSheet
                                                                 : ExportSettings::NumberedPngs;
    settings.widthPercent = ui.outputPngWidthSpinBox->value();
    settings.heightPercent = ui.outputPngHeightSpinBox->value();
    settings.fillBackground = ui.fillBackgroundCheckBox->isChecked();
    // The three lists are read from the same checked rows, so entry i of each describes one
    // animation; startBatch() refuses lists of unequal length.
    ExportRun::startBatch(this, settings, ui.animLengthTreeView->selectedAnimations(),
                          ui.animLengthTreeView->selectedAnimationFrameCounts(false),
                          ui.animLengthTreeView->selectedAnimationIntervals());
}

void BatchExportFramesDialog::allowEditingToggled(bool checked)
{
    ui.animLengthTreeView->setEnabled(checked);
    if (!checked)
        ui.animLengthTreeView->setTreeToKelx();
}
