#include "export/batchexportframesdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "export/animationlengthtreeview.h"
#include "export/exportrun.h"
#include "export/exportsettings.h"

namespace {

QDoubleSpinBox* percentBox(QWidget* parent, const QString& name, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(4);
    box->setMaximum(maximum);
    box->setValue(100.0);
    box->setSuffix(QStringLiteral("%"));
    return box;
}

}

BatchExportFramesDialog::BatchExportFramesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchExportFramesDialog"));
    resize(816, 736);
    setWindowTitle(tr("Batch Image Export"));
    auto* layout = new QVBoxLayout(this);

    allowEditingCheckBox = new QCheckBox(tr("Edit Animation Frame Intervals"), this);
    allowEditingCheckBox->setObjectName(QStringLiteral("allowEditingCheckBox"));
    allowEditingCheckBox->setChecked(true);
    animLengthTreeView = new AnimationLengthTreeView(this);
    animLengthTreeView->setObjectName(QStringLiteral("animLengthTreeView"));

    groupBox = new QGroupBox(tr("output file type"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* typeLayout = new QVBoxLayout(groupBox);
    separateImagesRadio = new QRadioButton(tr("separate numbered image files"), groupBox);
    separateImagesRadio->setObjectName(QStringLiteral("separateImagesRadio"));
    separateImagesRadio->setChecked(true);
    spriteStringSheetRadio = new QRadioButton(tr("sprite strip or sprite sheet"), groupBox);
    spriteStringSheetRadio->setObjectName(QStringLiteral("spriteStringSheetRadio"));
    gifRadio = new QRadioButton(tr("animated gif"), groupBox);
    gifRadio->setObjectName(QStringLiteral("gifRadio"));
    for (QRadioButton* radio : {separateImagesRadio, spriteStringSheetRadio, gifRadio})
        typeLayout->addWidget(radio);

    outputPngGroupBox = new QGroupBox(tr("output scale"), this);
    outputPngGroupBox->setObjectName(QStringLiteral("outputPngGroupBox"));
    auto* scaleLayout = new QGridLayout(outputPngGroupBox);
    outputPngConstrainProportionsCheckBox = new QCheckBox(tr("constrain proportions"), outputPngGroupBox);
    outputPngConstrainProportionsCheckBox->setObjectName(QStringLiteral("outputPngConstrainProportionsCheckBox"));
    outputPngWidthSpinBox = percentBox(outputPngGroupBox, QStringLiteral("outputPngWidthSpinBox"), 650000.0);
    outputPngHeightSpinBox = percentBox(outputPngGroupBox, QStringLiteral("outputPngHeightSpinBox"), 65000.0);
    scaleLayout->addWidget(outputPngConstrainProportionsCheckBox, 0, 0, 1, 2);
    scaleLayout->addWidget(new QLabel(tr("width:"), outputPngGroupBox), 1, 0);
    scaleLayout->addWidget(outputPngWidthSpinBox, 1, 1);
    scaleLayout->addWidget(new QLabel(tr("height:"), outputPngGroupBox), 2, 0);
    scaleLayout->addWidget(outputPngHeightSpinBox, 2, 1);

    fillBackgroundCheckBox = new QCheckBox(
        tr("Fill Background with Current Canvas Background (uncheck for transparent background)"), this);
    fillBackgroundCheckBox->setObjectName(QStringLiteral("fillBackgroundCheckBox"));

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    ok->setText(tr("Apply Changes and Export"));

    for (QWidget* widget : std::initializer_list<QWidget*>{allowEditingCheckBox, animLengthTreeView, groupBox,
                                                           outputPngGroupBox, fillBackgroundCheckBox, buttonBox})
        layout->addWidget(widget);

    connect(allowEditingCheckBox, &QCheckBox::toggled, this, &BatchExportFramesDialog::on_allowEditingCheckBox_toggled);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &BatchExportFramesDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void BatchExportFramesDialog::on_buttonBox_accepted()
{
    animLengthTreeView->setAnimIntervalsToSelfCommand();
    // The chosen type, scale and fill go to the image export run, one file set per animation.
    ExportSettings settings;
    settings.fileType = gifRadio->isChecked()                 ? ExportSettings::Gif
                        : spriteStringSheetRadio->isChecked() ? ExportSettings::SpriteSheet
                                                              : ExportSettings::NumberedPngs;
    settings.widthPercent = outputPngWidthSpinBox->value();
    settings.heightPercent = outputPngHeightSpinBox->value();
    settings.fillBackground = fillBackgroundCheckBox->isChecked();
    ExportRun::startBatch(this, settings, animLengthTreeView->selectedAnimations(),
                          animLengthTreeView->selectedAnimationFrameCounts(false),
                          animLengthTreeView->selectedAnimationIntervals());
}

void BatchExportFramesDialog::on_allowEditingCheckBox_toggled(bool checked)
{
    animLengthTreeView->setEnabled(checked);
    if (!checked)
        animLengthTreeView->setTreeToKelx();
}
