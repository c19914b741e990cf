/*
 * Runs the image export form: it keeps the timing fields, sheet layout, source box and watermark
 * controls in step, and turns them into an ExportSettings value for the run. The constructor
 * connects the form before restoring the stored choices, so that restored values pass through the
 * same slots as typed ones. Edits of timing or tiles end in setSpriteSheetLabels(), which also
 * decides whether the export button is enabled. Accepting leads to performExport(), which hands
 * the work to a job and lets the dialog live, hidden, until that job ends. The entity's onion
 * skins are off for the dialog's lifetime and are given back on cancelling or at the end of the
 * job.
 */
#include "export/exporttopngdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTime>

#include <algorithm>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "export/animationlengthtreeview.h"
#include "export/exportjob.h"
#include "export/exportrun.h"
#include "export/exporttiming.h"
#include "export/imagepreviewbutton.h"
#include "export/textsearchablecombobox.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "panels/significantspinbox.h"

// These texts are the keys in the user's stored settings. restoreSettings() takes its default for
// a key it does not find, so changing a text drops the stored choice.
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
// From here on the texts are stored values, not keys. restoreSettings() compares them exactly and
// checks no file type for a text it does not know.
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED = QStringLiteral("numbered pngs");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET = QStringLiteral("png spritesheet");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF = QStringLiteral("gif");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP = QStringLiteral("keep");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK = QStringLiteral("shrink");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND = QStringLiteral("expand");
const QString ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND = QStringLiteral("shrink or expand");
// The trim texts serve three ends at once: the entry shown in the combo box, the stored value and
// what exportSettings() compares to find the mode. They must stay identical in all three, so they
// are not translated.
const QString ExportToPngDialog::TRIM_CUSTOM_RECT_STRING = QStringLiteral("custom rect...");
const QString ExportToPngDialog::TRIM_TO_FRAMES_STRING = QStringLiteral("trim rect to each frame");
const QString ExportToPngDialog::TRIM_TO_ANIMATION_STRING = QStringLiteral("trim rect to animation");
const QString ExportToPngDialog::TRIM_TO_ANIMATION_PRESET_STRING = QStringLiteral("set to animation preset");
const QString ExportToPngDialog::TRIM_TO_ENTITY_STRING = QStringLiteral("trim rect to entity");
const QString ExportToPngDialog::TRIM_TO_ALL_ENTITIES_STRING = QStringLiteral("trim rect to all entities");

ExportToPngDialog::ExportToPngDialog(QWidget* parent, Animation* exported) : QDialog(parent), animation(exported)
{
    // deleteLater() only queues the deletion, so the rest of the constructor still runs. Steps
    // below must therefore bear a null animation, as the timing functions do by taking a length of
    // 0.
    if (!animation || !animation->model())
        deleteLater();
    setUpForm();
    // The entries were added before the combo box was connected, so its first index change reached
    // no slot; this call hides the custom box fields for the starting mode.
    sourceModeChanged(ui.sourceRectComboBox->currentIndex());
    keyframesOnlyClicked();
    connectForm();
    setOthersToInterval();

    if (EntityInstance* instance = inst()) {
        // The counts are saved before they are zeroed, because giveOnionSkinsBack() has no other
        // source for them.
        savedOnionSkinBefore = instance->onionBefore;
        savedOnionSkinAfter = instance->onionAfter;
        instance->onionBefore = instance->onionAfter = 0;
        instance->setOnionSkinToAnimation(QTime::currentTime(), false);
        while (instance->onionSkinCount() != 0)
            instance->deleteOnion(-1);
        if (instance->scene())
            instance->scene()->clearUnusedProxys();
    }

    ui.horizSizeSpinBox->setValue(ui.horizSizeSpinBox->maximum());

    // Comes after connectForm(), since the restored values rely on its slots to mark timing edits
    // and to tie the two scales together.
    restoreSettings();
    adjustSize();
}

ExportToPngDialog::~ExportToPngDialog()
{
    // QDialog hides, and so ends a field's edit, after this object is gone: nothing of the
    // form reaches its slots from here on.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void ExportToPngDialog::setUpForm()
{
    ui.setupUi(this);
    // The starting list suits a single export of numbered images. sheetToggled() takes the
    // each-frame entry out and puts it back at index 1, its place here; batchToggled() adds the
    // two entity entries at the end.
    ui.sourceRectComboBox->addItems(
        {TRIM_TO_ANIMATION_STRING, TRIM_TO_FRAMES_STRING, TRIM_TO_ANIMATION_PRESET_STRING, TRIM_CUSTOM_RECT_STRING});

    // The form's own connections, made before anything else listens.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &ExportToPngDialog::reject);
    connect(ui.spriteStringSheetRadio, &QRadioButton::toggled, this, &ExportToPngDialog::sheetToggled);
    connect(ui.gifRadio, &QRadioButton::toggled, this, &ExportToPngDialog::setGifTimingNote);
    connect(ui.batchExportCheckBox, &QCheckBox::toggled, this, &ExportToPngDialog::batchToggled);
    // clicked comes from the user alone: setChecked() does not send it, which is why the
    // constructor and restoreSettings() call the slot themselves.
    connect(ui.keyframesOnlyCheckbox, &QCheckBox::clicked, this, &ExportToPngDialog::keyframesOnlyClicked);
    connect(ui.sourceRectComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportToPngDialog::sourceModeChanged);
    connect(ui.chooseKelmFilesButton, &QPushButton::pressed, this, &ExportToPngDialog::chooseKelmFiles);
    connect(ui.horizSizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ExportToPngDialog::columnsChanged);
    connect(ui.verticalSizeSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ExportToPngDialog::rowsChanged);
    connect(ui.watermarkOutputCheckBox, &QCheckBox::toggled, this, &ExportToPngDialog::watermarkChecked);
    connect(ui.watermarkGroupBox, &QGroupBox::toggled, this, &ExportToPngDialog::watermarkGroupToggled);
    connect(ui.waterOpacityDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExportToPngDialog::opacityTyped);
    connect(ui.waterOpacitySlider, &QSlider::valueChanged, this, &ExportToPngDialog::opacitySlid);
    connect(ui.waterImageButton, &QPushButton::pressed, this, &ExportToPngDialog::chooseWatermarkImage);
}

void ExportToPngDialog::connectForm()
{
    // A second slot on the same signal. It runs after keyframesOnlyClicked(), which was connected
    // first, and so shows the box with the frame count already settled.
    connect(ui.keyframesOnlyCheckbox, &QCheckBox::clicked, this, QOverload<>::of(&ExportToPngDialog::updateSourceBoxControls));
    connect(ui.sourceRectComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            QOverload<int>::of(&ExportToPngDialog::updateSourceBoxControls));
    // The box is read when an edge's edit is finished, not at each digit. setValue() does not send
    // this signal, so code that sets the edges must call refreshBoxToControls() itself.
    for (QDoubleSpinBox* edge : {ui.sourceRectLeftSpinBox, ui.sourceRectTopSpinBox, ui.sourceRectRightSpinBox, ui.sourceRectBottomSpinBox})
        connect(edge, &QDoubleSpinBox::editingFinished, this, &ExportToPngDialog::refreshBoxToControls);
    for (QDoubleSpinBox* percent : {ui.outputPngWidthSpinBox, ui.outputPngHeightSpinBox}) {
        connect(percent, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ExportToPngDialog::setLabelsToBox);
        // A scale typed in full may take the sheet past the limit: another layout is proposed then.
        connect(percent, &QDoubleSpinBox::editingFinished, this, &ExportToPngDialog::proposeFittingSheet);
    }
    connect(ui.outputPngWidthSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExportToPngDialog::constrainOutputHeight);
    connect(ui.outputPngHeightSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ExportToPngDialog::constrainOutputWidth);
    // Connected after QDialog::accept, and slots run in connection order: the form is already
    // hidden when performExport() asks for a file name.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &ExportToPngDialog::performExport);

    // textChanged only marks which field was edited, and editingFinished does the arithmetic.
    // Recomputing at each digit would rewrite the other fields for half-typed numbers, such as the
    // 1 and 12 on the way to 120.
    connect(ui.keyframeImagesSpinBox, &QSpinBox::textChanged, this,
            &ExportToPngDialog::setSplitChange);
    connect(ui.keyframeIntervalSpinBox, &QSpinBox::textChanged, this,
            &ExportToPngDialog::setIntervalChange);
    connect(ui.keyframeFpsSpinBox, &QDoubleSpinBox::textChanged, this,
            &ExportToPngDialog::setFpsChange);
    connect(ui.keyframeImagesSpinBox, &QSpinBox::editingFinished, this, &ExportToPngDialog::setOthersToSplitTo);
    connect(ui.keyframeIntervalSpinBox, &QSpinBox::editingFinished, this, &ExportToPngDialog::setOthersToInterval);
    connect(ui.keyframeFpsSpinBox, &QDoubleSpinBox::editingFinished, this, &ExportToPngDialog::setOthersToFps);
}

void ExportToPngDialog::restoreSettings()
{
    QSettings settings;
    // A stored fraction is cut: 33.7 reads as 33. Setting the field marks the interval as edited
    // when its text changes, which the setOthersToInterval() call further down depends on.
    ui.keyframeIntervalSpinBox->setValue(int(settings.value(QSETTINGS_PNG_EXPORT_SRC_FRAME_INTERVAL, 16).toDouble()));
    const QString type = settings.value(QSETTINGS_PNG_EXPORT_EXPORT_FILE_TYPE, QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED).toString();
    if (type == QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED)
        ui.separateImagesRadio->setChecked(true);
    else if (type == QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET)
        ui.spriteStringSheetRadio->setChecked(true);
    else if (type == QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF)
        ui.gifRadio->setChecked(true);
    ui.keyframesOnlyCheckbox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_KEYFRAMES_ONLY, false).toBool());
    ui.horizSizeSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_HORIZ_FRAMES, 1).toInt());
    ui.outputPngConstrainProportionsCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_CONSTRAIN, true).toBool());
    ui.outputPngWidthSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_WIDTH, 100.0).toDouble());
    // With the proportions tied, a stored height that differs is set last and carries the width
    // with it.
    ui.outputPngHeightSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_HEIGHT, 100.0).toDouble());
    // Hidden before the check box is set: a restored watermark fires watermarkChecked(), which
    // shows the group. Hiding it afterwards would conceal the controls of an active watermark.
    ui.watermarkGroupBox->hide();
    ui.watermarkOutputCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_ENABLED, false).toBool());
    ui.waterOpacityDoubleSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_OPACITY, 100.0).toDouble());
    ui.waterImageButton->setPixmap(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME).toString());
    setPosFromString(settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_POSITION, QStringLiteral("m")).toString());
    ui.waterKeepAspectCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_KEEP_ASPECT_RATIO, true).toBool());
    setWatermarkSizeFromString(
        settings.value(QSETTINGS_PNG_EXPORT_WATERMARK_SIZE, QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP).toString());
    // The spin box sends no signal when the stored opacity equals the one it holds, so the button
    // is given the opacity directly.
    ui.waterImageButton->setOpacity(ui.waterOpacityDoubleSpinBox->value() / 100.0);
    ui.fillBackgroundCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_FILL_BACKGROUND, false).toBool());

    // Does its work when setting the interval above changed the field. With an unchanged interval
    // it returns at once, as the other two fields were already fitted to it.
    setOthersToInterval();

    ui.sourceRectLeftSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_LEFT, -100.0).toDouble());
    ui.sourceRectRightSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_RIGHT, 100.0).toDouble());
    ui.sourceRectTopSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_TOP, -100.0).toDouble());
    ui.sourceRectBottomSpinBox->setValue(settings.value(QSETTINGS_PNG_EXPORT_TRIM_BOTTOM, 100.0).toDouble());
    // Setting the edges sends no editingFinished, so the box is taken from them here; without this
    // sourceRect would keep its earlier value.
    refreshBoxToControls();

    // Two separate groups, because radio buttons under one parent otherwise count as a single
    // choice and picking an orientation could clear the file type. They are made before the
    // orientation is checked below.
    fileTypeGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {ui.gifRadio, ui.spriteStringSheetRadio, ui.separateImagesRadio})
        fileTypeGroup->addButton(radio);
    orientationGroup = new QButtonGroup(this);
    orientationGroup->addButton(ui.horizRadioButton);
    orientationGroup->addButton(ui.verticalRadioButton);

    ui.batchExportCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_BATCH_EXPORT, false).toBool());
    if (settings.value(QSETTINGS_PNG_EXPORT_BATCH_VERTICAL_SHEET, false).toBool())
        ui.verticalRadioButton->setChecked(true);
    else
        ui.horizRadioButton->setChecked(true);
    ui.applyFpsChangesCheckBox->setChecked(settings.value(QSETTINGS_PNG_EXPORT_BATCH_OVERWRITE_ANIM_FPS, false).toBool());

    // Called directly because setChecked() sends nothing when the state does not change. It also
    // has to come before the trim type is restored, as it adds the entity modes that the stored
    // text may name.
    batchToggled(ui.batchExportCheckBox->isChecked());
    connect(orientationGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonPressed), this,
            &ExportToPngDialog::orientationPressed);
    // Connected after batchToggled() has had its chance to set the tree, so what that does to the
    // rows does not run the sheet check.
    connect(ui.batchView->model(), &QStandardItemModel::dataChanged, this, &ExportToPngDialog::batchRowsEdited);
    // The fixed count changes with the radio checked, after the press.
    connect(ui.verticalRadioButton, &QRadioButton::toggled, this, &ExportToPngDialog::batchRowsEdited);
    // Selecting a text that the list does not hold leaves a plain combo box as it is, so the
    // entries for this file type and batch state must be in place by now.
    ui.sourceRectComboBox->setCurrentText(settings.value(QSETTINGS_PNG_EXPORT_TRIM_TYPE, TRIM_TO_ANIMATION_STRING).toString());
    orientationPressed(ui.verticalRadioButton->isChecked() ? ui.verticalRadioButton : ui.horizRadioButton);
    // A restored "keyframes only" shows its key count and locks the timing fields, as a click does.
    if (ui.keyframesOnlyCheckbox->isChecked())
        keyframesOnlyClicked();
}

// Called by performExport() once a file name has been given, so cancelling the form or the name
// prompt leaves the stored choices as they were.
void ExportToPngDialog::storeSettings()
{
    QSettings settings;
    settings.setValue(QSETTINGS_PNG_EXPORT_SRC_FRAME_INTERVAL, ui.keyframeIntervalSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_EXPORT_FILE_TYPE,
                      ui.separateImagesRadio->isChecked()      ? QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED
                          : ui.spriteStringSheetRadio->isChecked() ? QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET
                          : ui.gifRadio->isChecked()               ? QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF
                                                                   : QString());
    // The row count is not stored: after a restore it is worked out again from the columns and the
    // image count.
    settings.setValue(QSETTINGS_PNG_EXPORT_HORIZ_FRAMES, ui.horizSizeSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_CONSTRAIN, ui.outputPngConstrainProportionsCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_WIDTH, ui.outputPngWidthSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_HEIGHT, ui.outputPngHeightSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_KEYFRAMES_ONLY, ui.keyframesOnlyCheckbox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_FILL_BACKGROUND, ui.fillBackgroundCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_ENABLED, ui.watermarkOutputCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_OPACITY, ui.waterOpacityDoubleSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME, ui.waterImageButton->fileName());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_POSITION, getPosStringFromGrid());
    settings.setValue(QSETTINGS_PNG_EXPORT_KEEP_ASPECT_RATIO, ui.waterKeepAspectCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_WATERMARK_SIZE, getWaterSizeStringFromRadios());
    // Stored as text, not as an index, because an entry's position shifts as the sheet and batch
    // modes add and remove entries.
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_TYPE, ui.sourceRectComboBox->currentText());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_LEFT, ui.sourceRectLeftSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_RIGHT, ui.sourceRectRightSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_TOP, ui.sourceRectTopSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_TRIM_BOTTOM, ui.sourceRectBottomSpinBox->value());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_EXPORT, ui.batchExportCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_VERTICAL_SHEET, ui.verticalRadioButton->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_OVERWRITE_ANIM_FPS, ui.applyFpsChangesCheckBox->isChecked());
    settings.setValue(QSETTINGS_PNG_EXPORT_BATCH_KELM_FILES, kelmFiles);
}

// Accessors

EntityInstance* ExportToPngDialog::inst() const
{
    // Looked up afresh on each call, not kept, so callers must test the result for null.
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
    return ui.keyframeIntervalSpinBox->value();
}

double ExportToPngDialog::fps() const
{
    return ui.keyframeFpsSpinBox->value();
}

int ExportToPngDialog::getOtherOrientationNumberOfTiles(int tiles, int frames) const
{
    return ExportTiming::otherTiles(tiles, frames);
}

// Copies the form into a plain value, so that a job already launched is not changed by the
// controls. Where radio buttons choose a value they are tested in turn, and the last case stands
// for none of the tested ones being checked.
ExportSettings ExportToPngDialog::exportSettings() const
{
    ExportSettings settings;
    settings.fileType = ui.gifRadio->isChecked()                 ? ExportSettings::Gif
                        : ui.spriteStringSheetRadio->isChecked() ? ExportSettings::SpriteSheet
                                                                 : ExportSettings::NumberedPngs;
    settings.keyframesOnly = ui.keyframesOnlyCheckbox->isChecked();
    settings.interval = interval();
    settings.frameCount = ui.keyframeImagesSpinBox->value();
    settings.columns = ui.horizSizeSpinBox->value();
    settings.rows = ui.verticalSizeSpinBox->value();
    settings.batchFixed = ui.verticalRadioButton->isChecked() ? ExportSettings::FixedRows
                          : ui.horizRadioButton->isChecked()  ? ExportSettings::FixedColumns
                                                              : ExportSettings::FixedNone;
    const QString mode = ui.sourceRectComboBox->currentText();
    // The mode is found by the entry's text. A text that matches none of the five tested here
    // means trimming to the animation.
    settings.sourceMode = mode == TRIM_CUSTOM_RECT_STRING           ? ExportSettings::CustomRect
                          : mode == TRIM_TO_FRAMES_STRING           ? ExportSettings::TrimToEachFrame
                          : mode == TRIM_TO_ANIMATION_PRESET_STRING ? ExportSettings::AnimationPreset
                          : mode == TRIM_TO_ENTITY_STRING           ? ExportSettings::TrimToEntity
                          : mode == TRIM_TO_ALL_ENTITIES_STRING     ? ExportSettings::TrimToAllEntities
                                                                    : ExportSettings::TrimToAnimation;
    // Filled in whatever the mode is; sourceMode tells whether it counts.
    settings.customRect = sourceRect;
    settings.widthPercent = ui.outputPngWidthSpinBox->value();
    settings.heightPercent = ui.outputPngHeightSpinBox->value();
    settings.fillBackground = ui.fillBackgroundCheckBox->isChecked();
    settings.watermark = ui.watermarkOutputCheckBox->isChecked();
    settings.watermarkImage = ui.waterImageButton->image();
    settings.watermarkOpacity = ui.waterOpacityDoubleSpinBox->value();
    settings.watermarkPosition = getPosStringFromGrid();
    settings.watermarkSize = ui.waterSizeShrinkRadio->isChecked()            ? ExportSettings::WatermarkShrink
                             : ui.waterSizeStretchRadio->isChecked()         ? ExportSettings::WatermarkExpand
                             : ui.waterSizeStretchOrShrinkRadio->isChecked() ? ExportSettings::WatermarkShrinkOrExpand
                                                                             : ExportSettings::WatermarkKeep;
    settings.watermarkKeepAspect = ui.waterKeepAspectCheckBox->isChecked();
    return settings;
}

// The run

void ExportToPngDialog::performExport()
{
    const ExportSettings settings = exportSettings();
    // The run is given the dialog's parent, since the dialog itself is already hidden here.
    ExportRun run(settings, animation, parentWidget());
    // Without an instance there are no onion skins to restore, so the dialog just goes.
    if (!inst()) {
        deleteLater();
        return;
    }
    const QString answer = run.askFileName();
    baseFileName = answer;
    // An empty answer means that no name was chosen: the onion skins return and the stored
    // settings stay untouched.
    if (answer.isEmpty()) {
        giveOnionSkinsBack();
        deleteLater();
        return;
    }
    baseFileName = ExportRun::baseOf(answer);
    const bool batch = ui.batchExportCheckBox->isChecked();
    QVector<ExportRun::Job> jobs;
    if (batch) {
        const QVector<Animation*> animations = ui.batchView->selectedAnimations();
        const QVector<int> counts = ui.batchView->selectedAnimationFrameCounts(ui.keyframesOnlyCheckbox->isChecked());
        const QVector<int> intervals = ui.batchView->selectedAnimationIntervals();
        // The three lists are matched by index, so a job is built only when their sizes agree;
        // otherwise the job list stays empty. Each entry pairs an animation with its own frame
        // count and interval, not with those of the single-export fields.
        if (animations.size() == counts.size() && animations.size() == intervals.size())
            for (int i = 0; i < animations.size(); ++i)
                jobs << ExportRun::Job{animations.at(i), counts.at(i), intervals.at(i)};
    } else {
        jobs << ExportRun::Job{animation, ui.keyframeImagesSpinBox->value(), interval()};
    }
    // Reached after a name has been given, so cancelling the prompt leaves the intervals
    // unwritten. The job's intervals were read above and do not depend on this step.
    if (batch && ui.applyFpsChangesCheckBox->isChecked())
        ui.batchView->setAnimIntervalsToSelfCommand();
    storeSettings();
    // The dialog has gone; the export runs from the window's loop and the dialog ends with it.
    const QPointer<ExportToPngDialog> self(this);
    // The job may outlive the dialog, for instance when the parent window is destroyed, so its
    // callback goes through the guarded pointer. Until the callback runs the dialog stays alive
    // but hidden, and the onion skins stay off.
    ExportJob::launch(parentWidget(), settings, animation, baseFileName, jobs, batch, kelmFiles,
                      [self](LongJob::Outcome) {
                          if (!self)
                              return;
                          self->giveOnionSkinsBack();
                          self->deleteLater();
                      });
}

// Overrides QDialog's virtual slot, so Escape and the window's close button come here as well as
// the Cancel button. The dialog deletes itself here; its opener must not use it after control
// returns to the event loop.
void ExportToPngDialog::reject()
{
    QDialog::reject();
    giveOnionSkinsBack();
    deleteLater();
}

// Undoes the constructor's zeroing. It writes the same saved counts however often it runs, and
// does nothing once the entity's instance is gone.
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

void ExportToPngDialog::sheetToggled(bool sheet)
{
    // The cells of a sheet share one size, so trimming to each frame is not offered there. The
    // selection moves to the animation mode before the entry is removed; otherwise the combo box
    // would choose a neighbour by itself.
    if (sheet) {
        if (ui.sourceRectComboBox->currentText() == TRIM_TO_FRAMES_STRING)
            ui.sourceRectComboBox->setCurrentText(TRIM_TO_ANIMATION_STRING);
        ui.sourceRectComboBox->removeItem(TRIM_TO_FRAMES_STRING);
    } else if (ui.sourceRectComboBox->indexOfText(TRIM_TO_FRAMES_STRING) < 0) {
        ui.sourceRectComboBox->insertItem(1, TRIM_TO_FRAMES_STRING);
    }
    for (QWidget* widget : {static_cast<QWidget*>(ui.horizFrameLabel), static_cast<QWidget*>(ui.vertFrameLabel),
                            static_cast<QWidget*>(ui.horizSizeSpinBox), static_cast<QWidget*>(ui.verticalSizeSpinBox)}) {
        widget->setEnabled(sheet);
        widget->setVisible(sheet);
    }
    ui.extraFrameLabel->setEnabled(sheet);
    ui.spriteSheetPixelSizeLabel->setEnabled(sheet);
    // The orientation radios say which count a batch holds fixed, which has a meaning only for
    // sheets.
    ui.horizRadioButton->setVisible(ui.batchExportCheckBox->isChecked() && sheet);
    ui.verticalRadioButton->setVisible(ui.batchExportCheckBox->isChecked() && sheet);
    if (sheet) {
        // The proposal comes first, as it can change both counts. It returns without touching the
        // labels when the present layout fits, so they are set separately afterwards.
        proposeFittingSheet();
        setSpriteSheetLabels();
    } else {
        ui.extraFrameLabel->clear();
        ui.spriteSheetPixelSizeLabel->clear();
        // A sheet past the limit may have disabled the button. setSpriteSheetLabels() returns at
        // once for the other file types, so the button has to be released here.
        ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
        ui.buttonBox->button(QDialogButtonBox::Ok)->setToolTip(QString());
    }
}

void ExportToPngDialog::batchToggled(bool on)
{
    const QList<QWidget*> single{ui.keyframeImagesLabel, ui.keyframeImagesSpinBox, ui.keyframeIntervalLabel,
                                 ui.keyframeIntervalSpinBox, ui.keyframeFpsLabel, ui.keyframeFpsSpinBox,
                                 ui.keyframeFpsExtraInfoLabel, ui.extraFrameLabel, ui.spriteSheetPixelSizeLabel};
    const QList<QWidget*> batchOnly{ui.batchView, ui.chooseKelmFilesButton, ui.horizRadioButton, ui.verticalRadioButton,
                                    ui.applyFpsChangesCheckBox};
    for (QWidget* widget : single)
        widget->setVisible(!on);
    for (QWidget* widget : batchOnly)
        widget->setVisible(on);
    // Filled only while it has no rows, so ticks and intervals edited in the tree survive turning
    // the batch off and on.
    if (on && ui.batchView->model() && ui.batchView->model()->rowCount() == 0)
        ui.batchView->setTreeToKelx();
    // Must follow the two loops: they show the orientation radios for any batch, and this call
    // hides them again unless a sheet is written.
    sheetToggled(ui.spriteStringSheetRadio->isChecked());
    if (on) {
        // sheetToggled() has just enabled both tile counts for a sheet; this greys the one that
        // follows from the other.
        orientationPressed(ui.verticalRadioButton->isChecked() ? ui.verticalRadioButton : ui.horizRadioButton);
        // The test keeps the entries single, since restoreSettings() calls this slot again after
        // the check box may already have fired it.
        if (ui.sourceRectComboBox->indexOfText(TRIM_TO_ENTITY_STRING) < 0)
            ui.sourceRectComboBox->addItem(TRIM_TO_ENTITY_STRING);
        if (ui.sourceRectComboBox->indexOfText(TRIM_TO_ALL_ENTITIES_STRING) < 0)
            ui.sourceRectComboBox->addItem(TRIM_TO_ALL_ENTITIES_STRING);
        ui.buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Batch Export"));
    } else {
        // The entity modes exist in a batch alone. As in sheetToggled(), the selection is moved
        // away before its entry is removed.
        const QString mode = ui.sourceRectComboBox->currentText();
        if (mode == TRIM_TO_ALL_ENTITIES_STRING || mode == TRIM_TO_ENTITY_STRING)
            ui.sourceRectComboBox->setCurrentText(TRIM_TO_ANIMATION_STRING);
        ui.sourceRectComboBox->removeItem(TRIM_TO_ENTITY_STRING);
        ui.sourceRectComboBox->removeItem(TRIM_TO_ALL_ENTITIES_STRING);
        ui.buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Export"));
    }
    // The largest tile count differs between a batch and a single export, so the limits and labels
    // are worked out again.
    framesEdited();
}

// With keyframes only, the frames come from the animation's keys: the count shows their number and
// the timing fields are locked. Clearing the box unlocks them and goes back to the interval.
void ExportToPngDialog::keyframesOnlyClicked()
{
    const bool keys = ui.keyframesOnlyCheckbox->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(ui.keyframeFpsExtraInfoLabel), static_cast<QWidget*>(ui.keyframeImagesSpinBox),
                            static_cast<QWidget*>(ui.keyframeIntervalSpinBox), static_cast<QWidget*>(ui.keyframeFpsSpinBox)})
        widget->setEnabled(!keys);
    if (keys && animation) {
        ui.keyframeImagesSpinBox->setValue(animation->mainlineKeyCount());
    } else if (!keys) {
        // The count follows the interval again.
        intervalChanged = true;
        // Without the flag set above this would return at once, because no interval was typed.
        setOthersToInterval();
    }
    // Needed in the keyframe case, where setting the count sends no editingFinished and the tile
    // limits would still follow the old count.
    framesEdited();
    ui.batchView->setHideIntervalColumns(keys);
}

void ExportToPngDialog::updateSourceBoxControls()
{
    setBoxControlsToBox();
}

// The index is not used: the overload exists to fit the signal's int argument.
void ExportToPngDialog::updateSourceBoxControls(int)
{
    setBoxControlsToBox();
}

void ExportToPngDialog::sourceModeChanged(int)
{
    setBoxControlsEnabled();
}

void ExportToPngDialog::setBoxControlsEnabled()
{
    // The edge fields and their captions have a use in the custom mode alone, so the other modes
    // hide them.
    const bool custom = ui.sourceRectComboBox->currentText() == TRIM_CUSTOM_RECT_STRING;
    for (QWidget* widget : {static_cast<QWidget*>(ui.sourceRectLeftSpinBox), static_cast<QWidget*>(ui.sourceRectTopSpinBox),
                            static_cast<QWidget*>(ui.sourceRectRightSpinBox), static_cast<QWidget*>(ui.sourceRectBottomSpinBox),
                            static_cast<QWidget*>(ui.sourceRectLeftLabel), static_cast<QWidget*>(ui.sourceTopLabel),
                            static_cast<QWidget*>(ui.sourceRightLabel), static_cast<QWidget*>(ui.sourceRectBottomLabel),
                            static_cast<QWidget*>(ui.sourceWidthLabel), static_cast<QWidget*>(ui.sourceRectHeightLabel)})
        widget->setVisible(custom);
}

void ExportToPngDialog::setBoxControlsToBox()
{
    const QSignalBlocker left(ui.sourceRectLeftSpinBox), top(ui.sourceRectTopSpinBox), right(ui.sourceRectRightSpinBox),
        bottom(ui.sourceRectBottomSpinBox);
    ui.sourceRectLeftSpinBox->setValue(sourceRect.x());
    ui.sourceRectTopSpinBox->setValue(sourceRect.y());
    // The right and bottom fields name the last pixel inside the box, hence the minus 1: a box
    // from -100 that is 201 wide shows 100. refreshBoxToControls() adds it back, and the two must
    // stay each other's inverse, or the box would shift whenever the form is refreshed.
    ui.sourceRectRightSpinBox->setValue(sourceRect.x() + sourceRect.width() - 1);
    ui.sourceRectBottomSpinBox->setValue(sourceRect.y() + sourceRect.height() - 1);
    setLabelsToBox();
}

void ExportToPngDialog::refreshBoxToControls()
{
    // Fractions are cut towards zero, so -10.7 counts as -10.
    const int left = int(ui.sourceRectLeftSpinBox->value()), top = int(ui.sourceRectTopSpinBox->value());
    const int right = int(ui.sourceRectRightSpinBox->value()), bottom = int(ui.sourceRectBottomSpinBox->value());
    // Counts both edge pixels, so -100 to 100 is 201 wide. One edge is made a double first,
    // because the difference of two extreme ints could overflow. A right edge well before the left
    // gives a negative width, which cellSize() turns into an empty cell.
    sourceRect = QRectF(left, top, double(right) - left + 1, double(bottom) - top + 1);
    setLabelsToBox();
}

void ExportToPngDialog::setLabelsToBox()
{
    // Only a custom box is known from the form itself; in the other modes the fields do not
    // describe the source, so the sizes are cleared.
    if (ui.sourceRectComboBox->currentText() == TRIM_CUSTOM_RECT_STRING) {
        ui.sourceRectWidthLabel->setText(QString::number(sourceRect.width(), 'g', 6));
        ui.sourceRectHeightText->setText(QString::number(sourceRect.height(), 'g', 6));
        // Shows the scaled size before it is cut to whole pixels: 201 at 50 per cent reads 100.5,
        // while a cell outside pixel art is 100 wide.
        ui.outputPngWidthLabel->setText(QString::number(sourceRect.width() * ui.outputPngWidthSpinBox->value() / 100.0, 'g', 6));
        ui.outputPngHeightLabel->setText(QString::number(sourceRect.height() * ui.outputPngHeightSpinBox->value() / 100.0, 'g', 6));
    } else {
        ui.sourceRectWidthLabel->clear();
        ui.sourceRectHeightText->clear();
        ui.outputPngWidthLabel->clear();
        ui.outputPngHeightLabel->clear();
    }
    // Scale changes arrive here as well, so the sheet size and the state of the export button
    // follow them.
    setSpriteSheetLabels();
}

// The two scale fields set each other. This ends after one round, because a spin box given the
// value it already holds sends no valueChanged.
void ExportToPngDialog::constrainOutputHeight(double value)
{
    if (ui.outputPngConstrainProportionsCheckBox->isChecked())
        ui.outputPngHeightSpinBox->setValue(value);
}

void ExportToPngDialog::constrainOutputWidth(double value)
{
    if (ui.outputPngConstrainProportionsCheckBox->isChecked())
        ui.outputPngWidthSpinBox->setValue(value);
}

void ExportToPngDialog::chooseKelmFiles()
{
    // Each choice replaces the former list as a whole; it is not added to.
    kelmFiles = Prompts::instance()->openFileNames(
        tr("Choose kelm files you'd like to add as variations to the batch export."), KelvaneSettings::filePath(),
        tr("(*.kelm)"));
}

// Frame timing and tiles

void ExportToPngDialog::setSplitChange(QString)
{
    // The three flags tell an edited field from one that merely lost the focus: editingFinished
    // comes in both cases, and without a flag its handler returns. A value set by code raises them
    // too, so they have to be cleared after each update.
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

// Closes an update begun by one of the three setOthers functions. The flags are cleared last,
// because writing the other two fields has raised theirs; left standing, they would make the next
// loss of focus recompute everything from a field nobody typed in.
void ExportToPngDialog::finishTimingUpdate()
{
    setFpsLabelToLeftover();
    framesEdited();
    settingOthers = false;
    splitChanged = intervalChanged = fpsChanged = false;
}

// The image count decides. For 1000 ms and 3 images the interval becomes 333 ms and the rate about
// 3.003, while the typed 3 stays.
void ExportToPngDialog::setOthersToSplitTo()
{
    if (settingOthers || !splitChanged)
        return;
    settingOthers = true;
    const int length = animation ? animation->length() : 0;
    ui.keyframeIntervalSpinBox->setValue(ExportTiming::fromImages(length, ui.keyframeImagesSpinBox->value()).interval);
    // Taken from the interval field, not from the computed value, so the rate agrees with what the
    // field accepted.
    ui.keyframeFpsSpinBox->setValue(1000.0 / ui.keyframeIntervalSpinBox->value());
    finishTimingUpdate();
}

// The interval decides: 1000 ms at 16 ms gives 62.5 fps and 62 images, and the label tells of 8 ms
// trimmed. It serves as the fallback too, when keyframes only is cleared and when settings are
// restored.
void ExportToPngDialog::setOthersToInterval()
{
    if (settingOthers || !intervalChanged)
        return;
    settingOthers = true;
    const ExportTiming::Frames frames
        = ExportTiming::fromInterval(animation ? animation->length() : 0, ui.keyframeIntervalSpinBox->value());
    ui.keyframeFpsSpinBox->setValue(frames.fps);
    ui.keyframeImagesSpinBox->setValue(frames.images);
    finishTimingUpdate();
}

// The rate decides. 30 fps over 1000 ms gives an interval of 33 ms, then 30 images counted from
// the interval field, with 10 ms left over. The typed 30 is not replaced by the 30.3 that 33 ms
// would make.
void ExportToPngDialog::setOthersToFps()
{
    if (settingOthers || !fpsChanged)
        return;
    settingOthers = true;
    const int length = animation ? animation->length() : 0;
    ui.keyframeIntervalSpinBox->setValue(ExportTiming::fromFps(length, ui.keyframeFpsSpinBox->value()).interval);
    ui.keyframeImagesSpinBox->setValue(ExportTiming::fromInterval(length, ui.keyframeIntervalSpinBox->value()).images);
    finishTimingUpdate();
}

void ExportToPngDialog::setFpsLabelToLeftover()
{
    ui.keyframeFpsExtraInfoLabel->setText(ExportTiming::leftoverText(animation ? animation->length() : 0, interval()));
}

// Brings everything that depends on the frame count up to date, in order: the box, the tile
// limits, the other tile count, a layout that fits and the GIF note.
void ExportToPngDialog::framesEdited()
{
    setBoxControlsToBox();
    // A single sheet needs no more columns or rows than it has images. In a batch the animations
    // have different counts, so a fixed ceiling is used.
    const int maximum = ui.batchExportCheckBox->isChecked() ? 5000 : ui.keyframeImagesSpinBox->value();
    ui.horizSizeSpinBox->setMaximum(maximum);
    ui.verticalSizeSpinBox->setMaximum(maximum);
    // Lowering the maximum sends a change only if it cuts the present value. This call covers the
    // other case, where the columns stay but the image count they must hold has changed.
    columnsChanged(ui.horizSizeSpinBox->value());
    proposeFittingSheet();
    setGifTimingNote();
}

void ExportToPngDialog::setGifTimingNote()
{
    const int shortest = ExportTiming::GifShortestFrame;
    QString note;
    if (ui.gifRadio->isChecked() && !ui.keyframesOnlyCheckbox->isChecked()) {
        if (ui.batchExportCheckBox->isChecked()) {
            const QVector<int> intervals = ui.batchView->selectedAnimationIntervals();
            // An interval of zero or less is passed over: gifInterval() leaves it alone, and it
            // takes no frames.
            if (std::any_of(intervals.begin(), intervals.end(), [](int interval) { return interval > 0 && interval < shortest; }))
                note = tr("A GIF frame lasts %1 ms or more, as viewers play it: an animation with a shorter "
                          "interval gets one image every %1 ms.")
                           .arg(shortest);
        } else if (interval() < shortest) {
            // Counted by the same function that sets a GIF's step times, so the note tells the
            // merged count: 62 images at 16 ms over 1000 ms become 50, one every 20 ms.
            const int images = ExportTiming::gifStepFrames(animation ? animation->length() : 0, interval(),
                                                           ui.keyframeImagesSpinBox->value());
            note = tr("A GIF frame lasts %1 ms or more, as viewers play it: this GIF takes %2 images, one every %1 ms.")
                       .arg(shortest)
                       .arg(images);
        }
    }
    ui.gifTimingLabel->setText(note);
    ui.gifTimingLabel->setVisible(!note.isEmpty());
}

// Replaces a layout that passes the sheet limit and leaves a fitting one as the user set it. For
// 100 images of 300 x 300 in one row, 30000 pixels is too wide and 10 x 10 is proposed. When no
// layout fits the counts stay, and setSpriteSheetLabels() disables the export.
void ExportToPngDialog::proposeFittingSheet()
{
    if (!ui.spriteStringSheetRadio->isChecked() || ui.batchExportCheckBox->isChecked())
        return;
    QSize cell;
    if (!sheetCell(&cell) || cell.isEmpty())
        return;
    const int columns = ui.horizSizeSpinBox->value(), rows = ui.verticalSizeSpinBox->value();
    // Widened before multiplying, because an oversized sheet is the very case tested here and its
    // sides could pass an int.
    if (ExportTiming::sheetSizeFits(qint64(cell.width()) * columns, qint64(cell.height()) * rows, nullptr))
        return;
    const QSize fitting = ExportTiming::fittingSheet(ui.keyframeImagesSpinBox->value(), cell);
    if (fitting.isEmpty())
        return;
    {
        // Both fields are blocked: their slots would each recompute the other count and could undo
        // half of the pair. The labels are therefore renewed by hand below.
        const QSignalBlocker blockColumns(ui.horizSizeSpinBox), blockRows(ui.verticalSizeSpinBox);
        ui.horizSizeSpinBox->setValue(fitting.width());
        ui.verticalSizeSpinBox->setValue(fitting.height());
    }
    setSpriteSheetLabels();
}

void ExportToPngDialog::columnsChanged(int columns)
{
    fitOtherTiles(ui.horizSizeSpinBox, ui.verticalSizeSpinBox, columns);
}

void ExportToPngDialog::rowsChanged(int rows)
{
    fitOtherTiles(ui.verticalSizeSpinBox, ui.horizSizeSpinBox, rows);
}

// Shared by both directions: the count just changed is kept and the other is set to hold the
// images. With 10 images, 4 columns give 3 rows.
void ExportToPngDialog::fitOtherTiles(QSpinBox* changed, QSpinBox* other, int tiles)
{
    const int images = ui.keyframeImagesSpinBox->value();
    const int previousOther = other->value();
    {
        // Blocked so that the computed count does not answer back and rewrite the one being typed,
        // as 3 rows would ask for 4 columns again.
        const QSignalBlocker block(other);
        other->setValue(ExportTiming::otherTiles(tiles, images));
    }
    if (!ui.batchExportCheckBox->isChecked()) {
        if (other->value() == 1 && previousOther == 1 && tiles == changed->maximum() - 1) {
            other->setValue(2);
        } else if (other->value() == 1 && previousOther == 2) {
            const QSignalBlocker block(changed);
            changed->setValue(changed->maximum());
        }
    }
    setSpriteSheetLabels();
}

// Greys the tile count that a batch works out for itself. The button comes as an argument because
// pressed is sent before the radio is checked, when isChecked() still tells the old choice.
void ExportToPngDialog::orientationPressed(QAbstractButton* button)
{
    const bool sheet = ui.spriteStringSheetRadio->isChecked();
    if (button == ui.horizRadioButton) {
        ui.verticalSizeSpinBox->setEnabled(false);
        // The fixed count is enabled for a sheet alone; for other file types sheetToggled() has
        // disabled it, and it stays so.
        if (sheet)
            ui.horizSizeSpinBox->setEnabled(true);
    } else if (button == ui.verticalRadioButton) {
        ui.horizSizeSpinBox->setEnabled(false);
        if (sheet)
            ui.verticalSizeSpinBox->setEnabled(true);
    }
}

// Tells the blank tiles and the pixel size of the sheet, and disables the export when the result
// passes the sheet limit. Calls for other file types return at once and leave the button as it is.
void ExportToPngDialog::setSpriteSheetLabels()
{
    if (!ui.spriteStringSheetRadio->isChecked())
        return;
    const int columns = ui.horizSizeSpinBox->value(), rows = ui.verticalSizeSpinBox->value();
    // 4 columns by 3 rows for 10 images tell of 2 blank tiles.
    ui.extraFrameLabel->setText(QString::number(columns * rows - ui.keyframeImagesSpinBox->value())
                             + tr(" extra(blank) frames on sprite sheet"));
    QPushButton* exportButton = ui.buttonBox->button(QDialogButtonBox::Ok);
    // Enabled first and disabled again by the checks below; otherwise one refusal would hold after
    // the layout was corrected.
    exportButton->setEnabled(true);
    exportButton->setToolTip(QString());
    if (ui.batchExportCheckBox->isChecked()) {
        // The size label is shown in a batch only to tell a sheet past the limit.
        const QString past = batchSheetPastTheLimit();
        ui.spriteSheetPixelSizeLabel->setText(past);
        ui.spriteSheetPixelSizeLabel->setVisible(!past.isEmpty());
        exportButton->setEnabled(past.isEmpty());
        exportButton->setToolTip(past);
        return;
    }
    // The size the sheet will be written at: each cell as the export renders it.
    QSize cell;
    // The size is unknown when the measuring was cancelled. The button stays enabled then, since
    // nothing shows that the sheet is too large.
    if (!sheetCell(&cell)) {
        ui.spriteSheetPixelSizeLabel->setText(tr("sheet size not measured"));
        return;
    }
    // A count of 0 is treated as one line of tiles, so the size shown is that of at least one
    // cell.
    const qint64 width = qint64(cell.width()) * std::max(1, columns), height = qint64(cell.height()) * std::max(1, rows);
    const QString size = QString::number(width) + QStringLiteral(" x ") + QString::number(height);
    // An empty cell writes nothing. A sheet the program could not load again is not written.
    if (!cell.isEmpty() && !ExportTiming::sheetSizeFits(width, height, nullptr)) {
        ui.spriteSheetPixelSizeLabel->setText(size + tr(", too large to load: %1").arg(ExportTiming::sheetLimitText()));
        exportButton->setEnabled(false);
        exportButton->setToolTip(tr("A sprite sheet of %1 pixels is too large to load (%2): choose other columns "
                                    "or rows, fewer images or a smaller scale.")
                                     .arg(size, ExportTiming::sheetLimitText()));
        return;
    }
    ui.spriteSheetPixelSizeLabel->setText(size);
}

// Ticks, intervals and frame counts in the batch tree change which sheets are written and how
// large they are, so the limit is tested again after each edit.
void ExportToPngDialog::batchRowsEdited()
{
    if (ui.batchExportCheckBox->isChecked())
        setSpriteSheetLabels();
    setGifTimingNote();
}

// Returns a text for the first selected animation whose sheet passes the limit, or an empty one
// when none is found. It answers for the custom box alone: in the other modes the cell size
// depends on each animation, and nothing is measured here.
QString ExportToPngDialog::batchSheetPastTheLimit() const
{
    if (exportSettings().sourceMode != ExportSettings::CustomRect)
        return QString();
    const QSize cell = ExportTiming::cellSize(sourceRect, ui.outputPngWidthSpinBox->value(),
                                              ui.outputPngHeightSpinBox->value(), KelvaneSettings::pixelArtMode);
    if (cell.isEmpty())
        return QString();
    // As the run lays out each animation's sheet: the checked count is fixed.
    const bool fixedRows = ui.verticalRadioButton->isChecked();
    // With 10 columns fixed, an animation of 45 frames takes 5 rows; at 201 x 100 pixels a cell
    // that is 2010 x 500.
    const int fixed = std::max(1, fixedRows ? ui.verticalSizeSpinBox->value() : ui.horizSizeSpinBox->value());
    const QVector<Animation*> animations = ui.batchView->selectedAnimations();
    const QVector<int> counts = ui.batchView->selectedAnimationFrameCounts(ui.keyframesOnlyCheckbox->isChecked());
    // Bounded by both lists, as the counts are fetched separately and are matched by index.
    for (int i = 0; i < animations.size() && i < counts.size(); ++i) {
        const int other = std::max(1, ExportTiming::otherTiles(fixed, counts.at(i)));
        const qint64 width = qint64(cell.width()) * (fixedRows ? other : fixed);
        const qint64 height = qint64(cell.height()) * (fixedRows ? fixed : other);
        if (!ExportTiming::sheetSizeFits(width, height, nullptr))
            return tr("%1: %2 x %3, too large to load: %4")
                .arg(animations.at(i)->name())
                .arg(width)
                .arg(height)
                .arg(ExportTiming::sheetLimitText());
    }
    return QString();
}

// Gives the pixel size of one sheet cell at the present scale. False means that the measuring was
// cancelled, and the cell is then left as it was.
bool ExportToPngDialog::sheetCell(QSize* cell)
{
    QRectF box;
    if (!exportBox(&box))
        return false;
    *cell = ExportTiming::cellSize(box, ui.outputPngWidthSpinBox->value(), ui.outputPngHeightSpinBox->value(),
                                   KelvaneSettings::pixelArtMode);
    return true;
}

// Gives the source box the sheet size is worked out from. The animation modes have to measure the
// animation, which is costly enough to be kept; the other modes take the custom box. Returns false
// when the measuring was cancelled.
bool ExportToPngDialog::exportBox(QRectF* box)
{
    const ExportSettings settings = exportSettings();
    const bool measures = settings.sourceMode == ExportSettings::TrimToAnimation
        || settings.sourceMode == ExportSettings::AnimationPreset;
    // A batch measures each animation on its own; its sheet label is not shown.
    if (!measures || ui.batchExportCheckBox->isChecked() || !inst()) {
        *box = sourceRect;
        return true;
    }
    // The measured box holds for one combination of mode, interval and keyframes only. Scale and
    // column changes are not part of it, so typing in those fields reuses the box.
    if (!measuredBox.valid || measuredBox.mode != settings.sourceMode || measuredBox.interval != interval()
        || measuredBox.keyframesOnly != settings.keyframesOnly) {
        // The dialog is still open at this point, so it is passed as the run's parent, unlike in
        // performExport().
        ExportRun measure(settings, animation, this);
        measure.setBoxForAnimation(animation, interval());
        measuredBox.valid = true;
        // A cancelled measuring is remembered too. Otherwise the next label update would start it
        // again; now it waits until the mode, the interval or keyframes only changes.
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
    // The middle button is left out because "m" is also the answer when no button is checked. The
    // names must match those in setPosFromString(), or a stored position would not come back.
    const QList<QPair<QPushButton*, const char*>> order{{ui.waterPos_tl, "tl"}, {ui.waterPos_t, "t"},   {ui.waterPos_tr, "tr"},
                                                       {ui.waterPos_l, "l"},   {ui.waterPos_r, "r"},   {ui.waterPos_bl, "bl"},
                                                       {ui.waterPos_b, "b"},   {ui.waterPos_br, "br"}};
    for (const auto& entry : order)
        if (entry.first->isChecked())
            return QLatin1String(entry.second);
    return QStringLiteral("m");
}

void ExportToPngDialog::setPosFromString(const QString& name)
{
    const QList<QPair<QPushButton*, const char*>> all{{ui.waterPos_tl, "tl"}, {ui.waterPos_t, "t"},   {ui.waterPos_tr, "tr"},
                                                     {ui.waterPos_l, "l"},   {ui.waterPos_m, "m"},   {ui.waterPos_r, "r"},
                                                     {ui.waterPos_bl, "bl"}, {ui.waterPos_b, "b"},   {ui.waterPos_br, "br"}};
    // An unknown name matches nothing and leaves the buttons as they are.
    for (const auto& entry : all)
        if (name == QLatin1String(entry.second))
            entry.first->setChecked(true);
}

QString ExportToPngDialog::getWaterSizeStringFromRadios() const
{
    // The last of the four texts is returned without testing its radio, so it also stands for none
    // being checked.
    if (ui.waterSizeKeepRadio->isChecked())
        return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP;
    if (ui.waterSizeShrinkRadio->isChecked())
        return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK;
    if (ui.waterSizeStretchRadio->isChecked())
        return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND;
    return QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND;
}

void ExportToPngDialog::setWatermarkSizeFromString(const QString& text)
{
    if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP)
        ui.waterSizeKeepRadio->setChecked(true);
    else if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK)
        ui.waterSizeShrinkRadio->setChecked(true);
    else if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND)
        ui.waterSizeStretchRadio->setChecked(true);
    else if (text == QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND)
        ui.waterSizeStretchOrShrinkRadio->setChecked(true);
}

// The check box and the group box take each other's place. The hidden check box stays checked and
// remains what exportSettings() and storeSettings() read.
void ExportToPngDialog::watermarkChecked(bool checked)
{
    if (!checked)
        return;
    ui.watermarkOutputCheckBox->hide();
    // Checking the group sends toggled(true), which watermarkGroupToggled() ignores. It has to be
    // checked so that clearing it later sends a change.
    ui.watermarkGroupBox->setChecked(true);
    ui.watermarkGroupBox->show();
}

// The way back: clearing the group shows the plain check box again, unchecked. That sends
// toggled(false), which watermarkChecked() ignores, so the two slots do not call each other in a
// loop.
void ExportToPngDialog::watermarkGroupToggled(bool checked)
{
    if (checked)
        return;
    ui.watermarkOutputCheckBox->show();
    ui.watermarkOutputCheckBox->setChecked(false);
    ui.watermarkGroupBox->hide();
}

void ExportToPngDialog::opacityTyped(double percent)
{
    {
        const QSignalBlocker block(ui.waterOpacitySlider);
        // The slider counts thousandths of a per cent, as it holds whole numbers: 50.25 becomes
        // 50250. Its signal is blocked so that it does not write a value back into the field being
        // typed in.
        ui.waterOpacitySlider->setValue(int(percent * 1000));
    }
    ui.waterImageButton->setOpacity(ui.waterOpacityDoubleSpinBox->value() / 100.0);
}

void ExportToPngDialog::opacitySlid(int value)
{
    {
        const QSignalBlocker block(ui.waterOpacityDoubleSpinBox);
        // The reverse of opacityTyped(): 33500 on the slider is 33.5 per cent. Blocked for the
        // same reason, which is why the button's opacity is set separately below.
        ui.waterOpacityDoubleSpinBox->setValue(value / 1000.0);
    }
    // Read back from the spin box, so the preview shows the opacity after the field's rounding,
    // the value exportSettings() will take.
    ui.waterImageButton->setOpacity(ui.waterOpacityDoubleSpinBox->value() / 100.0);
}

void ExportToPngDialog::chooseWatermarkImage()
{
    QString folder = KelvaneSettings::filePath();
    // The prompt starts in the folder of the watermark stored by the last export, if that file
    // still exists and can be read, and in the project's folder otherwise. An image picked since
    // then is not stored yet and does not move the start.
    const QFileInfo stored(QSettings().value(QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME).toString());
    if (!stored.filePath().isEmpty() && stored.isFile() && stored.isReadable())
        folder = stored.absolutePath();
    ui.waterImageButton->setPixmap(
        Prompts::instance()->openFileName(tr("Choose an image to use as a watermark."), folder, tr("(*.png)")));
}
