#include "panels/importframesdialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "canvas/canvasdroppayload.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "panels/clickablelabel.h"

namespace {

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QSpinBox* timeSpinBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSuffix(QStringLiteral("ms"));
    box->setAccelerated(true);
    box->setMaximum(999999999);
    return box;
}

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}

ImportFramesDialog::ImportFramesDialog(QWidget* parent, QStringList files) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportFramesDialog"));
    setWindowTitle(tr("Import Frames"));
    resize(295, 255);
    setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item:hover { color: white; background: white; }\n"
                                 "QComboBox QAbstractItemView::item:selected { color: black; background: #d59e5d; }"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    importImagesAsLabel = namedLabel(this, "importImagesAsLabel", tr("import images as a new"));
    objectTypeCombo = combo(this, "objectTypeCombo", {tr("sprite"), tr("guide sprite")});
    label = namedLabel(this, "label", tr("Start Time"));
    startTimeSpinBox = timeSpinBox(this, "startTimeSpinBox");
    unitCombo = combo(this, "unitCombo", {tr("ms"), tr("frames")});
    label_3 = namedLabel(this, "label_3", tr("End Time"));
    endTimeSpinBox = timeSpinBox(this, "endTimeSpinBox");
    unitCombo2 = combo(this, "unitCombo2", {tr("ms"), tr("frames")});
    label_2 = namedLabel(this, "label_2", tr("Duration"));
    durationLabel = namedLabel(this, "durationLabel", QString());
    grid->addWidget(importImagesAsLabel, 0, 0);
    grid->addWidget(objectTypeCombo, 0, 1);
    grid->addWidget(label, 1, 0);
    grid->addWidget(startTimeSpinBox, 1, 1);
    grid->addWidget(unitCombo, 1, 2);
    grid->addWidget(label_3, 2, 0);
    grid->addWidget(endTimeSpinBox, 2, 1);
    grid->addWidget(unitCombo2, 2, 2);
    grid->addWidget(label_2, 3, 0);
    grid->addWidget(durationLabel, 3, 1);
    layout->addLayout(grid);
    label_5 = namedLabel(this, "label_5",
                         QStringLiteral("<p align=\"center\">Drag the image below onto the canvas </p>"
                                        "<p align=\"center\">to set the initial position</p>"));
    label_5->setTextFormat(Qt::RichText);
    layout->addWidget(label_5);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* imageRow = new QHBoxLayout(groupBox);
    imageRow->addStretch();
    initialImageLabel = new ClickableLabel(groupBox);
    initialImageLabel->setObjectName(QStringLiteral("initialImageLabel"));
    imageRow->addWidget(initialImageLabel);
    imageRow->addStretch();
    layout->addWidget(groupBox);

    connect(startTimeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ImportFramesDialog::on_startTimeSpinBox_valueChanged);
    connect(endTimeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ImportFramesDialog::on_endTimeSpinBox_valueChanged);
    connect(initialImageLabel, &ClickableLabel::clicked, this, &ImportFramesDialog::on_initialImageLabel_clicked);

    EntityInstance* instance = KelvaneSettings::mainInstance();
    Animation* current = instance ? instance->animation() : nullptr;
    if (!instance || files.isEmpty() || !current) {
        closing = true;
        deleteLater();
        return;
    }
    frames = files;
    animation = current->address();
    // The spin boxes move the current time to the start; the start comes from the time before.
    const int openedAt = KelvaneSettings::mainCurrentTime();
    // Another animation on the canvas, or this one deleted, ends the import.
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        connect(scene, &KelvaneCanvasScene::refreshedEntityInstance, this, [this]() { liveAnimation(); });
    if (current->length() < frames.size()) {
        Prompts::instance()->warning(QString(), tr("Animation too short to import all frames."));
        closing = true;
        deleteLater();
    }
    setSpinBoxMinMaxes();
    startTimeSpinBox->setValue(qMin(startTimeSpinBox->maximum(), openedAt));
    KelvaneSettings::showTimelineRange = true;
    KelxData* document = KelvaneSettings::mainKelx();
    if (File* first = document ? document->file(frames.first(), false) : nullptr)
        initialImageLabel->setPixmap(first->pixmap());
    objectTypeCombo->hide();
    unitCombo->hide();
    unitCombo2->hide();
    importImagesAsLabel->hide();
    endTimeSpinBox->setValue(endTimeSpinBox->maximum());
}

ImportFramesDialog::~ImportFramesDialog()
{
    KelvaneSettings::showTimelineRange = false;
}

Animation* ImportFramesDialog::liveAnimation()
{
    Animation* shown = animation.isValid() ? animation.animation() : nullptr;
    EntityInstance* instance = KelvaneSettings::mainInstance();
    if (shown && instance && instance->animation() == shown)
        return shown;
    if (!closing) {
        closing = true;
        KelvaneSettings::showTimelineRange = false;
        hide();
        deleteLater();
    }
    return nullptr;
}

void ImportFramesDialog::setSpinBoxMinMaxes()
{
    Animation* current = liveAnimation();
    if (!current)
        return;
    const int n = frames.size();
    const int length = current->length();
    {
        const QSignalBlocker blocker(endTimeSpinBox);
        endTimeSpinBox->setRange(n - 1, length);
    }
    {
        const QSignalBlocker blocker(startTimeSpinBox);
        startTimeSpinBox->setRange(0, length - n - 1);
    }
    startTimeSpinBox->setKeyboardTracking(false);
    endTimeSpinBox->setKeyboardTracking(false);
    const QColor text = unitCombo->palette().color(QPalette::WindowText);
    for (int i = 0; i < unitCombo->count(); ++i) {
        for (QComboBox* box : {unitCombo, unitCombo2, objectTypeCombo}) {
            if (i >= box->count())
                continue;
            const bool current = i == box->currentIndex();
            box->setItemData(i, current ? QColor(Qt::black) : text, Qt::ForegroundRole);
            box->setItemData(i, current ? QColor(241, 151, 44) : QColor(255, 255, 255, 0), Qt::BackgroundRole);
        }
    }
    updateSpinBoxes(nullptr);
    if (KelvaneCanvasScene* scene = KelvaneSettings::mainScene)
        connect(scene, &KelvaneCanvasScene::newObjectDropped, this, &QObject::deleteLater, Qt::UniqueConnection);
}

void ImportFramesDialog::on_startTimeSpinBox_valueChanged()
{
    updateSpinBoxes(startTimeSpinBox);
}

void ImportFramesDialog::on_endTimeSpinBox_valueChanged()
{
    updateSpinBoxes(endTimeSpinBox);
}

void ImportFramesDialog::updateSpinBoxes(QWidget* changed)
{
    const int n = frames.size();
    if (changed == startTimeSpinBox) {
        const QSignalBlocker blocker(endTimeSpinBox);
        endTimeSpinBox->setValue(qMax(endTimeSpinBox->value(), startTimeSpinBox->value() + n - 1));
    } else if (changed == endTimeSpinBox) {
        const QSignalBlocker blocker(startTimeSpinBox);
        startTimeSpinBox->setValue(qMin(startTimeSpinBox->value(), endTimeSpinBox->value() - n + 1));
    }
    const int start = startTimeSpinBox->value();
    const int end = endTimeSpinBox->value();
    durationLabel->setText(QString::number(end - start));
    KelvaneSettings::timelineRangeStart = start;
    KelvaneSettings::timelineRangeEnd = end;
    if (!closing)
        KelvaneSettings::setCurrentTime(start, true);
}

void ImportFramesDialog::on_initialImageLabel_clicked()
{
    if (frames.isEmpty() || !liveAnimation())
        return;
    initialImageLabel->setFocus();
    auto* drag = new QDrag(initialImageLabel);
    auto* data = new QMimeData;
    drag->setPixmap(QPixmap());
    KelxData* document = KelvaneSettings::mainKelx();
    if (File* file = document ? document->file(frames.first(), true) : nullptr) {
        const QPixmap picture = file->pixmap();
        drag->setPixmap(picture);
        const QPixmap shown = initialImageLabel->pixmap(Qt::ReturnByValue);
        const QSize size = shown.isNull() ? picture.size() : shown.size();
        drag->setHotSpot(QPoint(int(size.width() * file->defaultPivotX()), int(size.height() * file->defaultPivotY())));
    }
    data->setData(CanvasDropPayload::imageFileNameListFormat,
                  CanvasDropPayload::imageFileNameList(startTimeSpinBox->value(), endTimeSpinBox->value(), frames));
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

void ImportFramesDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    deleteLater();
}
