#include "packing/ui/imagepackingdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/file.h"
#include "document/folder.h"
#include "document/imagelimits.h"
#include "document/sharedfunctions.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "packing/folderfilereplacemer.h"
#include "packing/quarvelexport.h"
#include "packing/ui/canvasposesampler.h"
#include "packing/ui/fittedsize.h"
#include "packing/ui/graphicsviewwithmousewheelzoom.h"

const QString ImagePackingDialog::HEURISTIC_OPTIMAL_STRING = QStringLiteral("Optimal (Slowest)");
const QString ImagePackingDialog::HEURISTIC_SHORTSIDE_STRING = QStringLiteral("Best Short Side Fit");
const QString ImagePackingDialog::HEURISTIC_LONGSIDE_STRING = QStringLiteral("Best Long Side Fit");
const QString ImagePackingDialog::HEURISTIC_AREA_STRING = QStringLiteral("Best Area Fit");
const QString ImagePackingDialog::HEURISTIC_BOTTOMLEFT_STRING = QStringLiteral("Bottom Left Rule");
const QString ImagePackingDialog::HEURISTIC_CONTACTPOINT_STRING = QStringLiteral("Contact Point Rule");

namespace {

const char* const HINT_MARKUP =
    "<html><head/><body><p><span style=\" font-weight:600; color:#ff0000;\">%1</span></p></body></html>";

QString hint(const QString& text)
{
    return QString::fromLatin1(HINT_MARKUP).arg(text);
}

const char* const WRONG_FOLDER_TITLE = "Choose exported spritesheet base file name";
const char* const WRONG_FOLDER_TEXT =
    "Please choose a save location outside of the project folder.\nExisting files will be automatically overwritten.";

}

ImagePackingDialog::ImagePackingDialog(QWidget* parent, KelxData* kelx)
    : QDialog(parent), document(kelx), pngPacker(0, 0, nullptr, nullptr)
{
    buildForm();
    if (document && document->spriteSheetCollection()->count() > 0) {
        bool sheeted = false;
        for (int i = 0; i < document->folderCount() && !sheeted; ++i)
            sheeted = document->folder(i) && !document->folder(i)->spriteSheetName().isEmpty();
        if (sheeted) {
            saveSpriteSheetedProjectGroupBox->setEnabled(false);
            saveSpriteSheetedProjectGroupBox->setTitle(
                saveSpriteSheetedProjectGroupBox->title()
                + QStringLiteral(" (project contains spritesheets - save resized project to same size to remove "
                                 "spritesheets)"));
        }
    }
    // The designed size where the screen has room for it, so that OK and Cancel stay on screen; the
    // controls show whole unless that leaves the preview no room.
    fitToScreen(this);
    if (QScrollArea* controlsArea = findChild<QScrollArea*>(QStringLiteral("controlsScrollArea"))) {
        const int whole = controlsArea->widget()->sizeHint().height();
        controlsArea->setFixedHeight(qMin(whole, qMax(0, height() - 250)));
    }
    show();
    // Now that the frame is known.
    fitToScreen(this);
    timer.setInterval(0);
    timer.setSingleShot(false);
    timer.start();

    textureView->setDragMode(QGraphicsView::ScrollHandDrag);
    scene = new QGraphicsScene(this);
    textureView->setScene(scene);
    pngPacker.setKelxFile(document, scene, true);

    // Only sizes the image reader takes back are offered.
    const int longest = qMin(pngPacker.longestPossibleSide(true), int(ImageLimits::MaxSide));
    const int shortest = qMin(pngPacker.shortestPossibleSide(true), longest);
    fitSizeCombo(widthComboBox, shortest, longest);
    fitSizeCombo(heightComboBox, shortest, longest);
    wSlider->setRange(shortest, longest);
    hSlider->setRange(shortest, longest);

    const auto pack = &ImagePackingDialog::performSpriteSheetGeneration;
    connect(widthComboBox, &QComboBox::currentTextChanged, this, pack);
    connect(heightComboBox, &QComboBox::currentTextChanged, this, pack);
    connect(wSlider, &QSlider::valueChanged, this, pack);
    connect(hSlider, &QSlider::valueChanged, this, pack);
    connect(keepDimensionsSquareCheckBox, &QCheckBox::toggled, this, pack);
    connect(heuristicRuleComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, pack);
    connect(&timer, &QTimer::timeout, this, &ImagePackingDialog::onTimer);
    connect(baseFileNameLineEdit, &QLineEdit::editingFinished, this,
            &ImagePackingDialog::onbasefileNameLineEdit_textChanged);

    connect(paddingSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ImagePackingDialog::on_paddingSpinBox_valueChanged);
    connect(paddingSlider, &QSlider::valueChanged, this, &ImagePackingDialog::on_paddingSlider_valueChanged);
    connect(widthComboBox, &QComboBox::currentTextChanged, this,
            &ImagePackingDialog::on_widthComboBox_currentTextChanged);
    connect(heightComboBox, &QComboBox::currentTextChanged, this,
            &ImagePackingDialog::on_heightComboBox_currentTextChanged);
    connect(wSlider, &QSlider::valueChanged, this, &ImagePackingDialog::on_wSlider_valueChanged);
    connect(hSlider, &QSlider::valueChanged, this, &ImagePackingDialog::on_hSlider_valueChanged);
    connect(baseFileNamePushButton, &QPushButton::pressed, this, &ImagePackingDialog::on_baseFileNamePushButton_pressed);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ImagePackingDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The poll runs while a setting has changed and stops once it finds nothing to do.
    auto wake = [this]() { timer.start(); };
    connect(heuristicRuleComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(multipleSpriteSheetComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(sizeTypeWidthComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(sizeTypeHeightComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(widthComboBox, &QComboBox::currentTextChanged, this, wake);
    connect(heightComboBox, &QComboBox::currentTextChanged, this, wake);
    connect(wSlider, &QSlider::valueChanged, this, wake);
    connect(hSlider, &QSlider::valueChanged, this, wake);
    connect(paddingSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, wake);
    connect(paddingSlider, &QSlider::valueChanged, this, wake);
    connect(keepDimensionsSquareCheckBox, &QCheckBox::toggled, this, wake);
    connect(quarvelCheckBox, &QCheckBox::toggled, this, wake);
    connect(baseFileNameLineEdit, &QLineEdit::textChanged, this, wake);

    setWidthLabelValue(widthComboValue());
    setHeightLabelValue(heightComboValue());
    performSpriteSheetGeneration();
    readSettings();
    // OK waits for the first poll.
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

ImagePackingDialog::~ImagePackingDialog()
{
    timer.stop();
}

void ImagePackingDialog::buildForm()
{
    setObjectName(QStringLiteral("ImagePackingDialog"));
    setWindowTitle(QStringLiteral("Pack Images"));
    resize(1378, 1071);
    QVBoxLayout* top = new QVBoxLayout(this);
    textureView = new GraphicsViewWithMouseWheelZoom(this);
    textureView->setObjectName(QStringLiteral("textureView"));
    textureView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    top->addWidget(textureView, 1);
    // Where the screen is too small for the designed size the controls scroll, so the buttons stay in view.
    QWidget* controls = new QWidget;
    QGridLayout* grid = new QGridLayout(controls);
    grid->setContentsMargins(0, 0, 0, 0);
    QScrollArea* controlsArea = new QScrollArea(this);
    controlsArea->setObjectName(QStringLiteral("controlsScrollArea"));
    controlsArea->setFrameShape(QFrame::NoFrame);
    controlsArea->setWidgetResizable(true);
    controlsArea->setWidget(controls);
    top->addWidget(controlsArea);

    groupBox_3 = new QGroupBox(QStringLiteral("Packing Options"), this);
    QFormLayout* options = new QFormLayout(groupBox_3);
    heuristicRuleComboBox = new QComboBox(groupBox_3);
    heuristicRuleComboBox->setObjectName(QStringLiteral("heuristicRuleComboBox"));
    heuristicRuleComboBox->addItems({HEURISTIC_OPTIMAL_STRING, HEURISTIC_SHORTSIDE_STRING, HEURISTIC_LONGSIDE_STRING,
                                     HEURISTIC_AREA_STRING, HEURISTIC_BOTTOMLEFT_STRING,
                                     HEURISTIC_CONTACTPOINT_STRING});
    options->addRow(QStringLiteral("heuristic rules"), heuristicRuleComboBox);
    multipleSpriteSheetComboBox = new QComboBox(groupBox_3);
    multipleSpriteSheetComboBox->setObjectName(QStringLiteral("multipleSpriteSheetComboBox"));
    multipleSpriteSheetComboBox->addItems({QStringLiteral("Never generate multiple spritesheets"),
                                           QStringLiteral("Generate multiple spritesheets when images don't fit max"),
                                           QStringLiteral("Generate spritesheet for each main subfolder"),
                                           QStringLiteral("Generate spritesheet(s) for each main subfolder and as "
                                                          "needed to fit")});
    options->addRow(QStringLiteral("multiple spritesheets"), multipleSpriteSheetComboBox);
    QHBoxLayout* paddingRow = new QHBoxLayout;
    paddingSpinBox = new QSpinBox(groupBox_3);
    paddingSpinBox->setObjectName(QStringLiteral("paddingSpinBox"));
    paddingSpinBox->setRange(0, 128);
    paddingSlider = new QSlider(Qt::Horizontal, groupBox_3);
    paddingSlider->setObjectName(QStringLiteral("paddingSlider"));
    paddingSlider->setRange(0, 128);
    paddingRow->addWidget(paddingSpinBox);
    paddingRow->addWidget(paddingSlider);
    options->addRow(QStringLiteral("padding"), paddingRow);
    grid->addWidget(groupBox_3, 0, 0);

    groupBox_4 = new QGroupBox(QStringLiteral("Dimensions"), this);
    QGridLayout* dimensions = new QGridLayout(groupBox_4);
    keepDimensionsSquareCheckBox = new QCheckBox(QStringLiteral("keep dimensions square"), groupBox_4);
    keepDimensionsSquareCheckBox->setObjectName(QStringLiteral("keepDimensionsSquareCheckBox"));
    dimensions->addWidget(keepDimensionsSquareCheckBox, 0, 0, 1, 4);
    const QStringList sizes = {"32", "64", "128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768"};
    auto sizeRow = [&](int row, QComboBox*& type, QLabel*& word, const QString& text, QComboBox*& combo,
                       QSlider*& slider, const QString& name) {
        type = new QComboBox(groupBox_4);
        type->setObjectName(QStringLiteral("sizeType%1ComboBox").arg(name));
        type->addItems({QStringLiteral("max"), QStringLiteral("fixed"), QStringLiteral("target")});
        type->setMinimumWidth(60);
        word = new QLabel(text, groupBox_4);
        combo = new QComboBox(groupBox_4);
        combo->setEditable(true);
        combo->addItems(sizes);
        combo->setCurrentText(QStringLiteral("1024"));
        slider = new QSlider(Qt::Horizontal, groupBox_4);
        dimensions->addWidget(type, row, 0);
        dimensions->addWidget(word, row, 1);
        dimensions->addWidget(combo, row, 2);
        dimensions->addWidget(slider, row, 3);
    };
    sizeRow(1, sizeTypeWidthComboBox, widthWordLabel, QStringLiteral("width"), widthComboBox, wSlider,
            QStringLiteral("Width"));
    sizeRow(2, sizeTypeHeightComboBox, heightWordLabel, QStringLiteral("height"), heightComboBox, hSlider,
            QStringLiteral("Height"));
    widthComboBox->setObjectName(QStringLiteral("widthComboBox"));
    heightComboBox->setObjectName(QStringLiteral("heightComboBox"));
    wSlider->setObjectName(QStringLiteral("wSlider"));
    hSlider->setObjectName(QStringLiteral("hSlider"));
    widthComboBox->setInsertPolicy(QComboBox::InsertAlphabetically);
    heightComboBox->setInsertPolicy(QComboBox::InsertAtBottom);
    grid->addWidget(groupBox_4, 1, 0);

    groupBox = new QGroupBox(QStringLiteral("Packing Info"), this);
    QFormLayout* info = new QFormLayout(groupBox);
    efficiencyLabel = new QLabel(QStringLiteral("0%"), groupBox);
    info->addRow(QStringLiteral("Space Efficiency:"), efficiencyLabel);
    heutisticLabelLabel = new QLabel(QStringLiteral("Heuristic:"), groupBox);
    heuristicLabel = new QLabel(groupBox);
    info->addRow(heutisticLabelLabel, heuristicLabel);
    info->addItem(new QSpacerItem(0, 12));
    widthLabel = new QLabel(QStringLiteral("0"), groupBox);
    info->addRow(QStringLiteral("Final Width:"), widthLabel);
    heightLabel = new QLabel(QStringLiteral("0"), groupBox);
    info->addRow(QStringLiteral("Final Height:"), heightLabel);
    grid->addWidget(groupBox, 1, 1);

    groupBox_2 = new QGroupBox(QStringLiteral("File Options"), this);
    QVBoxLayout* files = new QVBoxLayout(groupBox_2);
    const QString tip = QStringLiteral("base filename for texture atlas (baseFileName.json) and spritesheet image "
                                       "(baseFileName.png)");
    baseFileNameLabel = new QLabel(QStringLiteral("base filename"), groupBox_2);
    baseFileNameLabel->setToolTip(tip);
    files->addWidget(baseFileNameLabel);
    QHBoxLayout* nameRow = new QHBoxLayout;
    baseFileNameLineEdit = new QLineEdit(groupBox_2);
    baseFileNameLineEdit->setObjectName(QStringLiteral("baseFileNameLineEdit"));
    baseFileNamePushButton = new QPushButton(QStringLiteral("..."), groupBox_2);
    baseFileNamePushButton->setObjectName(QStringLiteral("baseFileNamePushButton"));
    baseFileNamePushButton->setMaximumWidth(30);
    nameRow->addWidget(baseFileNameLineEdit);
    nameRow->addWidget(baseFileNamePushButton);
    files->addLayout(nameRow);
    invalidFileLabel = new QLabel(hint(QStringLiteral("select a filename")), groupBox_2);
    invalidFileLabel->setObjectName(QStringLiteral("invalidFileLabel"));
    invalidFileLabel->setToolTip(tip);
    files->addWidget(invalidFileLabel);
    saveSpriteSheetedProjectGroupBox = new QGroupBox(QStringLiteral("save spritesheeted project"), groupBox_2);
    saveSpriteSheetedProjectGroupBox->setObjectName(QStringLiteral("saveSpriteSheetedProjectGroupBox"));
    saveSpriteSheetedProjectGroupBox->setCheckable(true);
    saveSpriteSheetedProjectGroupBox->setChecked(false);
    QVBoxLayout* project = new QVBoxLayout(saveSpriteSheetedProjectGroupBox);
    QHBoxLayout* formats = new QHBoxLayout;
    keljRadioButton = new QRadioButton(QStringLiteral("save as kelj (json)"), saveSpriteSheetedProjectGroupBox);
    keljRadioButton->setObjectName(QStringLiteral("keljRadioButton"));
    keljRadioButton->setChecked(true);
    kelxRadioButton = new QRadioButton(QStringLiteral("save as kelx (xml)"), saveSpriteSheetedProjectGroupBox);
    kelxRadioButton->setObjectName(QStringLiteral("kelxRadioButton"));
    formats->addWidget(keljRadioButton);
    formats->addWidget(kelxRadioButton);
    project->addLayout(formats);
    embedSpriteSheetInfoCheckBox =
        new QCheckBox(QStringLiteral("embed spritesheet info in project file"), saveSpriteSheetedProjectGroupBox);
    embedSpriteSheetInfoCheckBox->setObjectName(QStringLiteral("embedSpriteSheetInfoCheckBox"));
    project->addWidget(embedSpriteSheetInfoCheckBox);
    QLabel* note = new QLabel(QStringLiteral("Note: Kelvane does not read embedded spritesheet info.  \nA separate json "
                                             "spritesheet file will also be saved, which can be used to load the "
                                             "spritesheeted project in Kelvane."),
                              saveSpriteSheetedProjectGroupBox);
    note->setWordWrap(true);
    project->addWidget(note);
    files->addWidget(saveSpriteSheetedProjectGroupBox);
    QHBoxLayout* listRow = new QHBoxLayout;
    listStyleCheckBox = new QCheckBox(groupBox_2);
    listStyleCheckBox->setObjectName(QStringLiteral("listStyleCheckBox"));
    listRow->addWidget(listStyleCheckBox);
    listRow->addWidget(new QLabel(QStringLiteral("Use list style json file"), groupBox_2), 1);
    files->addLayout(listRow);
    QHBoxLayout* quarvelRow = new QHBoxLayout;
    quarvelCheckBox = new QCheckBox(groupBox_2);
    quarvelCheckBox->setObjectName(QStringLiteral("quarvelCheckBox"));
    quarvelLabel = new QLabel(QStringLiteral("Also export Quarvel file (will not confirm overwrite)"), groupBox_2);
    quarvelRow->addWidget(quarvelCheckBox);
    quarvelRow->addWidget(quarvelLabel, 1);
    files->addLayout(quarvelRow);
    grid->addWidget(groupBox_2, 0, 1);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(buttonBox);
}

void ImagePackingDialog::fitSizeCombo(QComboBox* combo, int shortest, int longest)
{
    const QSignalBlocker blocker(combo);
    const QString current = combo->currentText();
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (comboAsNumber(combo->itemText(i)) > ImageLimits::MaxSide)
            combo->removeItem(i);
    }
    while (combo->count() > 0 && combo->itemText(0).toInt() < shortest)
        combo->removeItem(0);
    if (combo->count() == 0 || combo->itemText(0).toInt() > shortest)
        combo->insertItem(0, QString::number(shortest) + QStringLiteral(" (min length)"));
    if (combo->findText(QString::number(longest), Qt::MatchExactly) < 0) {
        bool inserted = false;
        for (int i = 1; i < combo->count(); ++i) {
            if (comboAsNumber(combo->itemText(i - 1)) < longest && comboAsNumber(combo->itemText(i)) > longest) {
                combo->insertItem(i, QString::number(longest) + QStringLiteral(" (max length)"));
                inserted = true;
                break;
            }
        }
        // The longest side lies beyond every listed size, which the reader's limit cut off.
        if (!inserted && comboAsNumber(combo->itemText(combo->count() - 1)) < longest)
            combo->addItem(QString::number(longest) + QStringLiteral(" (max length)"));
    }
    combo->setCurrentText(current);
}

PackSettings ImagePackingDialog::currentUIPackSettings() const
{
    PackSettings settings;
    settings.widthType = sizeTypeWidthComboBox->currentText();
    settings.heightType = sizeTypeHeightComboBox->currentText();
    settings.width = widthComboValue();
    settings.height = heightComboValue();
    settings.heuristic = stringToHeuristic(heuristicRuleComboBox->currentText());
    settings.multipleSheetsMode = multipleSpriteSheetComboBox->currentIndex();
    settings.keepSquare = keepDimensionsSquareCheckBox->isChecked();
    settings.padding = paddingSpinBox->value();
    settings.allowFlipping = !quarvelCheckBoxIsEnabledAndChecked();
    return settings;
}

int ImagePackingDialog::widthComboValue() const
{
    return comboAsNumber(widthComboBox->currentText());
}

int ImagePackingDialog::heightComboValue() const
{
    return keepDimensionsSquare() ? widthComboValue() : comboAsNumber(heightComboBox->currentText());
}

int ImagePackingDialog::widthComboValueAtIndex(int index) const
{
    return index < 0 || index >= widthComboBox->count() ? -1 : comboAsNumber(widthComboBox->itemText(index));
}

int ImagePackingDialog::heightComboValueAtIndex(int index) const
{
    return index < 0 || index >= heightComboBox->count() ? -1 : comboAsNumber(heightComboBox->itemText(index));
}

int ImagePackingDialog::comboAsNumber(const QString& text)
{
    if (text.contains(QLatin1Char('(')))
        return text.left(text.size() - 13).toInt();
    return text.toInt();
}

void ImagePackingDialog::setWidthComboValue(int value)
{
    widthComboBox->setCurrentText(QString::number(value));
}

void ImagePackingDialog::setHeightComboValue(int value)
{
    heightComboBox->setCurrentText(QString::number(value));
}

void ImagePackingDialog::setWidthLabelValue(int value)
{
    widthLabel->setText(QString::number(value));
}

void ImagePackingDialog::setHeightLabelValue(int value)
{
    heightLabel->setText(QString::number(value));
}

int ImagePackingDialog::stringToHeuristic(const QString& text)
{
    if (text == HEURISTIC_OPTIMAL_STRING)
        return 5;
    if (text == HEURISTIC_SHORTSIDE_STRING)
        return 0;
    if (text == HEURISTIC_LONGSIDE_STRING)
        return 1;
    if (text == HEURISTIC_AREA_STRING)
        return 2;
    if (text == HEURISTIC_BOTTOMLEFT_STRING)
        return 3;
    if (text == HEURISTIC_CONTACTPOINT_STRING)
        return 4;
    return 5;
}

QString ImagePackingDialog::heuristicAsString(rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic)
{
    switch (int(heuristic)) {
    case 0:
        return HEURISTIC_SHORTSIDE_STRING;
    case 1:
        return HEURISTIC_LONGSIDE_STRING;
    case 2:
        return HEURISTIC_AREA_STRING;
    case 3:
        return HEURISTIC_BOTTOMLEFT_STRING;
    case 4:
        return HEURISTIC_CONTACTPOINT_STRING;
    default:
        return QString();
    }
}

QString ImagePackingDialog::efficiencyText() const
{
    if (doesntFit())
        return QStringLiteral("<font color='red'>---</font>");
    QString text = QString::number(pngPacker.efficiencyRatio() * 100.0, 'g', 6);
    if (text.size() > 5)
        text = text.left(5);
    return text + QLatin1Char('%');
}

bool ImagePackingDialog::keepDimensionsSquare() const
{
    return keepDimensionsSquareCheckBox->isChecked();
}

bool ImagePackingDialog::saveAsKelj() const
{
    return keljRadioButton->isChecked();
}

bool ImagePackingDialog::quarvelCheckBoxIsEnabledAndChecked() const
{
    return quarvelCheckBox->isChecked() && quarvelCheckBoxEnabled;
}

bool ImagePackingDialog::doesntFit() const
{
    return pngPacker.doesntFit(true);
}

void ImagePackingDialog::performSpriteSheetGeneration()
{
    pngPacker.incrementAdjustmentCount();
    pngPacker.performSpriteSheetGeneration(false);
}

void ImagePackingDialog::onTimer()
{
    // A search of this poll runs the event loop, and with it the timer: a
    // nested poll could remove sheets whose searches are on the stack.
    if (polling || PNGPacker::searchRunning())
        return;
    polling = true;
    QPushButton* ok = buttonBox->button(QDialogButtonBox::Ok);
    const PackSettings settings = currentUIPackSettings();
    if (settings.keepSquare == !hSlider->isHidden()) {
        sizeTypeHeightComboBox->setHidden(settings.keepSquare);
        heightWordLabel->setHidden(settings.keepSquare);
        heightComboBox->setHidden(settings.keepSquare);
        hSlider->setHidden(settings.keepSquare);
        widthWordLabel->setText(settings.keepSquare ? QStringLiteral("side") : QStringLiteral("width"));
    }
    bool force = false;
    if (settings.padding != pngPacker.padding() || settings.allowFlipping != pngPacker.allowFlipping()) {
        const bool oldFlipping = pngPacker.allowFlipping();
        pngPacker.setPaddingFlippingJustBeforePerformingSpriteSheetGen(settings.padding, settings.allowFlipping);
        ok->setEnabled(false);
        if (oldFlipping != settings.allowFlipping)
            pngPacker.setKelxFile(document, scene, true);
        pngPacker.performSpriteSheetGeneration(true);
        force = true;
    }
    if (force || settings != pngPacker.packSettings())
        ok->setEnabled(false);
    const bool packed = pngPacker.findSmallestFitForSettings(settings, force);

    setWidthLabelValue(pngPacker.widthLabelValue());
    setHeightLabelValue(pngPacker.heightLabelValue());
    const bool single = !pngPacker.nextOverflowPacker() && !pngPacker.nextFolderPacker();
    heutisticLabelLabel->setVisible(single);
    heuristicLabel->setVisible(single);
    if (single)
        heuristicLabel->setText(heuristicAsString(
            rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(pngPacker.lastUsedHeuristic())));
    efficiencyLabel->setText(efficiencyText());

    const bool fits = !doesntFit();
    const bool allowed = pngPacker.sizesAllowed();
    const bool named = !baseFileNameLineEdit->text().isEmpty();
    const bool projectFolder = document && !document->filePath().isEmpty();
    const bool images = pngPacker.packedImagesCount() > 0;
    ok->setEnabled(fits && allowed && named && projectFolder && images);
    if (!projectFolder)
        setHint(QStringLiteral("save the project to a folder first"));
    else if (!images)
        setHint(QStringLiteral("the project has no images to pack"));
    else if (fits && !allowed)
        setHint(QStringLiteral("a sheet is too large: choose smaller sizes"));
    else if (!named)
        setHint(quarvelCheckBoxIsEnabledAndChecked() ? QStringLiteral("select an output folder")
                                                     : QStringLiteral("select an output filename"));
    else if (fits)
        invalidFileLabel->clear();
    polling = false;
    // Nothing changed since the last poll: sleep until a setting does.
    if (!packed && !force)
        timer.stop();
}

void ImagePackingDialog::setHint(const QString& text)
{
    const QString markup = hint(text);
    if (invalidFileLabel->text() != markup)
        invalidFileLabel->setText(markup);
}

void ImagePackingDialog::on_paddingSpinBox_valueChanged(int value)
{
    const QSignalBlocker blocker(paddingSlider);
    paddingSlider->setValue(value);
}

void ImagePackingDialog::on_paddingSlider_valueChanged(int value)
{
    const QSignalBlocker blocker(paddingSpinBox);
    paddingSpinBox->setValue(value);
}

void ImagePackingDialog::on_widthComboBox_currentTextChanged(const QString&)
{
    const QSignalBlocker blocker(wSlider);
    wSlider->setValue(widthComboValue());
}

void ImagePackingDialog::on_heightComboBox_currentTextChanged(const QString&)
{
    const QSignalBlocker blocker(hSlider);
    hSlider->setValue(heightComboValue());
}

void ImagePackingDialog::on_wSlider_valueChanged()
{
    const QSignalBlocker blocker(widthComboBox);
    setWidthComboValue(wSlider->value());
}

void ImagePackingDialog::on_hSlider_valueChanged()
{
    const QSignalBlocker blocker(heightComboBox);
    setHeightComboValue(hSlider->value());
}

void ImagePackingDialog::readSettings()
{
    QSettings settings;
    heuristicRuleComboBox->setCurrentIndex(settings.value(QStringLiteral("packing heuristic"), 0).toInt());
    multipleSpriteSheetComboBox->setCurrentIndex(settings.value(QStringLiteral("packing multiple sheets"), 0).toInt());
    paddingSpinBox->setValue(settings.value(QStringLiteral("packing padding"), 0).toInt());
    keepDimensionsSquareCheckBox->setChecked(settings.value(QStringLiteral("packing keep square"), false).toBool());
    sizeTypeWidthComboBox->setCurrentIndex(settings.value(QStringLiteral("packing size type width"), 0).toInt());
    sizeTypeHeightComboBox->setCurrentIndex(settings.value(QStringLiteral("packing size type height"), 0).toInt());
    wSlider->setValue(settings.value(QStringLiteral("packing width"), 1024).toInt());
    hSlider->setValue(settings.value(QStringLiteral("packing height"), 1024).toInt());
    saveSpriteSheetedProjectGroupBox->setChecked(settings.value(QStringLiteral("packing save project"), false).toBool());
    embedSpriteSheetInfoCheckBox->setChecked(settings.value(QStringLiteral("packing embed"), false).toBool());
    quarvelCheckBox->setChecked(settings.value(QStringLiteral("packing also save quarvel"), false).toBool());
    quarvelCheckBoxEnabled = true;
    Entity* first = document ? document->entity(0) : nullptr;
    if (first && !first->objectFromName(QStringLiteral("Body$"))) {
        quarvelCheckBox->hide();
        quarvelLabel->hide();
        quarvelCheckBoxEnabled = false;
    }
    listStyleCheckBox->setChecked(settings.value(QStringLiteral("packing list style"), false).toBool());
    const bool kelj = settings.value(QStringLiteral("packing save project as kelj"), true).toBool();
    keljRadioButton->setChecked(kelj);
    kelxRadioButton->setChecked(!kelj);
}

void ImagePackingDialog::writeSettings() const
{
    QSettings settings;
    settings.setValue(QStringLiteral("packing heuristic"), heuristicRuleComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing multiple sheets"), multipleSpriteSheetComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing padding"), paddingSpinBox->value());
    settings.setValue(QStringLiteral("packing keep square"), keepDimensionsSquareCheckBox->isChecked());
    settings.setValue(QStringLiteral("packing size type width"), sizeTypeWidthComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing size type height"), sizeTypeHeightComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing width"), wSlider->value());
    settings.setValue(QStringLiteral("packing height"), hSlider->value());
    settings.setValue(QStringLiteral("packing save project"), saveSpriteSheetedProjectGroupBox->isChecked());
    settings.setValue(QStringLiteral("packing embed"), embedSpriteSheetInfoCheckBox->isChecked());
    settings.setValue(QStringLiteral("packing save project as kelj"), saveAsKelj());
    settings.setValue(QStringLiteral("packing also save quarvel"), quarvelCheckBox->isChecked());
    settings.setValue(QStringLiteral("packing list style"), listStyleCheckBox->isChecked());
}

QString ImagePackingDialog::outputFolderFor(const QString& baseName) const
{
    if (baseName.isEmpty())
        return QString();
    // The Quarvel export goes into a folder it names.
    if (quarvelCheckBoxIsEnabledAndChecked() && QFileInfo(baseName).isDir())
        return folderPathWithSlash(QFileInfo(baseName).absoluteFilePath());
    return folderPathWithSlash(QFileInfo(baseName).absolutePath());
}

bool ImagePackingDialog::insideProject(const QString& folder) const
{
    const QString project = document ? document->filePath() : QString();
    // Without a project folder nothing counts as outside it.
    if (project.isEmpty())
        return true;
    // Compared with links resolved, by whole folders: a link to the project
    // leads into it, a sibling whose name begins with the project's does not.
    const QString cleaned = QDir::cleanPath(folder);
    if (resolvesInsideFolder(cleaned, project))
        return true;
    const QString resolvedProject = QFileInfo(project).canonicalFilePath();
    if (resolvedProject.isEmpty()) {
        // A project folder gone from the disk: compared as written.
        return folderPathWithSlash(cleaned).startsWith(folderPathWithSlash(QDir::cleanPath(project)));
    }
    // A folder that cannot be resolved (a loop of links) is not trusted.
    return resolvedFilePath(cleaned).isEmpty();
}

QString ImagePackingDialog::askForBaseName(const QString& startFolder) const
{
    if (quarvelCheckBoxIsEnabledAndChecked())
        return Prompts::instance()->existingDirectory(QStringLiteral("Mod Folder"), startFolder);
    return Prompts::instance()->saveFileName(QStringLiteral("Base file name"), startFolder,
                                             QStringLiteral("png file (*.png)"), nullptr);
}

void ImagePackingDialog::onbasefileNameLineEdit_textChanged()
{
    const QString project = document ? document->filePath() : QString();
    if (project.isEmpty())
        return;
    QString name = baseFileNameLineEdit->text();
    QString folder = outputFolderFor(name);
    while (!folder.isEmpty() && insideProject(folder)) {
        Prompts::instance()->warning(QString::fromLatin1(WRONG_FOLDER_TITLE), QString::fromLatin1(WRONG_FOLDER_TEXT));
        name = askForBaseName(project);
        folder = outputFolderFor(name);
    }
    if (baseFileNameLineEdit->text() != name)
        baseFileNameLineEdit->setText(name);
}

void ImagePackingDialog::on_baseFileNamePushButton_pressed()
{
    QString start = KelvaneSettings::filePath();
    if (!baseFileNameLineEdit->text().isEmpty())
        start = QFileInfo(baseFileNameLineEdit->text()).absolutePath();
    baseFileNameLineEdit->setText(askForBaseName(start));
    onbasefileNameLineEdit_textChanged();
}

void ImagePackingDialog::report(const QString& text) const
{
    Prompts::instance()->warning(QStringLiteral("Sprite sheets not written"), text);
}

void ImagePackingDialog::on_buttonBox_accepted()
{
    // OK may only write a packing that holds every image at sizes the reader takes.
    if (polling || PNGPacker::searchRunning() || doesntFit() || !pngPacker.sizesAllowed()
        || baseFileNameLineEdit->text().isEmpty())
        return;
    QString base = baseFileNameLineEdit->text();
    const QString folder = outputFolderFor(base);
    if (insideProject(folder)) {
        Prompts::instance()->warning(QString::fromLatin1(WRONG_FOLDER_TITLE), QString::fromLatin1(WRONG_FOLDER_TEXT));
        return;
    }
    accept();
    timer.stop();
    generate();
}

namespace {

// Copies from to to, a file of folder; an existing file there is kept. Empty
// when done or kept, else why not. Never writes through a link, nor into a
// folder that leads out of folder.
QString copyInto(const QString& from, const QString& to, const QString& folder)
{
    const QString problem = SafeFileWriter::destinationProblem(to, folder);
    if (!problem.isEmpty())
        return problem;
    if (QFileInfo::exists(to))
        return QString();
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    if (!QDir().mkpath(QFileInfo(to).absolutePath()))
        return QStringLiteral("the folder %1 could not be made").arg(QFileInfo(to).absolutePath());
    SafeFileWriter target;
    if (!target.openInside(to, folder))
        return target.errorString();
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (!target.write(chunk))
            return target.errorString();
    }
    if (source.error() != QFileDevice::NoError)
        return source.errorString();
    if (!target.commit())
        return target.errorString();
    return QString();
}

}

bool ImagePackingDialog::generate()
{
    writeSettings();
    QString base = baseFileNameLineEdit->text();
    if (base.endsWith(QLatin1String(".png")))
        base.chop(4);
    if (base.endsWith(QLatin1String(".json")))
        base.chop(5);
    QString atlasPath = base + QStringLiteral(".json");
    struct ClutterShown
    {
        ClutterShown() { KelvaneSettings::dontHideClutter = true; }
        ~ClutterShown() { KelvaneSettings::dontHideClutter = false; }
    } clutter;

    const bool quarvel = quarvelCheckBoxIsEnabledAndChecked();
    const QString project = document->filePath();
    if (quarvel) {
        if (QFileInfo(base).isDir()) {
            base.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (base.endsWith(QLatin1Char('/')))
                base.chop(1);
            base += QLatin1Char('/') + base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
        }
        atlasPath = base + QStringLiteral("Sheet.json");
        const QString animationPath = base + QStringLiteral("Anim.json");
        SafeFileWriter animation;
        CanvasPoseSampler sampler;
        const QString outputFolder = QFileInfo(atlasPath).absolutePath();
        if (!animation.openInside(animationPath, outputFolder, QIODevice::WriteOnly | QIODevice::Text)
            || !QuarvelExport::saveQuarvelFileAsJson(document, sampler, animation.device()) || !animation.commit()) {
            report(QStringLiteral("The Quarvel file %1 could not be written%2.")
                       .arg(animationPath, animation.failed() ? QStringLiteral(": ") + animation.errorString()
                                                              : QString()));
            return false;
        }
        const QDir masks(project + QStringLiteral("Masks"));
        if (masks.exists()) {
            const QString target = QFileInfo(animationPath).absolutePath() + QStringLiteral("/Masks");
            for (const QString& name : masks.entryList(QDir::Files, QDir::Unsorted)) {
                const QString to = target + QLatin1Char('/') + name;
                const QString problem = copyInto(masks.filePath(name), to, outputFolder);
                if (!problem.isEmpty()) {
                    report(QStringLiteral("The mask %1 could not be copied to %2: %3.")
                               .arg(masks.filePath(name), to, problem));
                    return false;
                }
            }
        }
    }
    const bool listStyle = listStyleCheckBox->isChecked() || quarvel;

    QProgressDialog progress(QStringLiteral("Exporting SpriteSheets"), QString(), 0, pngPacker.packedImagesCount(),
                             this);
    progress.setCancelButton(nullptr);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(10);
    QString error;
    if (!saveSpriteSheetedProjectGroupBox->isChecked()) {
        const bool written = pngPacker.createJsonSpriteSheet(atlasPath, 0, nullptr, &progress, 0, listStyle, quarvel,
                                                             &error);
        progress.setValue(progress.maximum());
        if (!written)
            report(error);
        return written;
    }

    const QString outputFolder = QFileInfo(atlasPath).absolutePath();
    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (!file || file->isImage())
                continue;
            const QString relative = file->fileName(false);
            const QString target = outputFolder + QLatin1Char('/') + relative;
            QString clean = relative;
            if (!KelxData::cleanRelativePath(&clean))
                continue;
            const QString problem = copyInto(project + relative, target, outputFolder);
            if (!problem.isEmpty()) {
                report(QStringLiteral("The file %1 could not be copied to %2: %3.")
                           .arg(project + relative, target, problem));
                return false;
            }
        }
    }

    FolderFileReplacemer table;
    if (!pngPacker.createJsonSpriteSheet(atlasPath, 0, &table, &progress, 0, listStyle, quarvel, &error)) {
        progress.setValue(progress.maximum());
        report(error + QStringLiteral("\nThe spritesheeted project was not saved."));
        return false;
    }
    progress.setValue(progress.maximum());

    const QString savedFolder = document->filePath();
    document->projectFileName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString savedProjectFile = document->projectFileName;
    const QString extension = saveAsKelj() ? QStringLiteral("kelj") : QStringLiteral("kelx");
    QString copyPath = base + QLatin1Char('.') + extension;
    if (copyPath == savedProjectFile)
        copyPath = copyPath.left(copyPath.size() - 5) + QStringLiteral("(spritesheeted).") + extension;
    if (QFileInfo::exists(copyPath)
        && !Prompts::instance()->okCancelWarning(QStringLiteral("File Exists"),
                                                 QStringLiteral("Do you want to overwrite ") + copyPath
                                                     + QLatin1Char('?'))) {
        const QString filters = QStringLiteral("kelx/xml file (*.kelx);;kelj/json file (*.kelj)");
        copyPath = Prompts::instance()->saveFileName(QStringLiteral("spritesheeted project file name"), savedFolder,
                                                     filters, nullptr);
        while (!copyPath.isEmpty() && copyPath == savedProjectFile) {
            Prompts::instance()->warning(QStringLiteral("Current Project"),
                                         QStringLiteral("You cannot overwrite the current project with the "
                                                        "spritesheeted project\nPlease choose another filename"));
            copyPath = Prompts::instance()->saveFileName(QStringLiteral("spritesheeted project file name"),
                                                         savedFolder, filters, nullptr);
        }
        // Cancelled: the sheets stay, the project copy is left out.
        if (copyPath.isEmpty())
            return true;
    }

    for (int f = 0; f < document->folderCount(); ++f) {
        Folder* folder = document->folder(f);
        for (int i = 0; folder && i < folder->fileCount(); ++i) {
            File* file = folder->file(i);
            if (file && !file->isImage())
                table.autoAppendReplacementFile(file->address());
        }
    }
    // The project writer would follow a link at the copy's name.
    const QString copyProblem = SafeFileWriter::destinationProblem(copyPath, QFileInfo(copyPath).absolutePath());
    if (!copyProblem.isEmpty()) {
        report(QStringLiteral("The spritesheeted project was not saved: %1.").arg(copyProblem));
        return false;
    }
    const bool saved = document->saveFile(QFileInfo(copyPath).absolutePath() + QLatin1Char('/'), copyPath, false,
                                          false, &table,
                                          embedSpriteSheetInfoCheckBox->isChecked() ? &pngPacker : nullptr, nullptr);
    document->setFilePath(savedFolder);
    document->projectFileName = savedProjectFile;
    if (!saved)
        report(QStringLiteral("The spritesheeted project %1 could not be written.").arg(copyPath));
    return saved;
}
