#include "export/exporttopngdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "export/animationlengthtreeview.h"
#include "export/exportrun.h"
#include "export/exporttiming.h"
#include "export/imagepreviewbutton.h"
#include "export/textsearchablecombobox.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "panels/significantspinbox.h"

const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_SRC_FRAME_INTERVAL = QStringLiteral("png export source frame interval");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_EXPORT_FILE_TYPE = QStringLiteral("png export file type");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_KEYFRAMES_ONLY = QStringLiteral("png export keyframes only");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_HORIZ_FRAMES = QStringLiteral("png export horiz frames");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_CONSTRAIN = QStringLiteral("png export output scale proportions");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_WIDTH = QStringLiteral("png export output scale width");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_HEIGHT = QStringLiteral("png export output scale height");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERMARK_ENABLED = QStringLiteral("png export watermark enabled");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERMARK_OPACITY = QStringLiteral("png export watermark opacity");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME = QStringLiteral("png export watermark filename");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERMARK_POSITION = QStringLiteral("png export watermark position");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_KEEP_ASPECT_RATIO = QStringLiteral("png export watermark keep aspect ratio");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERMARK_SIZE = QStringLiteral("png export watermark size");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILL_BACKGROUND = QStringLiteral("png export fill background");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_TRIM_TYPE = QStringLiteral("export trim type");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_TRIM_LEFT = QStringLiteral("export trim left");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_TRIM_RIGHT = QStringLiteral("export trim right");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_TRIM_TOP = QStringLiteral("export trim top");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_TRIM_BOTTOM = QStringLiteral("export trim bottom");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_BATCH_EXPORT = QStringLiteral("export batch");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_BATCH_VERTICAL_SHEET = QStringLiteral("export batch use vertical sheet value");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_BATCH_OVERWRITE_ANIM_FPS = QStringLiteral("export batch overwrite anim fps");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_BATCH_KELM_FILES = QStringLiteral("export batch kelm files");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED = QStringLiteral("numbered pngs");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET = QStringLiteral("png spritesheet");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF = QStringLiteral("gif");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP = QStringLiteral("keep");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK = QStringLiteral("shrink");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND = QStringLiteral("expand");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND = QStringLiteral("shrink or expand");
const QString ExportToPngDialog::TRIM_CUSTOM_RECT_STRING = QStringLiteral("custom rect...");
const QString ExportToPngDialog::TRIM_TO_FRAMES_STRING = QStringLiteral("trim rect to each frame");
const QString ExportToPngDialog::TRIM_TO_ANIMATION_STRING = QStringLiteral("trim rect to animation");
const QString ExportToPngDialog::TRIM_TO_ANIMATION_PRESET_STRING = QStringLiteral("set to animation preset");
const QString ExportToPngDialog::TRIM_TO_ENTITY_STRING = QStringLiteral("trim rect to entity");
const QString ExportToPngDialog::TRIM_TO_ALL_ENTITIES_STRING = QStringLiteral("trim rect to all entities");

namespace {

const int FIELD_MAX = ExportTiming::MaximumField;

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    QLabel* made = new QLabel(text, parent);
    made->setObjectName(QLatin1String(name));
    return made;
}

template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QDoubleSpinBox* edgeField(const char* name, QWidget* parent)
{
    QDoubleSpinBox* field = named(new QDoubleSpinBox(parent), name);
    field->setRange(-FIELD_MAX, FIELD_MAX);
    field->setDecimals(2);
    return field;
}

}

ExportToPngDialog::ExportToPngDialog(QWidget* parent, Animation* exported) : QDialog(parent), animation(exported)
{
    if (!animation || !animation->model())
        deleteLater();
    buildForm();
    on_sourceRectComboBox_currentIndexChanged(sourceRectComboBox->currentIndex());
    on_keyframesOnlyCheckbox_clicked();
    connectForm();
    setOthersToInterval();

    if (EntityInstance* instance = inst()) {
        savedOnionSkinBefore = instance->onionBefore;
        savedOnionSkinAfter = instance->onionAfter;
        instance->onionBefore = instance->onionAfter = 0;
        instance->setOnionSkinToAnimation(QTime::currentTime(), false);
        while (instance->onionSkinCount() != 0)
            instance->deleteOnion(-1);
        if (instance->scene())
            instance->scene()->clearUnusedProxys();
    }

    for (QWidget* widget : {static_cast<QWidget*>(horizFrameLabel), static_cast<QWidget*>(vertFrameLabel),
                            static_cast<QWidget*>(horizSizeSpinBox), static_cast<QWidget*>(verticalSizeSpinBox)})
        widget->setEnabled(false);
    horizSizeSpinBox->setValue(horizSizeSpinBox->maximum());
    extraFrameLabel->setEnabled(false);
    spriteSheetPixelSizeLabel->setEnabled(false);
    extraFrameLabel->clear();
    spriteSheetPixelSizeLabel->clear();

    restoreSettings();
    adjustSize();
}

ExportToPngDialog::~ExportToPngDialog() = default;

void ExportToPngDialog::buildForm()
{
    setWindowTitle(tr("Export Keyframes to PNG/GIF"));
    setModal(true);
    setSizeGripEnabled(false);
    resize(792, 1023);
    setMaximumHeight(1023);
    setStyleSheet(QStringLiteral(
        "QSpinBox:disabled, QDoubleSpinBox:disabled, QLabel:disabled { color: #555555; }"
        "QPushButton:checkable { border: 2px solid #1e1e1e; }"
        "QPushButton:checkable:checked { border: 2px solid #ffa02f; }"
        "QPushButton:checkable:checked:hover { border: 2px solid #cf7006; }"));

    // Source frames.
    keyframeGroupBox = named(new QGroupBox(tr("source frames"), this), "keyframeGroupBox");
    QFormLayout* frames = new QFormLayout(keyframeGroupBox);
    batchExportCheckBox = named(new QCheckBox(tr("batch export"), keyframeGroupBox), "batchExportCheckBox");
    keyframesOnlyCheckbox = named(new QCheckBox(tr("keyframes only"), keyframeGroupBox), "keyframesOnlyCheckbox");
    keyframeImagesLabel = label(tr("images"), "keyframeImagesLabel", keyframeGroupBox);
    keyframeImagesSpinBox = named(new QSpinBox(keyframeGroupBox), "keyframeImagesSpinBox");
    keyframeImagesSpinBox->setRange(1, FIELD_MAX);
    keyframeIntervalLabel = label(tr("interval:"), "keyframeIntervalLabel", keyframeGroupBox);
    keyframeIntervalSpinBox = named(new QSpinBox(keyframeGroupBox), "keyframeIntervalSpinBox");
    keyframeIntervalSpinBox->setRange(1, FIELD_MAX);
    keyframeIntervalSpinBox->setSuffix(tr("ms"));
    keyframeIntervalSpinBox->setValue(16);
    keyframeFpsLabel = label(tr("fps:"), "keyframeFpsLabel", keyframeGroupBox);
    keyframeFpsSpinBox = named(new SignificantSpinBox(keyframeGroupBox), "keyframeFpsSpinBox");
    keyframeFpsSpinBox->setDecimals(25);
    keyframeFpsSpinBox->setRange(0, FIELD_MAX);
    keyframeFpsSpinBox->setPrefix(QStringLiteral("~"));
    keyframeFpsExtraInfoLabel = label(QString(), "keyframeFpsExtraInfoLabel", keyframeGroupBox);
    batchView = named(new AnimationLengthTreeView(keyframeGroupBox), "batchView");
    batchView->setSelectionMode(QAbstractItemView::NoSelection);
    chooseKelmFilesButton = named(new QPushButton(tr("choose kelm files to batch export"), keyframeGroupBox),
                                  "chooseKelmFilesButton");
    applyFpsChangesCheckBox = named(
        new QCheckBox(tr("set animation intervals on export \n(playback and export defaults)"), keyframeGroupBox),
        "applyFpsChangesCheckBox");
    frames->addRow(batchExportCheckBox);
    frames->addRow(keyframesOnlyCheckbox);
    frames->addRow(keyframeImagesLabel, keyframeImagesSpinBox);
    frames->addRow(keyframeIntervalLabel, keyframeIntervalSpinBox);
    frames->addRow(keyframeFpsLabel, keyframeFpsSpinBox);
    frames->addRow(keyframeFpsExtraInfoLabel);
    frames->addRow(batchView);
    frames->addRow(chooseKelmFilesButton);
    frames->addRow(applyFpsChangesCheckBox);

    // Source rectangle.
    sourceRectGroupBox = named(new QGroupBox(tr("source rectangle"), this), "sourceRectGroupBox");
    sourceRectGroupBox->setMaximumWidth(250);
    QFormLayout* box = new QFormLayout(sourceRectGroupBox);
    sourceRectComboBox = named(new TextSearchableComboBox(sourceRectGroupBox), "sourceRectComboBox");
    sourceRectComboBox->addItems(
        {TRIM_TO_ANIMATION_STRING, TRIM_TO_FRAMES_STRING, TRIM_TO_ANIMATION_PRESET_STRING, TRIM_CUSTOM_RECT_STRING});
    sourceRectLeftLabel = label(tr("left:"), "sourceRectLeftLabel", sourceRectGroupBox);
    sourceRectLeftSpinBox = edgeField("sourceRectLeftSpinBox", sourceRectGroupBox);
    sourceTopLabel = label(tr("top:"), "sourceTopLabel", sourceRectGroupBox);
    sourceRectTopSpinBox = edgeField("sourceRectTopSpinBox", sourceRectGroupBox);
    sourceRightLabel = label(tr("right:"), "sourceRightLabel", sourceRectGroupBox);
    sourceRectRightSpinBox = edgeField("sourceRectRightSpinBox", sourceRectGroupBox);
    sourceRectBottomLabel = label(tr("bottom:"), "sourceRectBottomLabel", sourceRectGroupBox);
    sourceRectBottomSpinBox = edgeField("sourceRectBottomSpinBox", sourceRectGroupBox);
    sourceWidthLabel = label(tr("width:"), "sourceWidthLabel", sourceRectGroupBox);
    sourceRectWidthLabel = label(QString(), "sourceRectWidthLabel", sourceRectGroupBox);
    sourceRectHeightLabel = label(tr("height:"), "sourceRectHeightLabel", sourceRectGroupBox);
    sourceRectHeightText = label(QString(), "sourceRectHeightText", sourceRectGroupBox);
    box->addRow(sourceRectComboBox);
    box->addRow(sourceRectLeftLabel, sourceRectLeftSpinBox);
    box->addRow(sourceTopLabel, sourceRectTopSpinBox);
    box->addRow(sourceRightLabel, sourceRectRightSpinBox);
    box->addRow(sourceRectBottomLabel, sourceRectBottomSpinBox);
    box->addRow(sourceWidthLabel, sourceRectWidthLabel);
    box->addRow(sourceRectHeightLabel, sourceRectHeightText);

    // Output file options.
    groupBox = named(new QGroupBox(tr("output file options"), this), "groupBox");
    QGridLayout* output = new QGridLayout(groupBox);
    separateImagesRadio = named(new QRadioButton(tr("separate numbered image files"), groupBox), "separateImagesRadio");
    separateImagesRadio->setChecked(true);
    spriteStringSheetRadio = named(new QRadioButton(tr("sprite strip or sprite sheet"), groupBox), "spriteStringSheetRadio");
    gifRadio = named(new QRadioButton(tr("animated gif"), groupBox), "gifRadio");
    horizRadioButton = named(new QRadioButton(groupBox), "horizRadioButton");
    horizRadioButton->setAutoExclusive(false);
    horizRadioButton->setChecked(true);
    horizFrameLabel = label(tr("horizontal frames"), "horizFrameLabel", groupBox);
    horizSizeSpinBox = named(new QSpinBox(groupBox), "horizSizeSpinBox");
    horizSizeSpinBox->setMinimum(1);
    verticalRadioButton = named(new QRadioButton(groupBox), "verticalRadioButton");
    verticalRadioButton->setAutoExclusive(false);
    vertFrameLabel = label(tr("vertical frames"), "vertFrameLabel", groupBox);
    verticalSizeSpinBox = named(new QSpinBox(groupBox), "verticalSizeSpinBox");
    verticalSizeSpinBox->setMinimum(1);
    extraFrameLabel = label(QString(), "extraFrameLabel", groupBox);
    spriteSheetPixelSizeLabel = label(QString(), "spriteSheetPixelSizeLabel", groupBox);
    output->addWidget(separateImagesRadio, 0, 0, 1, 3);
    output->addWidget(spriteStringSheetRadio, 1, 0, 1, 3);
    output->addWidget(horizRadioButton, 2, 0);
    output->addWidget(horizFrameLabel, 2, 1);
    output->addWidget(horizSizeSpinBox, 2, 2);
    output->addWidget(verticalRadioButton, 3, 0);
    output->addWidget(vertFrameLabel, 3, 1);
    output->addWidget(verticalSizeSpinBox, 3, 2);
    output->addWidget(extraFrameLabel, 4, 0, 1, 3);
    output->addWidget(spriteSheetPixelSizeLabel, 5, 0, 1, 3);
    output->addWidget(gifRadio, 6, 0, 1, 3);

    // Output scale.
    outputPngGroupBox = named(new QGroupBox(tr("output scale"), this), "outputPngGroupBox");
    outputPngGroupBox->setMaximumWidth(250);
    QFormLayout* scale = new QFormLayout(outputPngGroupBox);
    outputPngConstrainProportionsCheckBox = named(new QCheckBox(tr("constrain proportions"), outputPngGroupBox),
                                                  "outputPngConstrainProportionsCheckBox");
    outputWidthLabel = label(tr("width:"), "outputWidthLabel", outputPngGroupBox);
    outputPngWidthSpinBox = named(new QDoubleSpinBox(outputPngGroupBox), "outputPngWidthSpinBox");
    outputPngWidthSpinBox->setDecimals(4);
    outputPngWidthSpinBox->setRange(0, 650000);
    outputPngWidthSpinBox->setSuffix(QStringLiteral("%"));
    outputPngWidthSpinBox->setValue(100);
    outputPngWidthLabel = label(QString(), "outputPngWidthLabel", outputPngGroupBox);
    outputHeightLabel = label(tr("height:"), "outputHeightLabel", outputPngGroupBox);
    outputPngHeightSpinBox = named(new QDoubleSpinBox(outputPngGroupBox), "outputPngHeightSpinBox");
    outputPngHeightSpinBox->setDecimals(4);
    outputPngHeightSpinBox->setRange(0, 65000);
    outputPngHeightSpinBox->setSuffix(QStringLiteral("%"));
    outputPngHeightSpinBox->setValue(100);
    outputPngHeightLabel = label(QString(), "outputPngHeightLabel", outputPngGroupBox);
    scale->addRow(outputPngConstrainProportionsCheckBox);
    scale->addRow(outputWidthLabel, outputPngWidthSpinBox);
    scale->addRow(outputPngWidthLabel);
    scale->addRow(outputHeightLabel, outputPngHeightSpinBox);
    scale->addRow(outputPngHeightLabel);

    fillBackgroundCheckBox = named(
        new QCheckBox(tr("Fill Background with Current Canvas Background (uncheck for transparent background)"), this),
        "fillBackgroundCheckBox");

    // Watermark.
    watermarkOutputCheckBox = named(new QCheckBox(tr("Watermark Output"), this), "watermarkOutputCheckBox");
    watermarkGroupBox = named(new QGroupBox(tr("Watermark Output"), this), "watermarkGroupBox");
    watermarkGroupBox->setCheckable(true);
    watermarkGroupBox->setChecked(false);
    watermarkGroupBox->setMinimumHeight(100);
    watermarkGroupBox->setFocusPolicy(Qt::NoFocus);
    QHBoxLayout* mark = new QHBoxLayout(watermarkGroupBox);
    QGroupBox* sizeGroup = new QGroupBox(tr("Size"), watermarkGroupBox);
    QVBoxLayout* sizes = new QVBoxLayout(sizeGroup);
    waterSizeKeepRadio = named(new QRadioButton(tr("Keep Original Size"), sizeGroup), "waterSizeKeepRadio");
    waterSizeKeepRadio->setChecked(true);
    waterSizeStretchRadio = named(new QRadioButton(tr("Stretch to fit if smaller than output"), sizeGroup),
                                  "waterSizeStretchRadio");
    waterSizeShrinkRadio = named(new QRadioButton(tr("Shrink to fit if larger than output"), sizeGroup),
                                 "waterSizeShrinkRadio");
    waterSizeStretchOrShrinkRadio = named(new QRadioButton(tr("Stretch or shrink to fit"), sizeGroup),
                                          "waterSizeStretchOrShrinkRadio");
    waterKeepAspectCheckBox = named(new QCheckBox(tr("Keep original aspect ratio when stretching"), sizeGroup),
                                    "waterKeepAspectCheckBox");
    waterKeepAspectCheckBox->setChecked(true);
    waterOpacityDoubleSpinBox = named(new QDoubleSpinBox(sizeGroup), "waterOpacityDoubleSpinBox");
    waterOpacityDoubleSpinBox->setRange(0, 100);
    waterOpacityDoubleSpinBox->setDecimals(3);
    waterOpacityDoubleSpinBox->setSuffix(QStringLiteral("%"));
    waterOpacityDoubleSpinBox->setValue(100);
    waterOpacitySlider = named(new QSlider(Qt::Horizontal, sizeGroup), "waterOpacitySlider");
    waterOpacitySlider->setRange(0, 100000);
    waterOpacitySlider->setSingleStep(1000);
    waterOpacitySlider->setPageStep(10000);
    waterOpacitySlider->setValue(100000);
    for (QWidget* widget : {static_cast<QWidget*>(waterSizeKeepRadio), static_cast<QWidget*>(waterSizeStretchRadio),
                            static_cast<QWidget*>(waterSizeShrinkRadio),
                            static_cast<QWidget*>(waterSizeStretchOrShrinkRadio),
                            static_cast<QWidget*>(waterKeepAspectCheckBox)})
        sizes->addWidget(widget);
    QHBoxLayout* opacity = new QHBoxLayout;
    opacity->addWidget(new QLabel(tr("Opacity:"), sizeGroup));
    opacity->addWidget(waterOpacityDoubleSpinBox);
    opacity->addWidget(waterOpacitySlider);
    sizes->addLayout(opacity);
    QGroupBox* positionGroup = new QGroupBox(tr("Position"), watermarkGroupBox);
    QGridLayout* grid = new QGridLayout(positionGroup);
    grid->setSpacing(0);
    const struct
    {
        QPushButton** button;
        const char* name;
        const char* icon;
    } positions[] = {{&waterPos_tl, "waterPos_tl", ":/images/boxtl.png"},  {&waterPos_t, "waterPos_t", ":/images/boxhoriz.png"},
                     {&waterPos_tr, "waterPos_tr", ":/images/boxtr.png"},  {&waterPos_l, "waterPos_l", ":/images/boxvert.png"},
                     {&waterPos_m, "waterPos_m", ":/images/boxmid.png"},   {&waterPos_r, "waterPos_r", ":/images/boxvert.png"},
                     {&waterPos_bl, "waterPos_bl", ":/images/boxbl.png"},  {&waterPos_b, "waterPos_b", ":/images/boxhoriz.png"},
                     {&waterPos_br, "waterPos_br", ":/images/boxbr.png"}};
    for (int i = 0; i < 9; ++i) {
        QPushButton* button = named(new QPushButton(positionGroup), positions[i].name);
        button->setIcon(QIcon(QLatin1String(positions[i].icon)));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setMaximumSize(24, 24);
        *positions[i].button = button;
        grid->addWidget(button, i / 3, i % 3);
    }
    waterPos_m->setChecked(true);
    QGroupBox* imageGroup = new QGroupBox(tr("Image"), watermarkGroupBox);
    QVBoxLayout* image = new QVBoxLayout(imageGroup);
    waterImageButton = named(new ImagePreviewButton(imageGroup), "waterImageButton");
    waterImageButton->setText(tr("    click here to \n   select image"));
    waterImageButton->setMinimumSize(125, 125);
    image->addWidget(waterImageButton);
    mark->addWidget(sizeGroup);
    mark->addWidget(positionGroup);
    mark->addWidget(imageGroup);

    buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this), "buttonBox");

    QVBoxLayout* layout = new QVBoxLayout(this);
    QGridLayout* boxes = new QGridLayout;
    boxes->addWidget(keyframeGroupBox, 0, 0);
    boxes->addWidget(sourceRectGroupBox, 0, 1);
    boxes->addWidget(groupBox, 1, 0);
    boxes->addWidget(outputPngGroupBox, 1, 1);
    layout->addLayout(boxes);
    layout->addWidget(fillBackgroundCheckBox);
    layout->addWidget(watermarkOutputCheckBox);
    layout->addWidget(watermarkGroupBox);
    layout->addStretch();
    layout->addWidget(buttonBox);

    setTabOrder(keyframesOnlyCheckbox, keyframeImagesSpinBox);
    setTabOrder(keyframeImagesSpinBox, keyframeIntervalSpinBox);
    setTabOrder(keyframeIntervalSpinBox, keyframeFpsSpinBox);
    setTabOrder(keyframeFpsSpinBox, sourceRectComboBox);
    setTabOrder(sourceRectComboBox, sourceRectLeftSpinBox);
    setTabOrder(sourceRectLeftSpinBox, sourceRectTopSpinBox);
    setTabOrder(sourceRectTopSpinBox, sourceRectRightSpinBox);
    setTabOrder(sourceRectRightSpinBox, sourceRectBottomSpinBox);
    setTabOrder(sourceRectBottomSpinBox, outputPngConstrainProportionsCheckBox);
    setTabOrder(outputPngConstrainProportionsCheckBox, outputPngWidthSpinBox);
    setTabOrder(outputPngWidthSpinBox, outputPngHeightSpinBox);
    setTabOrder(outputPngHeightSpinBox, buttonBox);

    // The form's own connections, made before anything else listens.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ExportToPngDialog::reject);
    connect(spriteStringSheetRadio, &QRadioButton::toggled, this, &ExportToPngDialog::on_spriteStringSheetRadio_toggled);
    connect(batchExportCheckBox, &QCheckBox::toggled, this, &ExportToPngDialog::on_batchExportCheckBox_toggled);
    connect(keyframesOnlyCheckbox, &QCheckBox::clicked, this, &ExportToPngDialog::on_keyframesOnlyCheckbox_clicked);
    connect(sourceRectComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportToPngDialog::on_sourceRectComboBox_currentIndexChanged);
    connect(chooseKelmFilesButton, &QPushButton::pressed, this, &ExportToPngDialog::on_chooseKelmFilesButton_pressed);
    connect(horizSizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ExportToPngDialog::on_horizSizeSpinBox_valueChanged);
    connect(verticalSizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ExportToPngDialog::on_verticalSizeSpinBox_valueChanged);
    connect(watermarkOutputCheckBox, &QCheckBox::toggled, this, &ExportToPngDialog::on_watermarkOutputCheckBox_toggled);
    connect(watermarkGroupBox, &QGroupBox::toggled, this, &ExportToPngDialog::on_watermarkGroupBox_toggled);
    connect(waterOpacityDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExportToPngDialog::on_waterOpacityDoubleSpinBox_valueChanged);
    connect(waterOpacitySlider, &QSlider::valueChanged, this, &ExportToPngDialog::on_waterOpacitySlider_valueChanged);
    connect(waterImageButton, &QPushButton::pressed, this, &ExportToPngDialog::on_waterImageButton_pressed);
}

void ExportToPngDialog::connectForm()
{
    connect(keyframesOnlyCheckbox, &QCheckBox::clicked, this, QOverload<>::of(&ExportToPngDialog::updateSourceBoxControls));
    connect(sourceRectComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&ExportToPngDialog::updateSourceBoxControls));
    for (QDoubleSpinBox* edge : {sourceRectLeftSpinBox, sourceRectTopSpinBox, sourceRectRightSpinBox, sourceRectBottomSpinBox})
        connect(edge, &QDoubleSpinBox::editingFinished, this, &ExportToPngDialog::refreshBoxToControls);
    for (QDoubleSpinBox* percent : {outputPngWidthSpinBox, outputPngHeightSpinBox})
        connect(percent, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ExportToPngDialog::setLabelsToBox);
    connect(outputPngWidthSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExportToPngDialog::constrainOutputHeight);
    connect(outputPngHeightSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExportToPngDialog::constrainOutputWidth);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ExportToPngDialog::performExport);

    connect(keyframeImagesSpinBox, &QSpinBox::textChanged, this,
            &ExportToPngDialog::setSplitChange);
    connect(keyframeIntervalSpinBox, &QSpinBox::textChanged, this,
            &ExportToPngDialog::setIntervalChange);
    connect(keyframeFpsSpinBox, &QDoubleSpinBox::textChanged, this,
            &ExportToPngDialog::setFpsChange);
    connect(keyframeImagesSpinBox, &QSpinBox::editingFinished, this, &ExportToPngDialog::setOthersToSplitTo);
    connect(keyframeIntervalSpinBox, &QSpinBox::editingFinished, this, &ExportToPngDialog::setOthersToInterval);
    connect(keyframeFpsSpinBox, &QDoubleSpinBox::editingFinished, this, &ExportToPngDialog::setOthersToFps);
}

void ExportToPngDialog::restoreSettings()
{
    QSettings settings;
    keyframeIntervalSpinBox->setValue(int(settings.value(QSETTINGS_PNG_EXPORT_SRC_FRAME_INTERVAL, 16).toDouble()));
    const QString type = settings.value(QSETTINGS_PNG_EXPORT_EXPORT_FILE_TYPE, QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED).toString();
    if (type == QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED)
        separateImagesRadio->setChecked(true);
    else if (type == QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET)
        spriteStringSheetRadio->setChecked(true);
    else if (type == QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF)
        gifRadio->setChecked(true);
    keyframesOnlyCheckbox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_KEYFRAMES_ONLY, false).toBool());
    horizSizeSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_HORIZ_FRAMES, 1).toInt());
    outputPngConstrainProportionsCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_CONSTRAIN, true).toBool());
    outputPngWidthSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_WIDTH, 100.0).toDouble());
    outputPngHeightSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_HEIGHT, 100.0).toDouble());
    watermarkGroupBox->hide();
    watermarkOutputCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_ENABLED, false).toBool());
    waterOpacityDoubleSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_OPACITY, 100.0).toDouble());
    waterImageButton->setPixmap(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME).toString());
    setPosFromString(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_POSITION, QStringLiteral("m")).toString());
    waterKeepAspectCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_KEEP_ASPECT_RATIO, true).toBool());
    setWatermarkSizeFromString(
        settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_SIZE, QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP).toString());
    waterImageButton->setOpacity(waterOpacityDoubleSpinBox->value() / 100.0);
    fillBackgroundCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_FILL_BACKGROUND, false).toBool());

    setOthersToInterval();

    sourceRectLeftSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_LEFT, -100.0).toDouble());
    sourceRectRightSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_RIGHT, 100.0).toDouble());
    sourceRectTopSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_TOP, -100.0).toDouble());
    sourceRectBottomSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_BOTTOM, 100.0).toDouble());
    refreshBoxToControls();

    fileTypeGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {gifRadio, spriteStringSheetRadio, separateImagesRadio})
        fileTypeGroup->addButton(radio);
    orientationGroup = new QButtonGroup(this);
    orientationGroup->addButton(horizRadioButton);
    orientationGroup->addButton(verticalRadioButton);

    batchExportCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_BATCH_EXPORT, false).toBool());
    if (settings.value(QSETTINGS_PNG_EXPORT_BATCH_VERTICAL_SHEET, false).toBool())
        verticalRadioButton->setChecked(true);
    else
        horizRadioButton->setChecked(true);
    applyFpsChangesCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_BATCH_OVERWRITE_ANIM_FPS, false).toBool());

    on_batchExportCheckBox_toggled(batchExportCheckBox->isChecked());
    connect(orientationGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonPressed), this,
            &ExportToPngDialog::on_batchExportOrientationButtonClicked);
    sourceRectComboBox->setCurrentText(settings.value(QSETTINGS_PNG_EXPORT_TRIM_TYPE, TRIM_TO_ANIMATION_STRING).toString());
    on_batchExportOrientationButtonClicked(verticalRadioButton->isChecked() ? verticalRadioButton : horizRadioButton);
}

void ExportToPngDialog::storeSettings()
{
    QSettings settings;
    settings.setValue(QSETTINGS_PNG_EXPORT_SRC_FRAME_INTERVAL, keyframeIntervalSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_EXPORT_FILE_TYPE,
                      separateImagesRadio->isChecked()      ? QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED
                          : spriteStringSheetRadio->isChecked() ? QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET
                          : gifRadio->isChecked()               ? QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF
                                                                : QString());
    settings.setValue(QSETTINGS_PNG_EXPORT_HORIZ_FRAMES, horizSizeSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_CONSTRAIN, outputPngConstrainProportionsCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_WIDTH, outputPngWidthSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_HEIGHT, outputPngHeightSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_KEYFRAMES_ONLY, keyframesOnlyCheckbox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_FILL_BACKGROUND, fillBackgroundCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_ENABLED, watermarkOutputCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_OPACITY, waterOpacityDoubleSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME, waterImageButton->fileName());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_POSITION, getPosStringFromGrid());
    settings.setValue(QSETTINGS_PNG_EXPORT_KEEP_ASPECT_RATIO, waterKeepAspectCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_SIZE, getWaterSizeStringFromRadios());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_TYPE, sourceRectComboBox->currentText());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_LEFT, sourceRectLeftSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_RIGHT, sourceRectRightSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_TOP, sourceRectTopSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_BOTTOM, sourceRectBottomSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_EXPORT, batchExportCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_VERTICAL_SHEET, verticalRadioButton->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_OVERWRITE_ANIM_FPS, applyFpsChangesCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_KELM_FILES, kelmFiles);
}

// Accessors

EntityInstance* ExportToPngDialog::inst() const
{
    return ExportRun::instanceFor(animation);
}

int ExportToPngDialog::time() const
{
    return ExportRun::timeOf(inst());
}

int ExportToPngDialog::setTime(int ms)
{
    return ExportRun::poseAt(inst(), ms);
}

int ExportToPngDialog::interval() const
{
    return keyframeIntervalSpinBox->value();
}

double ExportToPngDialog::fps() const
{
    return keyframeFpsSpinBox->value();
}

int ExportToPngDialog::getOtherOrientationNumberOfTiles(int tiles, int frames) const
{
    return ExportTiming::otherTiles(tiles, frames);
}

ExportSettings ExportToPngDialog::exportSettings() const
{
    ExportSettings settings;
    settings.fileType = gifRadio->isChecked()                 ? ExportSettings::Gif
                        : spriteStringSheetRadio->isChecked() ? ExportSettings::SpriteSheet
                                                              : ExportSettings::NumberedPngs;
    settings.keyframesOnly = keyframesOnlyCheckbox->isChecked();
    settings.interval = interval();
    settings.frameCount = keyframeImagesSpinBox->value();
    settings.columns = horizSizeSpinBox->value();
    settings.rows = verticalSizeSpinBox->value();
    settings.batchFixed = verticalRadioButton->isChecked() ? ExportSettings::FixedRows
                          : horizRadioButton->isChecked()  ? ExportSettings::FixedColumns
                                                           : ExportSettings::FixedNone;
    const QString mode = sourceRectComboBox->currentText();
    settings.sourceMode = mode == TRIM_CUSTOM_RECT_STRING           ? ExportSettings::CustomRect
                          : mode == TRIM_TO_FRAMES_STRING           ? ExportSettings::TrimToEachFrame
                          : mode == TRIM_TO_ANIMATION_PRESET_STRING ? ExportSettings::AnimationPreset
                          : mode == TRIM_TO_ENTITY_STRING           ? ExportSettings::TrimToEntity
                          : mode == TRIM_TO_ALL_ENTITIES_STRING     ? ExportSettings::TrimToAllEntities
                                                                    : ExportSettings::TrimToAnimation;
    settings.customRect = sourceRect;
    settings.widthPercent = outputPngWidthSpinBox->value();
    settings.heightPercent = outputPngHeightSpinBox->value();
    settings.fillBackground = fillBackgroundCheckBox->isChecked();
    settings.watermark = watermarkOutputCheckBox->isChecked();
    settings.watermarkImage = waterImageButton->image();
    settings.watermarkOpacity = waterOpacityDoubleSpinBox->value();
    settings.watermarkPosition = getPosStringFromGrid();
    settings.watermarkSize = waterSizeShrinkRadio->isChecked()            ? ExportSettings::WatermarkShrink
                             : waterSizeStretchRadio->isChecked()         ? ExportSettings::WatermarkExpand
                             : waterSizeStretchOrShrinkRadio->isChecked() ? ExportSettings::WatermarkShrinkOrExpand
                                                                          : ExportSettings::WatermarkKeep;
    settings.watermarkKeepAspect = waterKeepAspectCheckBox->isChecked();
    return settings;
}

// The run

void ExportToPngDialog::performExport()
{
    const ExportSettings settings = exportSettings();
    ExportRun run(settings, animation, parentWidget());
    if (!inst()) {
        deleteLater();
        return;
    }
    const QString answer = run.askFileName();
    baseFileName = answer;
    if (answer.isEmpty()) {
        giveOnionSkinsBack();
        deleteLater();
        return;
    }
    baseFileName = ExportRun::baseOf(answer);
    const bool batch = batchExportCheckBox->isChecked();
    QVector<ExportRun::Job> jobs;
    if (batch) {
        const QVector<Animation*> animations = batchView->selectedAnimations();
        const QVector<int> counts = batchView->selectedAnimationFrameCounts(keyframesOnlyCheckbox->isChecked());
        const QVector<int> intervals = batchView->selectedAnimationIntervals();
        if (animations.size() == counts.size() && animations.size() == intervals.size())
            for (int i = 0; i < animations.size(); ++i)
                jobs << ExportRun::Job{animations.at(i), counts.at(i), intervals.at(i)};
    } else {
        jobs << ExportRun::Job{animation, keyframeImagesSpinBox->value(), interval()};
    }
    run.run(baseFileName, jobs, batch, kelmFiles);
    giveOnionSkinsBack();
    if (batch && applyFpsChangesCheckBox->isChecked())
        batchView->setAnimIntervalsToSelfCommand();
    storeSettings();
    deleteLater();
}

void ExportToPngDialog::reject()
{
    QDialog::reject();
    giveOnionSkinsBack();
    deleteLater();
}

void ExportToPngDialog::giveOnionSkinsBack()
{
    EntityInstance* instance = inst();
    if (!instance)
        return;
    instance->onionBefore = savedOnionSkinBefore;
    instance->onionAfter = savedOnionSkinAfter;
    instance->setOnionSkinToAnimation(QTime::currentTime(), false);
    if (instance->scene())
        instance->scene()->clearUnusedProxys();
}

// Form rules

void ExportToPngDialog::on_spriteStringSheetRadio_toggled(bool sheet)
{
    if (sheet) {
        if (sourceRectComboBox->currentText() == TRIM_TO_FRAMES_STRING)
            sourceRectComboBox->setCurrentText(TRIM_TO_ANIMATION_STRING);
        sourceRectComboBox->removeItem(TRIM_TO_FRAMES_STRING);
    } else if (sourceRectComboBox->indexOfText(TRIM_TO_FRAMES_STRING) < 0) {
        sourceRectComboBox->insertItem(1, TRIM_TO_FRAMES_STRING);
    }
    for (QWidget* widget : {static_cast<QWidget*>(horizFrameLabel), static_cast<QWidget*>(vertFrameLabel),
                            static_cast<QWidget*>(horizSizeSpinBox), static_cast<QWidget*>(verticalSizeSpinBox)}) {
        widget->setEnabled(sheet);
        widget->setVisible(sheet);
    }
    extraFrameLabel->setEnabled(sheet);
    spriteSheetPixelSizeLabel->setEnabled(sheet);
    horizRadioButton->setVisible(batchExportCheckBox->isChecked() && sheet);
    verticalRadioButton->setVisible(batchExportCheckBox->isChecked() && sheet);
    if (sheet) {
        setSpriteSheetLabels();
    } else {
        extraFrameLabel->clear();
        spriteSheetPixelSizeLabel->clear();
    }
}

void ExportToPngDialog::on_batchExportCheckBox_toggled(bool on)
{
    const QList<QWidget*> single{keyframeImagesLabel, keyframeImagesSpinBox, keyframeIntervalLabel,
                                 keyframeIntervalSpinBox, keyframeFpsLabel, keyframeFpsSpinBox,
                                 keyframeFpsExtraInfoLabel, extraFrameLabel, spriteSheetPixelSizeLabel};
    const QList<QWidget*> batchOnly{batchView, chooseKelmFilesButton, horizRadioButton, verticalRadioButton,
                                    applyFpsChangesCheckBox};
    for (QWidget* widget : single)
        widget->setVisible(!on);
    for (QWidget* widget : batchOnly)
        widget->setVisible(on);
    if (on && batchView->model() && batchView->model()->rowCount() == 0)
        batchView->setTreeToKelx();
    on_spriteStringSheetRadio_toggled(spriteStringSheetRadio->isChecked());
    if (on) {
        on_batchExportOrientationButtonClicked(verticalRadioButton->isChecked() ? verticalRadioButton : horizRadioButton);
        if (sourceRectComboBox->indexOfText(TRIM_TO_ENTITY_STRING) < 0)
            sourceRectComboBox->addItem(TRIM_TO_ENTITY_STRING);
        if (sourceRectComboBox->indexOfText(TRIM_TO_ALL_ENTITIES_STRING) < 0)
            sourceRectComboBox->addItem(TRIM_TO_ALL_ENTITIES_STRING);
        buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Batch Export"));
    } else {
        const QString mode = sourceRectComboBox->currentText();
        if (mode == TRIM_TO_ALL_ENTITIES_STRING || mode == TRIM_TO_ENTITY_STRING)
            sourceRectComboBox->setCurrentText(TRIM_TO_ANIMATION_STRING);
        sourceRectComboBox->removeItem(TRIM_TO_ENTITY_STRING);
        sourceRectComboBox->removeItem(TRIM_TO_ALL_ENTITIES_STRING);
        buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Export"));
    }
    on_keyFrame_edittingFinished();
}

void ExportToPngDialog::on_keyframesOnlyCheckbox_clicked()
{
    const bool keys = keyframesOnlyCheckbox->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(keyframeFpsExtraInfoLabel), static_cast<QWidget*>(keyframeImagesSpinBox),
                            static_cast<QWidget*>(keyframeIntervalSpinBox), static_cast<QWidget*>(keyframeFpsSpinBox)})
        widget->setEnabled(!keys);
    if (keys && animation)
        keyframeImagesSpinBox->setValue(animation->mainlineKeyCount());
    on_keyFrame_edittingFinished();
    batchView->setHideIntervalColumns(keys);
}

void ExportToPngDialog::updateSourceBoxControls()
{
    setBoxControlsToBox();
}

void ExportToPngDialog::updateSourceBoxControls(int)
{
    setBoxControlsToBox();
}

void ExportToPngDialog::on_sourceRectComboBox_currentIndexChanged(int)
{
    setBoxControlsEnabled();
}

void ExportToPngDialog::setBoxControlsEnabled()
{
    const bool custom = sourceRectComboBox->currentText() == TRIM_CUSTOM_RECT_STRING;
    for (QWidget* widget : {static_cast<QWidget*>(sourceRectLeftSpinBox), static_cast<QWidget*>(sourceRectTopSpinBox),
                            static_cast<QWidget*>(sourceRectRightSpinBox), static_cast<QWidget*>(sourceRectBottomSpinBox),
                            static_cast<QWidget*>(sourceRectLeftLabel), static_cast<QWidget*>(sourceTopLabel),
                            static_cast<QWidget*>(sourceRightLabel), static_cast<QWidget*>(sourceRectBottomLabel),
                            static_cast<QWidget*>(sourceWidthLabel), static_cast<QWidget*>(sourceRectHeightLabel)})
        widget->setVisible(custom);
}

void ExportToPngDialog::setBoxControlsToBox()
{
    const QSignalBlocker left(sourceRectLeftSpinBox), top(sourceRectTopSpinBox), right(sourceRectRightSpinBox),
        bottom(sourceRectBottomSpinBox);
    sourceRectLeftSpinBox->setValue(sourceRect.x());
    sourceRectTopSpinBox->setValue(sourceRect.y());
    sourceRectRightSpinBox->setValue(sourceRect.x() + sourceRect.width() - 1);
    sourceRectBottomSpinBox->setValue(sourceRect.y() + sourceRect.height() - 1);
    setLabelsToBox();
}

void ExportToPngDialog::refreshBoxToControls()
{
    const int left = int(sourceRectLeftSpinBox->value()), top = int(sourceRectTopSpinBox->value());
    const int right = int(sourceRectRightSpinBox->value()), bottom = int(sourceRectBottomSpinBox->value());
    sourceRect = QRectF(left, top, double(right) - left + 1, double(bottom) - top + 1);
    setLabelsToBox();
}

void ExportToPngDialog::setLabelsToBox()
{
    if (sourceRectComboBox->currentText() == TRIM_CUSTOM_RECT_STRING) {
        sourceRectWidthLabel->setText(QString::number(sourceRect.width(), 'g', 6));
        sourceRectHeightText->setText(QString::number(sourceRect.height(), 'g', 6));
        outputPngWidthLabel->setText(QString::number(sourceRect.width() * outputPngWidthSpinBox->value() / 100.0, 'g', 6));
        outputPngHeightLabel->setText(QString::number(sourceRect.height() * outputPngHeightSpinBox->value() / 100.0, 'g', 6));
    } else {
        sourceRectWidthLabel->clear();
        sourceRectHeightText->clear();
        outputPngWidthLabel->clear();
        outputPngHeightLabel->clear();
    }
    setSpriteSheetLabels();
}

void ExportToPngDialog::constrainOutputHeight(double value)
{
    if (outputPngConstrainProportionsCheckBox->isChecked())
        outputPngHeightSpinBox->setValue(value);
}

void ExportToPngDialog::constrainOutputWidth(double value)
{
    if (outputPngConstrainProportionsCheckBox->isChecked())
        outputPngWidthSpinBox->setValue(value);
}

void ExportToPngDialog::on_chooseKelmFilesButton_pressed()
{
    kelmFiles = Prompts::instance()->openFileNames(
        tr("Choose kelm files you'd like to add as variations to the batch export."), KelvaneSettings::filePath(),
        tr("(*.kelm)"));
}

// Frame timing and tiles

void ExportToPngDialog::setSplitChange(QString)
{
    splitChanged = true;
}

void ExportToPngDialog::setIntervalChange(QString)
{
    intervalChanged = true;
}

void ExportToPngDialog::setFpsChange(QString)
{
    fpsChanged = true;
}

void ExportToPngDialog::finishTimingUpdate()
{
    setFpsLabelToLeftover();
    on_keyFrame_edittingFinished();
    settingOthers = false;
    splitChanged = intervalChanged = fpsChanged = false;
}

void ExportToPngDialog::setOthersToSplitTo()
{
    if (settingOthers || !splitChanged)
        return;
    settingOthers = true;
    const int length = animation ? animation->length() : 0;
    keyframeIntervalSpinBox->setValue(ExportTiming::fromImages(length, keyframeImagesSpinBox->value()).interval);
    keyframeFpsSpinBox->setValue(1000.0 / keyframeIntervalSpinBox->value());
    finishTimingUpdate();
}

void ExportToPngDialog::setOthersToInterval()
{
    if (settingOthers || !intervalChanged)
        return;
    settingOthers = true;
    const ExportTiming::Frames frames
        = ExportTiming::fromInterval(animation ? animation->length() : 0, keyframeIntervalSpinBox->value());
    keyframeFpsSpinBox->setValue(frames.fps);
    keyframeImagesSpinBox->setValue(frames.images);
    finishTimingUpdate();
}

void ExportToPngDialog::setOthersToFps()
{
    if (settingOthers || !fpsChanged)
        return;
    settingOthers = true;
    const int length = animation ? animation->length() : 0;
    keyframeIntervalSpinBox->setValue(ExportTiming::fromFps(length, keyframeFpsSpinBox->value()).interval);
    keyframeImagesSpinBox->setValue(ExportTiming::fromInterval(length, keyframeIntervalSpinBox->value()).images);
    finishTimingUpdate();
}

void ExportToPngDialog::setFpsLabelToLeftover()
{
    keyframeFpsExtraInfoLabel->setText(ExportTiming::leftoverText(animation ? animation->length() : 0, interval()));
}

void ExportToPngDialog::on_keyFrame_edittingFinished()
{
    setBoxControlsToBox();
    const int maximum = batchExportCheckBox->isChecked() ? 5000 : keyframeImagesSpinBox->value();
    horizSizeSpinBox->setMaximum(maximum);
    verticalSizeSpinBox->setMaximum(maximum);
    on_horizSizeSpinBox_valueChanged(horizSizeSpinBox->value());
}

void ExportToPngDialog::on_horizSizeSpinBox_valueChanged(int columns)
{
    const int images = keyframeImagesSpinBox->value();
    const int previousRows = verticalSizeSpinBox->value();
    {
        const QSignalBlocker block(verticalSizeSpinBox);
        verticalSizeSpinBox->setValue(ExportTiming::otherTiles(columns, images));
    }
    if (!batchExportCheckBox->isChecked()) {
        if (verticalSizeSpinBox->value() == 1 && previousRows == 1 && columns == horizSizeSpinBox->maximum() - 1) {
            verticalSizeSpinBox->setValue(2);
        } else if (verticalSizeSpinBox->value() == 1 && previousRows == 2) {
            const QSignalBlocker block(horizSizeSpinBox);
            horizSizeSpinBox->setValue(horizSizeSpinBox->maximum());
        }
    }
    setSpriteSheetLabels();
}

void ExportToPngDialog::on_verticalSizeSpinBox_valueChanged(int rows)
{
    const int images = keyframeImagesSpinBox->value();
    const int previousColumns = horizSizeSpinBox->value();
    {
        const QSignalBlocker block(horizSizeSpinBox);
        horizSizeSpinBox->setValue(ExportTiming::otherTiles(rows, images));
    }
    if (!batchExportCheckBox->isChecked()) {
        if (horizSizeSpinBox->value() == 1 && previousColumns == 1 && rows == verticalSizeSpinBox->maximum() - 1) {
            horizSizeSpinBox->setValue(2);
        } else if (horizSizeSpinBox->value() == 1 && previousColumns == 2) {
            const QSignalBlocker block(verticalSizeSpinBox);
            verticalSizeSpinBox->setValue(verticalSizeSpinBox->maximum());
        }
    }
    setSpriteSheetLabels();
}

void ExportToPngDialog::on_batchExportOrientationButtonClicked(QAbstractButton* button)
{
    const bool sheet = spriteStringSheetRadio->isChecked();
    if (button == horizRadioButton) {
        verticalSizeSpinBox->setEnabled(false);
        if (sheet)
            horizSizeSpinBox->setEnabled(true);
    } else if (button == verticalRadioButton) {
        horizSizeSpinBox->setEnabled(false);
        if (sheet)
            verticalSizeSpinBox->setEnabled(true);
    }
}

void ExportToPngDialog::setSpriteSheetLabels()
{
    if (!spriteStringSheetRadio->isChecked())
        return;
    const int columns = horizSizeSpinBox->value(), rows = verticalSizeSpinBox->value();
    extraFrameLabel->setText(QString::number(columns * rows - keyframeImagesSpinBox->value())
                             + tr(" extra(blank) frames on sprite sheet"));
    // The size the sheet will be written at: each cell as the export renders it.
    QRectF box;
    if (!exportBox(&box)) {
        spriteSheetPixelSizeLabel->setText(tr("sheet size not measured"));
        return;
    }
    const QSize cell = ExportTiming::cellSize(box, outputPngWidthSpinBox->value(), outputPngHeightSpinBox->value(),
                                              KelvaneSettings::pixelArtMode);
    spriteSheetPixelSizeLabel->setText(QString::number(qint64(cell.width()) * std::max(1, columns))
                                       + QStringLiteral(" x ") + QString::number(qint64(cell.height()) * std::max(1, rows)));
}

bool ExportToPngDialog::exportBox(QRectF* box)
{
    const ExportSettings settings = exportSettings();
    const bool measures = settings.sourceMode == ExportSettings::TrimToAnimation
        || settings.sourceMode == ExportSettings::AnimationPreset;
    // A batch measures each animation on its own; its sheet label is not shown.
    if (!measures || batchExportCheckBox->isChecked() || !inst()) {
        *box = sourceRect;
        return true;
    }
    if (!measuredBox.valid || measuredBox.mode != settings.sourceMode || measuredBox.interval != interval()
        || measuredBox.keyframesOnly != settings.keyframesOnly) {
        ExportRun measure(settings, animation, this);
        measure.setBoxForAnimation(animation, interval());
        measuredBox.valid = true;
        measuredBox.cancelled = measure.aborted();
        measuredBox.mode = settings.sourceMode;
        measuredBox.interval = interval();
        measuredBox.keyframesOnly = settings.keyframesOnly;
        measuredBox.box = measure.sourceRect;
    }
    *box = measuredBox.box;
    return !measuredBox.cancelled;
}

// Watermark

QString ExportToPngDialog::getPosStringFromGrid() const
{
    const QList<QPair<QPushButton*, const char*>> order{{waterPos_tl, "tl"}, {waterPos_t, "t"},   {waterPos_tr, "tr"},
                                                       {waterPos_l, "l"},   {waterPos_r, "r"},   {waterPos_bl, "bl"},
                                                       {waterPos_b, "b"},   {waterPos_br, "br"}};
    for (const auto& entry : order)
        if (entry.first->isChecked())
            return QLatin1String(entry.second);
    return QStringLiteral("m");
}

void ExportToPngDialog::setPosFromString(const QString& name)
{
    const QList<QPair<QPushButton*, const char*>> all{{waterPos_tl, "tl"}, {waterPos_t, "t"},   {waterPos_tr, "tr"},
                                                     {waterPos_l, "l"},   {waterPos_m, "m"},   {waterPos_r, "r"},
                                                     {waterPos_bl, "bl"}, {waterPos_b, "b"},   {waterPos_br, "br"}};
    for (const auto& entry : all)
        if (name == QLatin1String(entry.second))
            entry.first->setChecked(true);
}

QString ExportToPngDialog::getWaterSizeStringFromRadios() const
{
    if (waterSizeKeepRadio->isChecked())
        return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP;
    if (waterSizeShrinkRadio->isChecked())
        return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK;
    if (waterSizeStretchRadio->isChecked())
        return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND;
    return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND;
}

void ExportToPngDialog::setWatermarkSizeFromString(const QString& text)
{
    if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP)
        waterSizeKeepRadio->setChecked(true);
    else if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK)
        waterSizeShrinkRadio->setChecked(true);
    else if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND)
        waterSizeStretchRadio->setChecked(true);
    else if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND)
        waterSizeStretchOrShrinkRadio->setChecked(true);
}

void ExportToPngDialog::on_watermarkOutputCheckBox_toggled(bool checked)
{
    if (!checked)
        return;
    watermarkOutputCheckBox->hide();
    watermarkGroupBox->setChecked(true);
    watermarkGroupBox->show();
}

void ExportToPngDialog::on_watermarkGroupBox_toggled(bool checked)
{
    if (checked)
        return;
    watermarkOutputCheckBox->show();
    watermarkOutputCheckBox->setChecked(false);
    watermarkGroupBox->hide();
}

void ExportToPngDialog::on_waterOpacityDoubleSpinBox_valueChanged(double percent)
{
    {
        const QSignalBlocker block(waterOpacitySlider);
        waterOpacitySlider->setValue(int(percent * 1000));
    }
    waterImageButton->setOpacity(waterOpacityDoubleSpinBox->value() / 100.0);
}

void ExportToPngDialog::on_waterOpacitySlider_valueChanged(int value)
{
    {
        const QSignalBlocker block(waterOpacityDoubleSpinBox);
        waterOpacityDoubleSpinBox->setValue(value / 1000.0);
    }
    waterImageButton->setOpacity(waterOpacityDoubleSpinBox->value() / 100.0);
}

void ExportToPngDialog::on_waterImageButton_pressed()
{
    QString folder = KelvaneSettings::filePath();
    const QFileInfo stored(QSettings().value(QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME).toString());
    if (!stored.filePath().isEmpty() && stored.isFile() && stored.isReadable())
        folder = stored.absolutePath();
    waterImageButton->setPixmap(
        Prompts::instance()->openFileName(tr("Choose an image to use as a watermark."), folder, tr("(*.png)")));
}
