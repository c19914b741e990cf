#ifndef EXPORTTOPNGDIALOG_H
#define EXPORTTOPNGDIALOG_H

#include <QDialog>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "export/exportsettings.h"
#include "ui_exporttopngdialog.h"

class Animation;
class EntityInstance;
class QAbstractButton;
class QButtonGroup;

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

    Ui::ExportToPngDialog ui;

public slots:
    // Asks for the output name, exports, stores the settings; then the dialog goes.
    void performExport();
    void reject() override;

    void sheetToggled(bool sheet);
    void batchToggled(bool on);
    void keyframesOnlyClicked();
    void updateSourceBoxControls();
    void updateSourceBoxControls(int);
    void sourceModeChanged(int);
    void refreshBoxToControls();
    void setLabelsToBox();
    void constrainOutputHeight(double value);
    void constrainOutputWidth(double value);
    void chooseKelmFiles();

    void setSplitChange(QString);
    void setIntervalChange(QString);
    void setFpsChange(QString);
    void setOthersToSplitTo();
    void setOthersToInterval();
    void setOthersToFps();
    void framesEdited();
    void columnsChanged(int columns);
    void rowsChanged(int rows);
    void orientationPressed(QAbstractButton* button);
    void setFpsLabelToLeftover();
    void setSpriteSheetLabels();
    void batchRowsEdited();
    // Tells when a GIF takes its frames at a longer interval than the one asked.
    void setGifTimingNote();

    void watermarkChecked(bool checked);
    void watermarkGroupToggled(bool checked);
    void opacityTyped(double percent);
    void opacitySlid(int value);
    void chooseWatermarkImage();

private:
    void setUpForm();
    void connectForm();
    void restoreSettings();
    void storeSettings();
    void setBoxControlsEnabled();
    void setBoxControlsToBox();
    void giveOnionSkinsBack();
    void finishTimingUpdate();
    // A sheet's other side follows the side just set, so that every image has a tile.
    void fitOtherTiles(QSpinBox* changed, QSpinBox* other, int tiles);
    // The size of a sheet's cell as the export renders it; false when not measured.
    bool sheetCell(QSize* cell);
    // The first sheet of a batch past the sheet limit, told as the size label tells it;
    // empty when all fit, or when each animation's cell is known only once it is measured.
    QString batchSheetPastTheLimit() const;
    // A proposed sheet past the sheet limit gives way to one within it, where one exists.
    void proposeFittingSheet();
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
