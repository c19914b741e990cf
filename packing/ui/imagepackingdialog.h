#ifndef IMAGEPACKINGDIALOG_H
#define IMAGEPACKINGDIALOG_H

#include <QDialog>
#include <QTimer>

#include "packing/maxrectsbinpack.h"
#include "packing/packsettings.h"
#include "packing/pngpacker.h"

class GraphicsViewWithMouseWheelZoom;
class KelxData;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGraphicsScene;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

// "Pack Images": packs the project's images into sprite sheets with a live
// preview, and on OK writes the sheets, optionally a copy of the project that
// uses them and the Quarvel export. Runs modally (exec()) on the stack of its
// caller; the open project is never replaced.
class ImagePackingDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString HEURISTIC_OPTIMAL_STRING;
    static const QString HEURISTIC_SHORTSIDE_STRING;
    static const QString HEURISTIC_LONGSIDE_STRING;
    static const QString HEURISTIC_AREA_STRING;
    static const QString HEURISTIC_BOTTOMLEFT_STRING;
    static const QString HEURISTIC_CONTACTPOINT_STRING;

    ImagePackingDialog(QWidget* parent, KelxData* document);
    ~ImagePackingDialog() override;

    PackSettings currentUIPackSettings() const;
    int widthComboValue() const;
    int heightComboValue() const;
    int widthComboValueAtIndex(int index) const;
    int heightComboValueAtIndex(int index) const;
    static int comboAsNumber(const QString& text);
    void setWidthComboValue(int value);
    void setHeightComboValue(int value);
    void setWidthLabelValue(int value);
    void setHeightLabelValue(int value);
    static int stringToHeuristic(const QString& text);
    static QString heuristicAsString(rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic);
    QString efficiencyText() const;
    bool keepDimensionsSquare() const;
    bool saveAsKelj() const;
    bool embedSpriteSheetInKelx() const { return true; }
    bool quarvelCheckBoxIsEnabledAndChecked() const;
    bool doesntFit() const;
    PNGPacker* packer() { return &pngPacker; }
    // The folder the output goes to for a base name, as OK will work it out.
    QString outputFolderFor(const QString& baseName) const;

    // The form.
    GraphicsViewWithMouseWheelZoom* textureView;
    QGroupBox* groupBox_3;
    QComboBox* heuristicRuleComboBox;
    QComboBox* multipleSpriteSheetComboBox;
    QSpinBox* paddingSpinBox;
    QSlider* paddingSlider;
    QGroupBox* groupBox_4;
    QCheckBox* keepDimensionsSquareCheckBox;
    QComboBox* sizeTypeWidthComboBox;
    QLabel* widthWordLabel;
    QComboBox* widthComboBox;
    QSlider* wSlider;
    QComboBox* sizeTypeHeightComboBox;
    QLabel* heightWordLabel;
    QComboBox* heightComboBox;
    QSlider* hSlider;
    QGroupBox* groupBox;
    QLabel* efficiencyLabel;
    QLabel* heutisticLabelLabel;
    QLabel* heuristicLabel;
    QLabel* widthLabel;
    QLabel* heightLabel;
    QGroupBox* groupBox_2;
    QLabel* baseFileNameLabel;
    QLineEdit* baseFileNameLineEdit;
    QPushButton* baseFileNamePushButton;
    QLabel* invalidFileLabel;
    QGroupBox* saveSpriteSheetedProjectGroupBox;
    QRadioButton* keljRadioButton;
    QRadioButton* kelxRadioButton;
    QCheckBox* embedSpriteSheetInfoCheckBox;
    QCheckBox* listStyleCheckBox;
    QCheckBox* quarvelCheckBox;
    QLabel* quarvelLabel;
    QDialogButtonBox* buttonBox;

public slots:
    void performSpriteSheetGeneration();
    void onTimer();
    void on_paddingSpinBox_valueChanged(int value);
    void on_paddingSlider_valueChanged(int value);
    void on_widthComboBox_currentTextChanged(const QString& text);
    void on_heightComboBox_currentTextChanged(const QString& text);
    void on_wSlider_valueChanged();
    void on_hSlider_valueChanged();
    void onbasefileNameLineEdit_textChanged();
    void on_baseFileNamePushButton_pressed();
    void on_buttonBox_accepted();

private:
    void buildForm();
    void fitSizeCombo(QComboBox* combo, int shortest, int longest);
    void readSettings();
    void writeSettings() const;
    // The folder of a name as the outside-the-project check sees it.
    QString checkedFolder(const QString& name) const;
    bool insideProject(const QString& folder) const;
    QString askForBaseName(const QString& startFolder) const;
    void setHint(const QString& text);
    // The output: sheets, copies, the project copy. False when a step failed (reported).
    bool generate();
    void report(const QString& text) const;

    KelxData* document;
    bool quarvelCheckBoxEnabled = true;
    // Set while a poll is under way: the sheets' searches run the event loop.
    bool polling = false;
    QTimer timer;
    PNGPacker pngPacker;
    QGraphicsScene* scene = nullptr;
};

#endif
