#ifndef EXPORTTOPNGDIALOG_H
#define EXPORTTOPNGDIALOG_H

#include <QDialog>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "export/exportsettings.h"

class Animation;
class AnimationLengthTreeView;
class EntityInstance;
class ImagePreviewButton;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class SignificantSpinBox;
class TextSearchableComboBox;

// Sets up an image export of the canvas's animation (or a batch of animations, optionally
// once per character-map stack file): frames, source box, output kind, scale, background
// and watermark, all remembered in the settings store. OK starts the export; the dialog
// deletes itself when it closes. While it is open the canvas shows no onion skins.
class ExportToPngDialog : public QDialog
{
    Q_OBJECT
public:
    ExportToPngDialog(QWidget* parent, Animation* animation);
    ~ExportToPngDialog() override;

    static const QString QSETTINGS_PNG_EXPORT_SRC_FRAME_INTERVAL;
    static const QString QSETTINGS_PNG_EXPORT_EXPORT_FILE_TYPE;
    static const QString QSETTINGS_PNG_EXPORT_KEYFRAMES_ONLY;
    static const QString QSETTINGS_PNG_EXPORT_HORIZ_FRAMES;
    static const QString QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_CONSTRAIN;
    static const QString QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_WIDTH;
    static const QString QSETTINGS_PNG_EXPORT_OUTPUT_SCALE_HEIGHT;
    static const QString QSETTINGS_PNG_EXPORT_WATERMARK_ENABLED;
    static const QString QSETTINGS_PNG_EXPORT_WATERMARK_OPACITY;
    static const QString QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME;
    static const QString QSETTINGS_PNG_EXPORT_WATERMARK_POSITION;
    static const QString QSETTINGS_PNG_EXPORT_KEEP_ASPECT_RATIO;
    static const QString QSETTINGS_PNG_EXPORT_WATERMARK_SIZE;
    static const QString QSETTINGS_PNG_EXPORT_FILL_BACKGROUND;
    static const QString QSETTINGS_PNG_EXPORT_TRIM_TYPE;
    static const QString QSETTINGS_PNG_EXPORT_TRIM_LEFT;
    static const QString QSETTINGS_PNG_EXPORT_TRIM_RIGHT;
    static const QString QSETTINGS_PNG_EXPORT_TRIM_TOP;
    static const QString QSETTINGS_PNG_EXPORT_TRIM_BOTTOM;
    static const QString QSETTINGS_PNG_EXPORT_BATCH_EXPORT;
    static const QString QSETTINGS_PNG_EXPORT_BATCH_VERTICAL_SHEET;
    static const QString QSETTINGS_PNG_EXPORT_BATCH_OVERWRITE_ANIM_FPS;
    static const QString QSETTINGS_PNG_EXPORT_BATCH_KELM_FILES;
    static const QString QSETTINGS_PNG_EXPORT_FILETYPESTRING_NUMBERED;
    static const QString QSETTINGS_PNG_EXPORT_FILETYPESTRING_SHEET;
    static const QString QSETTINGS_PNG_EXPORT_FILETYPESTRING_GIF;
    static const QString QSETTINGS_PNG_EXPORT_WATERSIZESTRING_KEEP;
    static const QString QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINK;
    static const QString QSETTINGS_PNG_EXPORT_WATERSIZESTRING_EXPAND;
    static const QString QSETTINGS_PNG_EXPORT_WATERSIZESTRING_SHRINKOREXPAND;
    static const QString TRIM_CUSTOM_RECT_STRING;
    static const QString TRIM_TO_FRAMES_STRING;
    static const QString TRIM_TO_ANIMATION_STRING;
    static const QString TRIM_TO_ANIMATION_PRESET_STRING;
    static const QString TRIM_TO_ENTITY_STRING;
    static const QString TRIM_TO_ALL_ENTITIES_STRING;

    // The canvas's current instance while the dialog's animation is in a document.
    EntityInstance* inst() const;
    int time() const;
    int setTime(int ms);
    int interval() const;
    double fps() const;
    int getOtherOrientationNumberOfTiles(int tiles, int frames) const;
    QString getPosStringFromGrid() const;
    void setPosFromString(const QString& name);
    QString getWaterSizeStringFromRadios() const;
    void setWatermarkSizeFromString(const QString& text);
    // What the form says, for the export run.
    ExportSettings exportSettings() const;

    Animation* animation;
    int savedOnionSkinBefore = 0;
    int savedOnionSkinAfter = 0;
    QRectF sourceRect;
    bool settingOthers = false;
    QString baseFileName;
    QButtonGroup* fileTypeGroup = nullptr;
    QButtonGroup* orientationGroup = nullptr;
    bool splitChanged = false;
    bool intervalChanged = true;
    bool fpsChanged = false;
    QStringList kelmFiles;

    QGroupBox* keyframeGroupBox = nullptr;
    QCheckBox* batchExportCheckBox = nullptr;
    QCheckBox* keyframesOnlyCheckbox = nullptr;
    QLabel* keyframeImagesLabel = nullptr;
    QSpinBox* keyframeImagesSpinBox = nullptr;
    QLabel* keyframeIntervalLabel = nullptr;
    QSpinBox* keyframeIntervalSpinBox = nullptr;
    QLabel* keyframeFpsLabel = nullptr;
    SignificantSpinBox* keyframeFpsSpinBox = nullptr;
    QLabel* keyframeFpsExtraInfoLabel = nullptr;
    AnimationLengthTreeView* batchView = nullptr;
    QPushButton* chooseKelmFilesButton = nullptr;
    QCheckBox* applyFpsChangesCheckBox = nullptr;

    QGroupBox* sourceRectGroupBox = nullptr;
    TextSearchableComboBox* sourceRectComboBox = nullptr;
    QLabel* sourceRectLeftLabel = nullptr;
    QDoubleSpinBox* sourceRectLeftSpinBox = nullptr;
    QLabel* sourceTopLabel = nullptr;
    QDoubleSpinBox* sourceRectTopSpinBox = nullptr;
    QLabel* sourceRightLabel = nullptr;
    QDoubleSpinBox* sourceRectRightSpinBox = nullptr;
    QLabel* sourceRectBottomLabel = nullptr;
    QDoubleSpinBox* sourceRectBottomSpinBox = nullptr;
    QLabel* sourceWidthLabel = nullptr;
    QLabel* sourceRectWidthLabel = nullptr;
    QLabel* sourceRectHeightLabel = nullptr;
    QLabel* sourceRectHeightText = nullptr;

    QGroupBox* groupBox = nullptr;
    QRadioButton* separateImagesRadio = nullptr;
    QRadioButton* spriteStringSheetRadio = nullptr;
    QRadioButton* gifRadio = nullptr;
    QRadioButton* horizRadioButton = nullptr;
    QLabel* horizFrameLabel = nullptr;
    QSpinBox* horizSizeSpinBox = nullptr;
    QRadioButton* verticalRadioButton = nullptr;
    QLabel* vertFrameLabel = nullptr;
    QSpinBox* verticalSizeSpinBox = nullptr;
    QLabel* extraFrameLabel = nullptr;
    QLabel* spriteSheetPixelSizeLabel = nullptr;

    QGroupBox* outputPngGroupBox = nullptr;
    QCheckBox* outputPngConstrainProportionsCheckBox = nullptr;
    QLabel* outputWidthLabel = nullptr;
    QDoubleSpinBox* outputPngWidthSpinBox = nullptr;
    QLabel* outputPngWidthLabel = nullptr;
    QLabel* outputHeightLabel = nullptr;
    QDoubleSpinBox* outputPngHeightSpinBox = nullptr;
    QLabel* outputPngHeightLabel = nullptr;

    QCheckBox* fillBackgroundCheckBox = nullptr;

    QCheckBox* watermarkOutputCheckBox = nullptr;
    QGroupBox* watermarkGroupBox = nullptr;
    QRadioButton* waterSizeKeepRadio = nullptr;
    QRadioButton* waterSizeStretchRadio = nullptr;
    QRadioButton* waterSizeShrinkRadio = nullptr;
    QRadioButton* waterSizeStretchOrShrinkRadio = nullptr;
    QCheckBox* waterKeepAspectCheckBox = nullptr;
    QDoubleSpinBox* waterOpacityDoubleSpinBox = nullptr;
    QSlider* waterOpacitySlider = nullptr;
    QPushButton* waterPos_tl = nullptr;
    QPushButton* waterPos_t = nullptr;
    QPushButton* waterPos_tr = nullptr;
    QPushButton* waterPos_l = nullptr;
    QPushButton* waterPos_m = nullptr;
    QPushButton* waterPos_r = nullptr;
    QPushButton* waterPos_bl = nullptr;
    QPushButton* waterPos_b = nullptr;
    QPushButton* waterPos_br = nullptr;
    ImagePreviewButton* waterImageButton = nullptr;

    QDialogButtonBox* buttonBox = nullptr;

public slots:
    // Asks for the output name, exports, stores the settings; then the dialog goes.
    void performExport();
    void reject() override;

    void on_spriteStringSheetRadio_toggled(bool sheet);
    void on_batchExportCheckBox_toggled(bool on);
    void on_keyframesOnlyCheckbox_clicked();
    void updateSourceBoxControls();
    void updateSourceBoxControls(int);
    void on_sourceRectComboBox_currentIndexChanged(int);
    void refreshBoxToControls();
    void setLabelsToBox();
    void constrainOutputHeight(double value);
    void constrainOutputWidth(double value);
    void on_chooseKelmFilesButton_pressed();

    void setSplitChange(QString);
    void setIntervalChange(QString);
    void setFpsChange(QString);
    void setOthersToSplitTo();
    void setOthersToInterval();
    void setOthersToFps();
    void on_keyFrame_edittingFinished();
    void on_horizSizeSpinBox_valueChanged(int columns);
    void on_verticalSizeSpinBox_valueChanged(int rows);
    void on_batchExportOrientationButtonClicked(QAbstractButton* button);
    void setFpsLabelToLeftover();
    void setSpriteSheetLabels();

    void on_watermarkOutputCheckBox_toggled(bool checked);
    void on_watermarkGroupBox_toggled(bool checked);
    void on_waterOpacityDoubleSpinBox_valueChanged(double percent);
    void on_waterOpacitySlider_valueChanged(int value);
    void on_waterImageButton_pressed();

private:
    void buildForm();
    void connectForm();
    void restoreSettings();
    void storeSettings();
    void setBoxControlsEnabled();
    void setBoxControlsToBox();
    void giveOnionSkinsBack();
    void finishTimingUpdate();
    // The source box the export of the dialog's animation will render: the custom
    // rectangle, or the animation measured (or its preset) as the export measures it.
    // False when the user cancelled the measuring.
    bool exportBox(QRectF* box);

    // The last measurement and what it was made for.
    struct MeasuredBox
    {
        bool valid = false;
        // The user stopped it: the box is not known.
        bool cancelled = false;
        ExportSettings::SourceMode mode = ExportSettings::CustomRect;
        int interval = 0;
        bool keyframesOnly = false;
        QRectF box;
    };
    MeasuredBox measuredBox;
};

#endif
