/*
 * Holds a start and an end time far enough apart for the frames, publishes them as the marked
 * timeline range and drags the frames out together with that span. The constructor stores the
 * animation by address; setSpinBoxMinMaxes() and startImageDrag() check it again through
 * liveAnimation(), which retires the dialog when the canvas shows something else. Changes in
 * either spin box meet in updateSpinBoxes(). The range lives in application-wide settings, so the
 * destructor has to switch its display off.
 */
#include "panels/importframesdialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSpinBox>

#include "canvas/canvasdroppayload.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/prompts.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "panels/clickablelabel.h"

ImportFramesDialog::ImportFramesDialog(QWidget* parent, QStringList files) : QDialog(parent)
{
    ui.setupUi(this);

    connect(ui.startTimeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ImportFramesDialog::startChanged);
    connect(ui.endTimeSpinBox, qOverload<int>(&QSpinBox::valueChanged), this,
            &ImportFramesDialog::endChanged);
    connect(ui.initialImageLabel, &ClickableLabel::clicked, this, &ImportFramesDialog::startImageDrag);

    EntityInstance* instance = EditorContext::mainInstance();
    Animation* current = instance ? instance->animation() : nullptr;
    // With nothing to spread the frames over, the dialog goes once control returns to the event
    // loop. Deleting it here is not possible, since the caller still receives and uses the
    // pointer.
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
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        connect(scene, &KelvaneCanvasScene::refreshedEntityInstance, this, [this]() { liveAnimation(); });
    // Ten frames in an animation of length 8 end here. Construction still runs on, and closing
    // keeps updateSpinBoxes() from moving the current time meanwhile.
    if (current->length() < frames.size()) {
        Prompts::instance()->warning(QString(), tr("Animation too short to import all frames."));
        closing = true;
        deleteLater();
    }
    setSpinBoxMinMaxes();
    ui.startTimeSpinBox->setValue(qMin(ui.startTimeSpinBox->maximum(), openedAt));
    // Switched on after the limits are set, because that call has already stored a start and an
    // end for the range.
    KelvaneSettings::showTimelineRange = true;
    KelxData* document = KelvaneSettings::mainKelx();
    File* first = document ? document->file(frames.first(), false) : nullptr;
    // The signal tells of pictures in general, so showFirstFrame() may run several times before
    // the first frame's own picture is there; it then drops the connection.
    if (first && first->picturePending())
        arrivals = connect(document->pictureLoader(), &PictureLoader::picturesArrived, this,
                           &ImportFramesDialog::showFirstFrame);
    showFirstFrame();
    // Set last: the start already fits below the maximum and stays put, so the span first runs
    // from the time the dialog was opened at to the end of the animation.
    ui.endTimeSpinBox->setValue(ui.endTimeSpinBox->maximum());
}

void ImportFramesDialog::showFirstFrame()
{
    KelxData* document = KelvaneSettings::mainKelx();
    File* first = document && !frames.isEmpty() ? document->file(frames.first(), false) : nullptr;
    if (!first)
        return;
    if (!first->picturePending()) {
        // Does nothing if the picture was there from the start and no connection was made.
        disconnect(arrivals);
        ui.initialImageLabel->setPixmap(first->pixmap());
        return;
    }
    // Never waited for: its judged shape, no larger than a preview needs.
    const QSize judged = first->size();
    // Shrinks but never enlarges: 1024x512 scales to 256x128 and is shown so, while 100x50 also
    // scales to 256x128 but is bounded back to 100x50.
    const QSize shape = judged.isEmpty() ? QSize() : judged.boundedTo(judged.scaled(256, 256, Qt::KeepAspectRatio));
    // An unknown shape becomes a single pixel, since a pixmap of no size could not be filled.
    QPixmap standIn(shape.expandedTo(QSize(1, 1)));
    standIn.fill(QColor(128, 128, 128, 64));
    ui.initialImageLabel->setPixmap(standIn);
}

ImportFramesDialog::~ImportFramesDialog()
{
    KelvaneSettings::showTimelineRange = false;
}

// Compares the animation found at the stored address with the one on the canvas. On a mismatch the
// dialog is hidden and the range switched off at once, because deleteLater() takes effect later;
// closing makes this happen a single time.
Animation* ImportFramesDialog::liveAnimation()
{
    Animation* shown = animation.isValid() ? animation.animation() : nullptr;
    EntityInstance* instance = EditorContext::mainInstance();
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
        // A new range may change the value and emit valueChanged, which would run
        // updateSpinBoxes() with one limit still old. Both boxes are silenced and the result is
        // published once, below.
        const QSignalBlocker blocker(ui.endTimeSpinBox);
        // Frames one time unit apart from 0 put the last at n - 1, so five frames cannot end
        // before 4.
        ui.endTimeSpinBox->setRange(n - 1, length);
    }
    {
        const QSignalBlocker blocker(ui.startTimeSpinBox);
        ui.startTimeSpinBox->setRange(0, length - n - 1);
    }
    // A typed number counts when it is finished: entering 250 does not send the current time
    // through 2 and 25.
    ui.startTimeSpinBox->setKeyboardTracking(false);
    ui.endTimeSpinBox->setKeyboardTracking(false);
    const QColor text = ui.unitCombo->palette().color(QPalette::WindowText);
    for (int i = 0; i < ui.unitCombo->count(); ++i) {
        for (QComboBox* box : {ui.unitCombo, ui.unitCombo2, ui.objectTypeCombo}) {
            // The boxes may hold fewer entries than unitCombo, whose count drives the loop.
            if (i >= box->count())
                continue;
            const bool current = i == box->currentIndex();
            box->setItemData(i, current ? QColor(Qt::black) : text, Qt::ForegroundRole);
            box->setItemData(i, current ? QColor(241, 151, 44) : QColor(255, 255, 255, 0), Qt::BackgroundRole);
        }
    }
    // Null means that neither box was edited: nothing is pushed along, the values are just
    // published.
    updateSpinBoxes(nullptr);
    // This method runs again on every refreshAll, so the connection is made unique to keep copies
    // from piling up.
    if (KelvaneCanvasScene* scene = EditorContext::mainScene)
        connect(scene, &KelvaneCanvasScene::newObjectDropped, this, &QObject::deleteLater, Qt::UniqueConnection);
}

void ImportFramesDialog::startChanged()
{
    updateSpinBoxes(ui.startTimeSpinBox);
}

void ImportFramesDialog::endChanged()
{
    updateSpinBoxes(ui.endTimeSpinBox);
}

// The box that was changed wins and pushes the other, silenced so that it does not call back in.
// With five frames, a start of 20 moves an end of 22 to 24, and an end of 10 moves a start of 8 to
// 6.
void ImportFramesDialog::updateSpinBoxes(QWidget* changed)
{
    const int n = frames.size();
    if (changed == ui.startTimeSpinBox) {
        const QSignalBlocker blocker(ui.endTimeSpinBox);
        ui.endTimeSpinBox->setValue(qMax(ui.endTimeSpinBox->value(), ui.startTimeSpinBox->value() + n - 1));
    } else if (changed == ui.endTimeSpinBox) {
        const QSignalBlocker blocker(ui.startTimeSpinBox);
        ui.startTimeSpinBox->setValue(qMin(ui.startTimeSpinBox->value(), ui.endTimeSpinBox->value() - n + 1));
    }
    const int start = ui.startTimeSpinBox->value();
    const int end = ui.endTimeSpinBox->value();
    // The distance between the two times, not the number of frames: 20 to 24 reads 4.
    ui.durationLabel->setText(QString::number(end - start));
    KelvaneSettings::timelineRangeStart = start;
    KelvaneSettings::timelineRangeEnd = end;
    if (!closing)
        KelvaneSettings::setCurrentTime(start, true);
}

void ImportFramesDialog::startImageDrag()
{
    if (frames.isEmpty() || !liveAnimation())
        return;
    // Taking the focus from a spin box makes it commit typed text, so the span read below is the
    // one the user sees.
    ui.initialImageLabel->setFocus();
    auto* drag = new QDrag(ui.initialImageLabel);
    auto* data = new QMimeData;
    drag->setPixmap(QPixmap());
    KelxData* document = KelvaneSettings::mainKelx();
    if (File* file = document ? document->file(frames.first(), true) : nullptr) {
        const QPixmap picture =
            file->picturePending() ? ui.initialImageLabel->pixmap(Qt::ReturnByValue) : file->pixmap();
        drag->setPixmap(picture);
        // The hot spot is the pivot measured on the picture in the label: 200x100 with a pivot of
        // 0.5 and 1.0 gives the point 100, 100.
        const QPixmap shown = ui.initialImageLabel->pixmap(Qt::ReturnByValue);
        const QSize size = shown.isNull() ? picture.size() : shown.size();
        drag->setHotSpot(QPoint(int(size.width() * file->defaultPivotX()), int(size.height() * file->defaultPivotY())));
    }
    data->setData(CanvasDropPayload::imageFileNameListFormat,
                  CanvasDropPayload::imageFileNameList(ui.startTimeSpinBox->value(), ui.endTimeSpinBox->value(), frames));
    // The drag takes ownership of the data, and Qt deletes the drag itself once it is over.
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

void ImportFramesDialog::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // The dialog is opened without anyone keeping it, so closing has to free it as well.
    deleteLater();
}
