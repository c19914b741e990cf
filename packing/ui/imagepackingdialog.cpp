#include "packing/ui/imagepackingdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVector>

#include <atomic>
#include <limits>

#include "document/file.h"
#include "document/filereadlimits.h"
#include "document/folder.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/sharedfunctions.h"
#include "document/kelxdata.h"
#include "document/projectwriter.h"
#include "document/prompts.h"
#include "document/safefilegroup.h"
#include "document/safefilewriter.h"
#include "document/sidethread.h"
#include "document/steppedworker.h"
#include "model/address.h"
#include "model/entity.h"
#include "model/editorfeedback.h"
#include "model/kelvanesettings.h"
#include "packing/folderfilereplacemer.h"
#include "packing/packingreadjob.h"
#include "packing/packingsearchjob.h"
#include "packing/quarvelsampling.h"
#include "canvas/canvasposesampler.h"
#include "export/picturewait.h"
#include "panels/windowplacement.h"
#include "packing/ui/graphicsviewwithmousewheelzoom.h"
#include "packing/ui/packingjob.h"
#include "packing/ui/windowhold.h"
#include "document/ui/quitkeys.h"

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
    setUpForm();
    if (document) {
        // A sheet counts whether or not its picture loaded.
        bool sheeted = false;
        for (int i = 0; i < document->folderCount() && !sheeted; ++i)
            sheeted = document->folder(i) && !document->folder(i)->spriteSheetName().isEmpty();
        if (sheeted) {
            ui.saveSpriteSheetedProjectGroupBox->setEnabled(false);
            ui.saveSpriteSheetedProjectGroupBox->setTitle(
                ui.saveSpriteSheetedProjectGroupBox->title()
                + QStringLiteral(" (project contains spritesheets - save resized project to same size to remove "
                                 "spritesheets)"));
        }
    }
    // The designed size where the screen has room for it, so that OK and Cancel stay on screen; the
    // controls show whole unless that leaves the preview no room.
    fitToScreen(this);
    const int whole = ui.controlsScrollArea->widget()->sizeHint().height();
    ui.controlsScrollArea->setFixedHeight(qMin(whole, qMax(0, height() - 250)));
    // Modeless, so that the window it stands over stays closable; that window takes no edits
    // while it is up. Shown once, placed before.
    if (parent) {
        hold = std::make_unique<WindowHold>(parent->window());
        parent->window()->installEventFilter(this);
    }
    // Quit from here is the program's, as from the window.
    auto* quit = new QAction(this);
    quit->setShortcuts(quitKeys());
    addAction(quit);
    connect(quit, &QAction::triggered, this, &ImagePackingDialog::closeWindow);
    show();
    // Now that the frame is known.
    fitToScreen(this);
    timer.setInterval(0);
    timer.setSingleShot(false);

    ui.textureView->setDragMode(QGraphicsView::ScrollHandDrag);
    scene = new QGraphicsScene(this);
    ui.textureView->setScene(scene);
    // Any size the reader takes until the pictures tell the sides: the stored ones stay.
    ui.wSlider->setRange(1, ImageLimits::MaxSide);
    ui.hSlider->setRange(1, ImageLimits::MaxSide);

    const auto pack = &ImagePackingDialog::performSpriteSheetGeneration;
    connect(ui.widthComboBox, &QComboBox::currentTextChanged, this, pack);
    connect(ui.heightComboBox, &QComboBox::currentTextChanged, this, pack);
    connect(ui.wSlider, &QSlider::valueChanged, this, pack);
    connect(ui.hSlider, &QSlider::valueChanged, this, pack);
    connect(ui.keepDimensionsSquareCheckBox, &QCheckBox::toggled, this, pack);
    connect(ui.heuristicRuleComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, pack);
    connect(&timer, &QTimer::timeout, this, &ImagePackingDialog::onTimer);
    connect(ui.baseFileNameLineEdit, &QLineEdit::editingFinished, this,
            &ImagePackingDialog::onbasefileNameLineEdit_textChanged);

    connect(ui.paddingSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ImagePackingDialog::paddingTyped);
    connect(ui.paddingSlider, &QSlider::valueChanged, this, &ImagePackingDialog::paddingSlid);
    connect(ui.widthComboBox, &QComboBox::currentTextChanged, this,
            &ImagePackingDialog::widthTextChanged);
    connect(ui.heightComboBox, &QComboBox::currentTextChanged, this,
            &ImagePackingDialog::heightTextChanged);
    connect(ui.wSlider, &QSlider::valueChanged, this, &ImagePackingDialog::widthSlid);
    connect(ui.hSlider, &QSlider::valueChanged, this, &ImagePackingDialog::heightSlid);
    connect(ui.baseFileNamePushButton, &QPushButton::pressed, this, &ImagePackingDialog::chooseBaseFileName);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &ImagePackingDialog::okPressed);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The poll runs while a setting has changed and stops once it finds nothing to do.
    auto wake = [this]() { timer.start(); };
    connect(ui.heuristicRuleComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(ui.multipleSpriteSheetComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(ui.sizeTypeWidthComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(ui.sizeTypeHeightComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, wake);
    connect(ui.widthComboBox, &QComboBox::currentTextChanged, this, wake);
    connect(ui.heightComboBox, &QComboBox::currentTextChanged, this, wake);
    connect(ui.wSlider, &QSlider::valueChanged, this, wake);
    connect(ui.hSlider, &QSlider::valueChanged, this, wake);
    connect(ui.paddingSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, wake);
    connect(ui.paddingSlider, &QSlider::valueChanged, this, wake);
    connect(ui.keepDimensionsSquareCheckBox, &QCheckBox::toggled, this, wake);
    connect(ui.quarvelCheckBox, &QCheckBox::toggled, this, wake);
    connect(ui.baseFileNameLineEdit, &QLineEdit::textChanged, this, wake);

    setWidthLabelValue(widthComboValue());
    setHeightLabelValue(heightComboValue());
    readSettings();
    // OK waits for the pictures and the first poll.
    ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    setHint(QStringLiteral("reading the pictures"));
    if (!document) {
        picturesRead(LongJob::Succeeded);
        return;
    }
    reading = new PackingReadJob(PackingPictures::sourcesOf(document->fileNames(false, true, true)), this);
    connect(reading, &LongJob::ended, this, &ImagePackingDialog::picturesRead);
    reading->start();
    EditorFeedback::current().showJob(reading);
}

void ImagePackingDialog::picturesRead(LongJob::Outcome outcome)
{
    if (outcome != LongJob::Succeeded) {
        // Cancelled, or the window closed: nothing to pack.
        if (isVisible())
            reject();
        return;
    }
    if (reading)
        pngPacker.setPictures(reading->pictures());
    // What is packed and shown comes from the searches; the sheets are empty until the first ends.
    pngPacker.setKelxFile(document, scene, true);
    // Only sizes the image reader takes back are offered.
    const int longest = qMin(pngPacker.longestPossibleSide(true), int(ImageLimits::MaxSide));
    const int shortest = qMin(pngPacker.shortestPossibleSide(true), longest);
    fitSizeCombo(ui.widthComboBox, shortest, longest);
    fitSizeCombo(ui.heightComboBox, shortest, longest);
    ui.wSlider->setRange(shortest, longest);
    ui.hSlider->setRange(shortest, longest);
    setWidthLabelValue(widthComboValue());
    setHeightLabelValue(heightComboValue());
    performSpriteSheetGeneration();
    ui.invalidFileLabel->clear();
    timer.start();
}

LongJob* ImagePackingDialog::readingJob() const
{
    return reading && reading->isRunning() ? reading.data() : nullptr;
}

LongJob* ImagePackingDialog::searchingJob() const
{
    return searching && searching->isRunning() ? searching.data() : nullptr;
}

void ImagePackingDialog::done(int answer)
{
    // Closed while its pictures are read: the read goes with it.
    if (reading && reading->isRunning()) {
        reading->cancel();
        if (!isVisible())
            return;
    }
    timer.stop();
    if (searching && searching->isRunning()) {
        searching->disconnect(this);
        searching->cancel();
    }
    // The window stays held while the output is written.
    if (LongJob* output = writingJob())
        connect(output, &LongJob::ended, this, [this]() { hold.reset(); });
    else
        hold.reset();
    QDialog::done(answer);
}

bool ImagePackingDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The window it stands over closed (not merely minimized): the dialog goes with it.
    if (parentWidget() && watched == parentWidget()->window() && event->type() == QEvent::Hide
        && !event->spontaneous() && isVisible())
        QTimer::singleShot(0, this, &QDialog::reject);
    return QDialog::eventFilter(watched, event);
}

void ImagePackingDialog::closeWindow()
{
    if (parentWidget())
        QTimer::singleShot(0, parentWidget()->window(), &QWidget::close);
    else
        reject();
}

ImagePackingDialog::~ImagePackingDialog()
{
    timer.stop();
    // Hidden on its way out, the name field it loses tells nothing.
    ui.baseFileNameLineEdit->blockSignals(true);
    // Its end tells nothing to a dialog on its way out.
    if (reading)
        reading->disconnect(this);
    delete reading;
    if (searching)
        searching->disconnect(this);
    delete searching;
    // Its steps write from the sheets: it goes first.
    delete writing;
    hold.reset();
}

void ImagePackingDialog::setUpForm()
{
    ui.setupUi(this);
    ui.heuristicRuleComboBox->addItems({HEURISTIC_OPTIMAL_STRING, HEURISTIC_SHORTSIDE_STRING, HEURISTIC_LONGSIDE_STRING,
                                        HEURISTIC_AREA_STRING, HEURISTIC_BOTTOMLEFT_STRING,
                                        HEURISTIC_CONTACTPOINT_STRING});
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
    settings.widthType = ui.sizeTypeWidthComboBox->currentText();
    settings.heightType = ui.sizeTypeHeightComboBox->currentText();
    settings.width = widthComboValue();
    settings.height = heightComboValue();
    settings.heuristic = stringToHeuristic(ui.heuristicRuleComboBox->currentText());
    settings.multipleSheetsMode = ui.multipleSpriteSheetComboBox->currentIndex();
    settings.keepSquare = ui.keepDimensionsSquareCheckBox->isChecked();
    settings.padding = ui.paddingSpinBox->value();
    settings.allowFlipping = !quarvelCheckBoxIsEnabledAndChecked();
    return settings;
}

int ImagePackingDialog::widthComboValue() const
{
    return comboAsNumber(ui.widthComboBox->currentText());
}

int ImagePackingDialog::heightComboValue() const
{
    return keepDimensionsSquare() ? widthComboValue() : comboAsNumber(ui.heightComboBox->currentText());
}

int ImagePackingDialog::widthComboValueAtIndex(int index) const
{
    return index < 0 || index >= ui.widthComboBox->count() ? -1 : comboAsNumber(ui.widthComboBox->itemText(index));
}

int ImagePackingDialog::heightComboValueAtIndex(int index) const
{
    return index < 0 || index >= ui.heightComboBox->count() ? -1 : comboAsNumber(ui.heightComboBox->itemText(index));
}

int ImagePackingDialog::comboAsNumber(const QString& text)
{
    if (text.contains(QLatin1Char('(')))
        return text.left(text.size() - 13).toInt();
    return text.toInt();
}

void ImagePackingDialog::setWidthComboValue(int value)
{
    ui.widthComboBox->setCurrentText(QString::number(value));
}

void ImagePackingDialog::setHeightComboValue(int value)
{
    ui.heightComboBox->setCurrentText(QString::number(value));
}

void ImagePackingDialog::setWidthLabelValue(int value)
{
    ui.widthLabel->setText(QString::number(value));
}

void ImagePackingDialog::setHeightLabelValue(int value)
{
    ui.heightLabel->setText(QString::number(value));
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
    return ui.keepDimensionsSquareCheckBox->isChecked();
}

bool ImagePackingDialog::saveAsKelj() const
{
    return ui.keljRadioButton->isChecked();
}

bool ImagePackingDialog::quarvelCheckBoxIsEnabledAndChecked() const
{
    return ui.quarvelCheckBox->isChecked() && quarvelCheckBoxEnabled;
}

bool ImagePackingDialog::doesntFit() const
{
    return pngPacker.doesntFit(true);
}

void ImagePackingDialog::performSpriteSheetGeneration()
{
    // A search under way for other settings is stopped by the next poll.
    pngPacker.incrementAdjustmentCount();
}

void ImagePackingDialog::onTimer()
{
    // Nothing to pack before the pictures are in: woken again then.
    if (readingJob()) {
        timer.stop();
        return;
    }
    QPushButton* ok = ui.buttonBox->button(QDialogButtonBox::Ok);
    const PackSettings settings = currentUIPackSettings();
    if (settings.keepSquare == !ui.hSlider->isHidden()) {
        ui.sizeTypeHeightComboBox->setHidden(settings.keepSquare);
        ui.heightWordLabel->setHidden(settings.keepSquare);
        ui.heightComboBox->setHidden(settings.keepSquare);
        ui.hSlider->setHidden(settings.keepSquare);
        ui.widthWordLabel->setText(settings.keepSquare ? QStringLiteral("side") : QStringLiteral("width"));
    }
    if (searchingJob()) {
        // Woken again by its end; one for older settings goes first, and the poll packs again then.
        timer.stop();
        if (searching->settings() != settings) {
            restarting = true;
            searching->cancel();
        }
        return;
    }
    const bool force =
        settings.padding != pngPacker.padding() || settings.allowFlipping != pngPacker.allowFlipping();
    if (force || settings != pngPacker.packSettings()) {
        // Packed on a worker from a copy of the sheets shown; they stay until it ends.
        ok->setEnabled(false);
        timer.stop();
        searching = new PackingSearchJob(pngPacker.searchCopy(), settings, this);
        connect(searching, &LongJob::ended, this, &ImagePackingDialog::searched);
        searching->start();
        EditorFeedback::current().showJob(searching);
        return;
    }
    showOutcome();
    // Nothing changed since the last poll: sleep until a setting does.
    timer.stop();
}

void ImagePackingDialog::searched(LongJob::Outcome outcome)
{
    auto* job = qobject_cast<PackingSearchJob*>(sender());
    if (job)
        job->deleteLater();
    if (outcome == LongJob::Succeeded && job) {
        pngPacker.adopt(job->takePacked());
        pngPacker.showPreview();
        showOutcome();
    } else if (!restarting) {
        // Stopped by the user: the sheets shown stay, for the settings they were packed for.
        setHint(QStringLiteral("the packing was stopped: change a setting to pack again"));
        restarting = false;
        return;
    }
    restarting = false;
    // The settings may have changed meanwhile.
    timer.start();
}

void ImagePackingDialog::showOutcome()
{
    QPushButton* ok = ui.buttonBox->button(QDialogButtonBox::Ok);
    setWidthLabelValue(pngPacker.widthLabelValue());
    setHeightLabelValue(pngPacker.heightLabelValue());
    const bool single = !pngPacker.nextOverflowPacker() && !pngPacker.nextFolderPacker();
    ui.heutisticLabelLabel->setVisible(single);
    ui.heuristicLabel->setVisible(single);
    if (single)
        ui.heuristicLabel->setText(heuristicAsString(
            rbp::MaxRectsBinPack::FreeRectChoiceHeuristic(pngPacker.lastUsedHeuristic())));
    ui.efficiencyLabel->setText(efficiencyText());

    const bool fits = !doesntFit();
    const bool allowed = pngPacker.sizesAllowed();
    const bool named = !ui.baseFileNameLineEdit->text().isEmpty();
    const bool projectFolder = document && !document->filePath().isEmpty();
    const bool images = pngPacker.packedImagesCount() > 0;
    ok->setEnabled(fits && allowed && named && projectFolder && images);
    const QStringList unreadable = pngPacker.unreadableImages();
    QStringList hints;
    if (!projectFolder)
        hints << QStringLiteral("save the project to a folder first");
    else if (!images) {
        if (unreadable.isEmpty())
            hints << QStringLiteral("the project has no images to pack");
    } else if (!fits)
        hints << QStringLiteral("the images do not fit: choose larger sizes or more sheets");
    else if (!allowed)
        hints << QStringLiteral("a sheet is too large: choose smaller sizes");
    else if (!named)
        hints << (quarvelCheckBoxIsEnabledAndChecked() ? QStringLiteral("select an output folder")
                                                       : QStringLiteral("select an output filename"));
    // The files the sheets leave out are named whatever else is to be done.
    if (projectFolder && !unreadable.isEmpty())
        hints << leftOutHint(unreadable);
    if (images && pngPacker.previewRefused())
        hints << QStringLiteral("the preview shows the sheets without their images: the image budget has no room for them");
    ui.invalidFileLabel->setToolTip(unreadable.join(QLatin1Char('\n')));
    if (hints.isEmpty())
        ui.invalidFileLabel->clear();
    else
        setHint(hints.join(QStringLiteral("<br>")));
}

QString ImagePackingDialog::leftOutHint(const QStringList& unreadable) const
{
    const QString project = document->filePath();
    const QString first = unreadable.first();
    const QString name = (first.startsWith(project) ? first.mid(project.size()) : first).toHtmlEscaped();
    QString text = QFileInfo::exists(first) ? QStringLiteral("%1 is not a picture that can be read").arg(name)
                                            : QStringLiteral("%1 is missing").arg(name);
    if (unreadable.size() == 2)
        text += QStringLiteral(", and 1 more image cannot be read");
    else if (unreadable.size() > 2)
        text += QStringLiteral(", and %1 more images cannot be read").arg(unreadable.size() - 1);
    if (pngPacker.packedImagesCount() == 0)
        return text + QStringLiteral(": no image is left to pack");
    return text + (unreadable.size() > 1 ? QStringLiteral(": the other images are packed without them")
                                         : QStringLiteral(": the other images are packed without it"));
}

void ImagePackingDialog::setHint(const QString& text)
{
    const QString markup = hint(text);
    if (ui.invalidFileLabel->text() != markup)
        ui.invalidFileLabel->setText(markup);
}

void ImagePackingDialog::paddingTyped(int value)
{
    const QSignalBlocker blocker(ui.paddingSlider);
    ui.paddingSlider->setValue(value);
}

void ImagePackingDialog::paddingSlid(int value)
{
    const QSignalBlocker blocker(ui.paddingSpinBox);
    ui.paddingSpinBox->setValue(value);
}

void ImagePackingDialog::widthTextChanged(const QString&)
{
    const QSignalBlocker blocker(ui.wSlider);
    ui.wSlider->setValue(widthComboValue());
}

void ImagePackingDialog::heightTextChanged(const QString&)
{
    const QSignalBlocker blocker(ui.hSlider);
    ui.hSlider->setValue(heightComboValue());
}

void ImagePackingDialog::widthSlid()
{
    const QSignalBlocker blocker(ui.widthComboBox);
    setWidthComboValue(ui.wSlider->value());
}

void ImagePackingDialog::heightSlid()
{
    const QSignalBlocker blocker(ui.heightComboBox);
    setHeightComboValue(ui.hSlider->value());
}

void ImagePackingDialog::readSettings()
{
    QSettings settings;
    ui.heuristicRuleComboBox->setCurrentIndex(settings.value(QStringLiteral("packing heuristic"), 0).toInt());
    ui.multipleSpriteSheetComboBox->setCurrentIndex(settings.value(QStringLiteral("packing multiple sheets"), 0).toInt());
    ui.paddingSpinBox->setValue(settings.value(QStringLiteral("packing padding"), 0).toInt());
    ui.keepDimensionsSquareCheckBox->setChecked(settings.value(QStringLiteral("packing keep square"), false).toBool());
    ui.sizeTypeWidthComboBox->setCurrentIndex(settings.value(QStringLiteral("packing size type width"), 0).toInt());
    ui.sizeTypeHeightComboBox->setCurrentIndex(settings.value(QStringLiteral("packing size type height"), 0).toInt());
    ui.wSlider->setValue(settings.value(QStringLiteral("packing width"), 1024).toInt());
    ui.hSlider->setValue(settings.value(QStringLiteral("packing height"), 1024).toInt());
    ui.saveSpriteSheetedProjectGroupBox->setChecked(settings.value(QStringLiteral("packing save project"), false).toBool());
    ui.embedSpriteSheetInfoCheckBox->setChecked(settings.value(QStringLiteral("packing embed"), false).toBool());
    ui.quarvelCheckBox->setChecked(settings.value(QStringLiteral("packing also save quarvel"), false).toBool());
    quarvelCheckBoxEnabled = true;
    Entity* first = document ? document->entity(0) : nullptr;
    if (first && !first->objectFromName(QStringLiteral("Body$"))) {
        ui.quarvelCheckBox->hide();
        ui.quarvelLabel->hide();
        quarvelCheckBoxEnabled = false;
    }
    ui.listStyleCheckBox->setChecked(settings.value(QStringLiteral("packing list style"), false).toBool());
    const bool kelj = settings.value(QStringLiteral("packing save project as kelj"), true).toBool();
    ui.keljRadioButton->setChecked(kelj);
    ui.kelxRadioButton->setChecked(!kelj);
}

void ImagePackingDialog::writeSettings() const
{
    QSettings settings;
    settings.setValue(QStringLiteral("packing heuristic"), ui.heuristicRuleComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing multiple sheets"), ui.multipleSpriteSheetComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing padding"), ui.paddingSpinBox->value());
    settings.setValue(QStringLiteral("packing keep square"), ui.keepDimensionsSquareCheckBox->isChecked());
    settings.setValue(QStringLiteral("packing size type width"), ui.sizeTypeWidthComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing size type height"), ui.sizeTypeHeightComboBox->currentIndex());
    settings.setValue(QStringLiteral("packing width"), ui.wSlider->value());
    settings.setValue(QStringLiteral("packing height"), ui.hSlider->value());
    settings.setValue(QStringLiteral("packing save project"), ui.saveSpriteSheetedProjectGroupBox->isChecked());
    settings.setValue(QStringLiteral("packing embed"), ui.embedSpriteSheetInfoCheckBox->isChecked());
    settings.setValue(QStringLiteral("packing save project as kelj"), saveAsKelj());
    settings.setValue(QStringLiteral("packing also save quarvel"), ui.quarvelCheckBox->isChecked());
    settings.setValue(QStringLiteral("packing list style"), ui.listStyleCheckBox->isChecked());
}

LongJob* ImagePackingDialog::writingJob() const
{
    return writing && writing->isRunning() ? writing.data() : nullptr;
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
    QString name = ui.baseFileNameLineEdit->text();
    QString folder = outputFolderFor(name);
    while (!folder.isEmpty() && insideProject(folder)) {
        Prompts::instance()->warning(QString::fromLatin1(WRONG_FOLDER_TITLE), QString::fromLatin1(WRONG_FOLDER_TEXT));
        name = askForBaseName(project);
        folder = outputFolderFor(name);
    }
    if (ui.baseFileNameLineEdit->text() != name)
        ui.baseFileNameLineEdit->setText(name);
}

void ImagePackingDialog::chooseBaseFileName()
{
    QString start = KelvaneSettings::filePath();
    if (!ui.baseFileNameLineEdit->text().isEmpty())
        start = QFileInfo(ui.baseFileNameLineEdit->text()).absolutePath();
    ui.baseFileNameLineEdit->setText(askForBaseName(start));
    onbasefileNameLineEdit_textChanged();
}

void ImagePackingDialog::report(const QString& text) const
{
    Prompts::instance()->warning(QStringLiteral("Sprite sheets not written"), text);
}

void ImagePackingDialog::okPressed()
{
    // OK may only write a packing that holds every image at sizes the reader takes.
    if (readingJob() || searchingJob() || doesntFit() || !pngPacker.sizesAllowed()
        || ui.baseFileNameLineEdit->text().isEmpty())
        return;
    QString base = ui.baseFileNameLineEdit->text();
    const QString folder = outputFolderFor(base);
    if (insideProject(folder)) {
        Prompts::instance()->warning(QString::fromLatin1(WRONG_FOLDER_TITLE), QString::fromLatin1(WRONG_FOLDER_TEXT));
        return;
    }
    timer.stop();
    // The sheets are drawn from the pictures: those on their way come first.
    if (!PictureWait::allArrived(document)) {
        timer.start();
        return;
    }
    const Output output = plannedOutput();
    if (!mayReplace(output)) {
        // Nothing is written; the dialog stays for another name.
        timer.start();
        return;
    }
    // Gone before the job starts, which tells a failure over the window; closed once it runs.
    hide();
    generate(output);
    accept();
}

namespace {

// The most files the overwrite question names one by one.
const int MAX_NAMED_FILES = 25;

// The project files that the sheets of the chain from first hold: each row of
// folder sheets, each with its overflow sheets.
QSet<const File*> packedFiles(const PNGPacker* first)
{
    QSet<const File*> files;
    for (const PNGPacker* row = first; row; row = row->nextFolderPacker()) {
        for (const PNGPacker* sheet = row; sheet; sheet = sheet->nextOverflowPacker()) {
            for (const PackedImage& image : sheet->images()) {
                if (const File* file = image.getAddress().file(false))
                    files.insert(file);
            }
        }
    }
    return files;
}

bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Whether the regular files at a and b hold the same bytes.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray chunk = first.read(1 << 20);
        if (chunk != second.read(1 << 20))
            return false;
        if (chunk.isEmpty())
            return first.error() == QFileDevice::NoError && second.error() == QFileDevice::NoError;
    }
}

// Whether a copy from from to to would leave to as it is: both are regular
// files (to no link) with the same bytes.
bool copyUnchanged(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    const QFileInfo target(to);
    return !target.isSymLink() && source.isFile() && target.isFile() && sameBytes(from, to);
}

// Folders made for the output; unless kept, those still empty go again with it.
struct MadeFolders
{
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders()
    {
        if (keep)
            return;
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            QDir().rmdir(*it);
    }

    // Makes path and its missing parents.
    bool make(const QString& path)
    {
        QStringList missing;
        for (QString folder = QDir::cleanPath(path); !present(folder);) {
            missing.prepend(folder);
            const QString parent = QFileInfo(folder).path();
            if (parent == folder)
                break;
            folder = parent;
        }
        for (const QString& folder : qAsConst(missing)) {
            if (!QDir().mkdir(folder))
                return false;
            made << folder;
        }
        return true;
    }

    QStringList made;
    bool keep = false;
};

// The bytes a copy reads and writes at a time.
const qint64 COPY_CHUNK_BYTES = 256 * 1024;

// Copies from to to, a file of folder, as a file of files. Empty when done, else why
// not. Reads regular files only; never writes through a link, nor into a folder that
// leads out of folder.
QString copyInto(const QString& from, const QString& to, const QString& folder, SafeFileGroup& files,
                 MadeFolders& made)
{
    const QString problem = SafeFileWriter::destinationProblem(to, folder);
    if (!problem.isEmpty())
        return problem;
    for (const QString& path : {from, to}) {
        if (FileReadLimits::check(path, std::numeric_limits<qint64>::max()) == FileReadLimits::NotRegular)
            return QStringLiteral("%1 is %2").arg(path, FileReadLimits::reason(FileReadLimits::NotRegular, QString()));
    }
    QFile source(from);
    const QString unreadable = FileReadLimits::open(&source, QString(), std::numeric_limits<qint64>::max());
    if (!unreadable.isEmpty())
        return unreadable;
    if (!made.make(QFileInfo(to).absolutePath()))
        return QStringLiteral("the folder %1 could not be made").arg(QFileInfo(to).absolutePath());
    SafeFileWriter* target = files.open(to, folder);
    if (!target)
        return files.errorString();
    // From a stepped worker, on a side thread: the owner's loop goes on, and a stop is seen
    // at the next chunk.
    std::atomic<bool> stopped(false);
    QString failure;
    SideThread::run(
        [&source, target, &stopped, &failure]() {
            while (!stopped.load()) {
                const QByteArray chunk = source.read(COPY_CHUNK_BYTES);
                if (chunk.isEmpty())
                    break;
                if (!target->write(chunk)) {
                    failure = target->errorString();
                    return;
                }
            }
            if (source.error() != QFileDevice::NoError)
                failure = source.errorString();
        },
        &stopped);
    if (stopped.load())
        return QStringLiteral("the copy was stopped");
    if (!failure.isEmpty())
        return failure;
    // Complete beside its place, holding no open file while the others are written.
    if (!files.close(target))
        return target->errorString();
    return QString();
}

// Writes the document as a project file at path, a file of files, with its folders
// and files from table; the unused files were removed before. Empty when done, else
// why not. On a stepped worker the owner's loop goes on at the writer's checkpoints.
QString writeProjectCopy(KelxData* document, const QString& path, bool json, FolderFileReplacemer* table,
                         PNGPacker* packer, SafeFileGroup& files)
{
    SafeFileWriter* file =
        files.open(path, QFileInfo(path).absolutePath(), QIODevice::WriteOnly | QIODevice::Text);
    if (!file)
        return files.errorString();
    const KelvaneSettings::AutoSaveSuppressor suppression;
    ProjectWriter writer(document, table, packer, nullptr);
    writer.keepUnusedFiles();
    writer.yieldAtCheckpoints();
    const bool complete = json ? writer.writeJson(file->device())
                               : writer.writeXml(file->device(), false) == ProjectWriter::Written;
    if (file->failed())
        return file->errorString();
    if (SteppedWorker::stopRequested())
        return QStringLiteral("the write was stopped");
    if (complete)
        return files.close(file) ? QString() : file->errorString();
    if (!json) {
        ProjectWriter check(document, table, packer, nullptr);
        check.yieldAtCheckpoints();
        const QString unheld = check.firstTextXmlCannotHold();
        if (!unheld.isEmpty())
            return QStringLiteral("the XML form cannot hold the text %1").arg(unheld);
    }
    return QStringLiteral("the project could not be written");
}

}

bool ImagePackingDialog::savesProjectCopy() const
{
    return ui.saveSpriteSheetedProjectGroupBox->isChecked() && ui.saveSpriteSheetedProjectGroupBox->isEnabled();
}

ImagePackingDialog::Output ImagePackingDialog::plannedOutput()
{
    Output output;
    QString base = ui.baseFileNameLineEdit->text();
    if (base.endsWith(QLatin1String(".png")))
        base.chop(4);
    if (base.endsWith(QLatin1String(".json")))
        base.chop(5);
    output.atlasPath = base + QStringLiteral(".json");
    output.quarvel = quarvelCheckBoxIsEnabledAndChecked();
    if (output.quarvel) {
        if (QFileInfo(base).isDir()) {
            base.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (base.endsWith(QLatin1Char('/')))
                base.chop(1);
            base += QLatin1Char('/') + base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
        }
        output.atlasPath = base + QStringLiteral("Sheet.json");
        output.animationPath = base + QStringLiteral("Anim.json");
    }
    output.folder = QFileInfo(output.atlasPath).absolutePath();
    output.files = pngPacker.sheetFiles(output.atlasPath);

    const bool copy = savesProjectCopy();
    if (copy) {
        const QString extension = saveAsKelj() ? QStringLiteral("kelj") : QStringLiteral("kelx");
        output.copyPath = base + QLatin1Char('.') + extension;
        // Never in place of the open project.
        if (output.copyPath == QString(document->projectFileName).replace(QLatin1Char('\\'), QLatin1Char('/')))
            output.copyPath = output.copyPath.left(output.copyPath.size() - 5) + QStringLiteral("(spritesheeted).")
                              + extension;
        output.files << output.copyPath;
        if (saveAsKelj() && KelvaneSettings::alsoSaveKelxWithKelj) {
            output.twinPath = output.copyPath.left(output.copyPath.size() - 4) + QStringLiteral("kelx");
            output.files << output.twinPath;
        }
    }

    const QString project = document->filePath();
    if (output.quarvel) {
        output.files << output.animationPath;
        const QDir masks(project + QStringLiteral("Masks"));
        if (masks.exists()) {
            const QString target = QFileInfo(output.animationPath).absolutePath() + QStringLiteral("/Masks/");
            for (const QString& name : masks.entryList(QDir::Files, QDir::Unsorted))
                output.copies.append({masks.filePath(name), target + name});
        }
    }
    if (copy) {
        // What the sheets will not hold (the sounds, any image left out) keeps a real folder of its own
        // in the copy: it is copied under the same relative path beside the sheets.
        const QSet<const File*> packed = packedFiles(&pngPacker);
        for (int f = 0; f < document->folderCount(); ++f) {
            Folder* folder = document->folder(f);
            for (int i = 0; folder && i < folder->fileCount(); ++i) {
                File* file = folder->file(i);
                if (!file || packed.contains(file) || !folder->spriteSheetName().isEmpty())
                    continue;
                const QString relative = file->fileName(false);
                QString clean = relative;
                if (!KelxData::cleanRelativePath(&clean))
                    continue;
                output.unpacked.append(file->address());
                // A missing file stays missing in the copy, under the same name.
                if (QFileInfo::exists(project + relative))
                    output.copies.append({project + relative, output.folder + QLatin1Char('/') + relative});
            }
        }
    }
    // A copy already there with the same bytes is left as it is.
    for (int i = output.copies.size() - 1; i >= 0; --i) {
        if (copyUnchanged(output.copies.at(i).first, output.copies.at(i).second))
            output.copies.remove(i);
    }
    for (const auto& copied : qAsConst(output.copies))
        output.files << copied.second;
    return output;
}

bool ImagePackingDialog::mayReplace(const Output& output) const
{
    QStringList replaced;
    for (const QString& path : output.files) {
        if (present(path) && !replaced.contains(path))
            replaced << path;
    }
    if (replaced.isEmpty())
        return true;
    if (replaced.size() == 1)
        return Prompts::instance()->okCancelWarning(
            QStringLiteral("File Exists"), QStringLiteral("Do you want to overwrite %1?").arg(replaced.first()));
    QString text = QStringLiteral("Do you want to overwrite these files?\n")
                   + replaced.mid(0, MAX_NAMED_FILES).join(QLatin1Char('\n'));
    if (replaced.size() > MAX_NAMED_FILES)
        text += QStringLiteral("\nand %1 more").arg(replaced.size() - MAX_NAMED_FILES);
    return Prompts::instance()->okCancelWarning(QStringLiteral("Files Exist"), text);
}

namespace {

// Shown while the unused files go before the project copy, and while the Quarvel file is written.
struct ClutterShown
{
    ClutterShown() { KelvaneSettings::dontHideClutter = true; }
    ~ClutterShown() { KelvaneSettings::dontHideClutter = false; }
    ClutterShown(const ClutterShown&) = delete;
    ClutterShown& operator=(const ClutterShown&) = delete;
};

// What the output's steps write into. Dropped uncommitted, the files written go, then
// the folders made for them.
struct Written
{
    MadeFolders made;
    // Every file of the output replaces the old one together with the others, or none does.
    SafeFileGroup files;
    FolderFileReplacemer table;
    QVector<PNGPacker::Sheet> sheets;
    // The Quarvel file's poses, sampled from the canvas; dropped unfinished, the canvas
    // is put back on its animation.
    CanvasPoseSampler poses;
    std::unique_ptr<QuarvelSampling> quarvel;
};

// The poses the Quarvel file's sampling takes in one slice of the window's loop.
const int QUARVEL_POSES_PER_SLICE = 4;

}

bool ImagePackingDialog::generate(const Output& output)
{
    writeSettings();
    const bool copy = !output.copyPath.isEmpty();
    const QString notSaved = copy ? QStringLiteral("\nThe spritesheeted project was not saved.") : QString();
    const bool listStyle = ui.listStyleCheckBox->isChecked() || output.quarvel;

    // A sheet and the largest image drawn into it are held at once, whole: refused up front
    // when the image budget has no room for them.
    const qint64 needed = pngPacker.writingBytes();
    if (!ImageBudget::fits(needed)) {
        report(QStringLiteral("The sprite sheets were not written: %1.").arg(ImageLimits::memoryRefusal(needed))
               + notSaved);
        return false;
    }
    auto state = std::make_shared<Written>();
    QString error;
    state->sheets = pngPacker.sheetsToWrite(output.atlasPath, 0, 0, &error);
    if (state->sheets.isEmpty()) {
        report(error + notSaved);
        return false;
    }
    Written* written = state.get();
    auto* job = new PackingJob(QStringLiteral("Exporting SpriteSheets"), state, this);
    const QString folder = QFileInfo(output.atlasPath).absolutePath();
    const bool quarvel = output.quarvel;
    for (const PNGPacker::Sheet& sheet : qAsConst(state->sheets)) {
        job->addWorkerStep(QStringLiteral("Writing %1.png").arg(QFileInfo(sheet.base).fileName()),
                           [written, sheet, listStyle, quarvel, folder, notSaved]() {
                               QString why;
                               if (!sheet.sheet->writeSheet(sheet.base, sheet.padding, listStyle, quarvel, folder,
                                                            written->files, &why))
                                   return why + notSaved;
                               return QString();
                           });
    }

    if (copy) {
        const QVector<Address> unpacked = output.unpacked;
        PNGPacker* packer = ui.embedSpriteSheetInfoCheckBox->isChecked() ? &pngPacker : nullptr;
        const QVector<QPair<QString, bool>> projectFiles{{output.copyPath, saveAsKelj()}, {output.twinPath, false}};
        KelxData* project = document;
        const QString text = QStringLiteral("Writing %1").arg(QFileInfo(output.copyPath).fileName());
        // On the window's thread, as a save does before its write: the views hear of the files
        // removed. The project file and its twin are one save, so the unused files go once.
        job->addStep(text, [written, unpacked, project]() {
            PNGPacker::recordSheets(written->sheets, &written->table);
            for (const Address& file : unpacked)
                written->table.autoAppendUnpackedFile(file);
            const ClutterShown clutter;
            project->removeUnusedFiles();
            return QString();
        });
        job->addWorkerStep(text, [written, packer, projectFiles, project]() {
            for (const auto& projectFile : projectFiles) {
                if (projectFile.first.isEmpty())
                    continue;
                const QString problem = writeProjectCopy(project, projectFile.first, projectFile.second,
                                                         &written->table, packer, written->files);
                if (!problem.isEmpty())
                    return QStringLiteral("The spritesheeted project %1 was not saved: %2.")
                        .arg(projectFile.first, problem);
            }
            return QString();
        });
    }

    if (output.quarvel) {
        const QString animationPath = output.animationPath;
        const QString outputFolder = output.folder;
        KelxData* project = document;
        const QString text = QStringLiteral("Writing %1").arg(QFileInfo(animationPath).fileName());
        const auto notWritten = [animationPath, notSaved](const QString& reason) {
            return QStringLiteral("The Quarvel file %1 could not be written%2.")
                       .arg(animationPath, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
                   + notSaved;
        };
        // The poses sampled from the canvas on the window's thread, a few in a slice.
        job->addSlicedStep(text, [written, project, notWritten](QString& failure) {
            const ClutterShown clutter;
            if (!written->quarvel) {
                written->quarvel = std::make_unique<QuarvelSampling>(project, written->poses);
                if (!written->quarvel->isValid()) {
                    failure = notWritten(QString());
                    return false;
                }
            }
            if (written->quarvel->sampleSome(QUARVEL_POSES_PER_SLICE))
                return true;
            if (written->quarvel->failed())
                failure = notWritten(QString());
            return false;
        });
        // Then the file written from the samples, beside its place.
        job->addWorkerStep(text, [written, animationPath, outputFolder, notWritten]() {
            SafeFileWriter* animation =
                written->files.open(animationPath, outputFolder, QIODevice::WriteOnly | QIODevice::Text);
            if (!animation)
                return notWritten(written->files.errorString());
            const bool complete = written->quarvel->write(animation->device(), KelvaneSettings::prettifyJson);
            if (SteppedWorker::stopRequested())
                return QStringLiteral("the write was stopped");
            if (complete && !animation->failed() && written->files.close(animation))
                return QString();
            return notWritten(animation->errorString());
        });
    }

    for (const auto& copied : output.copies) {
        const QString outputFolder = output.folder;
        job->addWorkerStep(QStringLiteral("Copying %1").arg(QFileInfo(copied.first).fileName()),
                           [written, copied, outputFolder, notSaved]() {
                               const QString problem = copyInto(copied.first, copied.second, outputFolder,
                                                                written->files, written->made);
                               if (problem.isEmpty())
                                   return QString();
                               return QStringLiteral("The file %1 could not be copied to %2: %3.")
                                          .arg(copied.first, copied.second, problem)
                                      + notSaved;
                           });
    }

    // The renames on a side thread, the loop turning meanwhile. Once begun they go to
    // their end: a Cancel meanwhile is too late, so the files are all in place or none.
    job->addUnbrokenStep(QStringLiteral("Putting the files in place"), [written, notSaved]() {
        bool committed = false;
        SideThread::run([written, &committed]() { committed = written->files.commit(); });
        if (!committed)
            return QStringLiteral("Cannot write %1: %2").arg(written->files.failedFile(),
                                                              written->files.errorString())
                   + notSaved;
        written->made.keep = true;
        return QString();
    });

    writing = job;
    // After the progress has gone: a failure is told over the window.
    connect(job, &LongJob::ended, this, [this, job](LongJob::Outcome outcome) {
        if (outcome == LongJob::Failed)
            report(job->failure());
    });
    job->start();
    EditorFeedback::current().showJob(job);
    return true;
}
