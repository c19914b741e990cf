/*
 * Lets the user try out snapping settings live and either keep them or take them back. The
 * constructor loads the controls and remembers the starting values; the ms and fps boxes then
 * write each change straight to the animation while keeping each other in step. on_accepted()
 * turns the preview into an undoable change and sets `accepted`, which the destructor reads to
 * decide whether to restore the remembered values.
 */
#include "timeline/snappingoptionsdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

#include "document/commands/undomacroguard.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

const int MAX_INTERVAL = 999999999;

}

SnappingOptionsDialog::SnappingOptionsDialog(QWidget* parent, Animation* animation)
    : QDialog(parent), animation(animation)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    // This runs before on_accepted(), which is connected further down. Closing only schedules the
    // deletion, so `accepted` is still set before the destructor reads it.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(msSnappingSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SnappingOptionsDialog::on_msSnappingSpinBox_valueChanged);
    connect(fpsSnappingDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &SnappingOptionsDialog::on_fpsSnappingDoubleSpinBox_valueChanged);
    connect(enableSnappingCheckBox, &QCheckBox::clicked, this, &SnappingOptionsDialog::on_enableSnappingCheckBox_clicked);
    connect(lockPlaybackToSnappingCheckBox, &QCheckBox::clicked, this,
            &SnappingOptionsDialog::on_lockPlaybackToSnappingCheckBox_clicked);
    connect(snapAllPushButton, &QPushButton::pressed, this, &SnappingOptionsDialog::on_snapAllPushButton_pressed);
    // Returns before any value is remembered; the destructor's own check on `animation` keeps
    // those defaults from being written back.
    if (!animation) {
        deleteLater();
        return;
    }
    enableSnappingCheckBox->setChecked(KelvaneSettings::snappingEnabled);
    const int interval = animation->snappingInterval();
    // setValue() emits nothing when the value does not change, so in that case the slot is called
    // directly to fill in the fps box.
    if (msSnappingSpinBox->value() == interval)
        on_msSnappingSpinBox_valueChanged(interval);
    else
        msSnappingSpinBox->setValue(interval);
    lockPlaybackToSnappingCheckBox->setChecked(KelvaneSettings::lockPlaybackToSnapping);
    savedSnappingEnabled = KelvaneSettings::snappingEnabled;
    // Taken from the value read before the spin box was set, because the box's slot already writes
    // to the animation and the box may have clamped the value.
    savedInterval = interval;
    savedLockPlayback = KelvaneSettings::lockPlaybackToSnapping;
    if (KelvaneSettings::useSnappingFramesAsUnits)
        unitSnappingFrameUnit->setChecked(true);
    else
        unitMillisecondRadio->setChecked(true);
    connect(unitMillisecondRadio, &QRadioButton::clicked, this, &SnappingOptionsDialog::on_unitsRadioChanged);
    connect(unitSnappingFrameUnit, &QRadioButton::clicked, this, &SnappingOptionsDialog::on_unitsRadioChanged);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SnappingOptionsDialog::on_accepted);
}

SnappingOptionsDialog::~SnappingOptionsDialog()
{
    // Undoes the live preview directly, without a command, as the preview never reached the undo
    // stack. The unit choice is not among the restored values.
    if (!accepted && animation) {
        animation->setSnappingInterval(int(savedInterval));
        KelvaneSettings::snappingEnabled = savedSnappingEnabled;
        KelvaneSettings::lockPlaybackToSnapping = savedLockPlayback;
    }
    KelvaneSettings::emitRefreshVariables();
}

bool SnappingOptionsDialog::intervalFromFps(double fps, int* interval)
{
    // Written as a negated comparison so that NaN is refused too. On refusal *interval is left
    // untouched.
    if (!(fps > 0.0) || !std::isfinite(fps))
        return false;
    // 24 fps gives 41.67 and so 41 ms; 2000 fps gives 0.5, which truncates to 0 and is raised to
    // 1. Very small rates are held at MAX_INTERVAL, which also keeps the conversion to int in
    // range.
    const double ms = std::trunc(1000.0 / fps);
    *interval = int(qBound(1.0, ms, double(MAX_INTERVAL)));
    return true;
}

void SnappingOptionsDialog::on_msSnappingSpinBox_valueChanged(int newVal)
{
    {
        // Without the blocker the two boxes would answer each other: typing 24 fps sets 41 ms,
        // which would come back as 24.39 fps and overwrite what was typed. qMax() keeps a 0 from
        // being a divisor.
        const QSignalBlocker blocker(fpsSnappingDoubleSpinBox);
        fpsSnappingDoubleSpinBox->setValue(1000.0 / qMax(1, newVal));
    }
    if (animation)
        animation->setSnappingInterval(msSnappingSpinBox->value());
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_fpsSnappingDoubleSpinBox_valueChanged(double newVal)
{
    int interval = 0;
    if (!intervalFromFps(newVal, &interval))
        return;
    {
        const QSignalBlocker blocker(msSnappingSpinBox);
        msSnappingSpinBox->setValue(interval);
    }
    // Read back from the box rather than from `interval`, so the animation gets the value the box
    // shows after applying its own range.
    if (animation)
        animation->setSnappingInterval(msSnappingSpinBox->value());
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_enableSnappingCheckBox_clicked(bool enable)
{
    KelvaneSettings::snappingEnabled = enable;
    // Lets the opener bring its own snapping button in line with the check box.
    emit snappingSettingChanged();
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_lockPlaybackToSnappingCheckBox_clicked(bool lock)
{
    KelvaneSettings::lockPlaybackToSnapping = lock;
}

void SnappingOptionsDialog::on_snapAllPushButton_pressed()
{
    Entity* entity = animation ? animation->parentEntity() : nullptr;
    if (!entity)
        return;
    const int interval = msSnappingSpinBox->value();
    // Groups the change of every animation in the entity into one undo step, named after the
    // entity and the interval.
    UndoMacroGuard macro(KelvaneSettings::undoStack(), QStringLiteral("Changed all intervals for animations in ")
                                                           + entity->name() + QStringLiteral(" to ")
                                                           + QString::number(interval));
    for (int i = 0; i < entity->animationCount(); ++i) {
        Animation* each = entity->animation(i);
        if (!each)
            continue;
        // The own animation shows the preview; its command starts from the saved interval.
        if (each == animation)
            each->setSnappingInterval(int(savedInterval));
        each->setSnappingIntervalCommand(each->snappingInterval(), interval);
    }
    macro.close();
    KelvaneSettings::lastSnappingInterval = interval;
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_unitsRadioChanged()
{
    // Both radio buttons lead here, and the state of this one alone decides the unit.
    KelvaneSettings::useSnappingFramesAsUnits = unitSnappingFrameUnit->isChecked();
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_accepted()
{
    accepted = true;
    const int interval = msSnappingSpinBox->value();
    KelvaneSettings::lastSnappingInterval = interval;
    // The animation already holds the previewed interval, so the remembered one is passed as the
    // old value; otherwise undo would have nothing to go back to.
    if (animation)
        animation->setSnappingIntervalCommand(int(savedInterval), interval);
    deleteLater();
}
