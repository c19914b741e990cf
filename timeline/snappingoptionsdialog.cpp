#include "timeline/snappingoptionsdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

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
    setupUi();
    if (!animation) {
        deleteLater();
        return;
    }
    enableSnappingCheckBox->setChecked(KelvaneSettings::snappingEnabled);
    const int interval = animation->snappingInterval();
    if (msSnappingSpinBox->value() == interval)
        on_msSnappingSpinBox_valueChanged(interval);
    else
        msSnappingSpinBox->setValue(interval);
    lockPlaybackToSnappingCheckBox->setChecked(KelvaneSettings::lockPlaybackToSnapping);
    savedSnappingEnabled = KelvaneSettings::snappingEnabled;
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
    if (!accepted && animation) {
        animation->setSnappingInterval(int(savedInterval));
        KelvaneSettings::snappingEnabled = savedSnappingEnabled;
        KelvaneSettings::lockPlaybackToSnapping = savedLockPlayback;
    }
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::setupUi()
{
    setObjectName(QStringLiteral("SnappingOptionsDialog"));
    setWindowTitle(tr("Timeline Snapping Options"));
    resize(277, 315);
    auto* layout = new QVBoxLayout(this);

    groupBox = new QGroupBox(tr("Snapping Interval"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* intervalLayout = new QVBoxLayout(groupBox);
    msSnappingSpinBox = new QSpinBox(groupBox);
    msSnappingSpinBox->setObjectName(QStringLiteral("msSnappingSpinBox"));
    msSnappingSpinBox->setRange(1, MAX_INTERVAL);
    msSnappingSpinBox->setSuffix(tr("ms"));
    fpsSnappingDoubleSpinBox = new QDoubleSpinBox(groupBox);
    fpsSnappingDoubleSpinBox->setObjectName(QStringLiteral("fpsSnappingDoubleSpinBox"));
    fpsSnappingDoubleSpinBox->setRange(0, 1000);
    fpsSnappingDoubleSpinBox->setDecimals(2);
    fpsSnappingDoubleSpinBox->setPrefix(tr("~"));
    fpsSnappingDoubleSpinBox->setSuffix(tr("fps"));
    snapAllPushButton = new QPushButton(tr("Set All Animations to this Interval Now"), groupBox);
    snapAllPushButton->setObjectName(QStringLiteral("snapAllPushButton"));
    intervalLayout->addWidget(msSnappingSpinBox);
    intervalLayout->addWidget(fpsSnappingDoubleSpinBox);
    intervalLayout->addWidget(snapAllPushButton);
    layout->addWidget(groupBox);

    enableSnappingCheckBox = new QCheckBox(tr("Enable Snapping"), this);
    enableSnappingCheckBox->setObjectName(QStringLiteral("enableSnappingCheckBox"));
    layout->addWidget(enableSnappingCheckBox);
    lockPlaybackToSnappingCheckBox = new QCheckBox(tr("Lock Playback FrameRate to Snapping Interval"), this);
    lockPlaybackToSnappingCheckBox->setObjectName(QStringLiteral("lockPlaybackToSnappingCheckBox"));
    layout->addWidget(lockPlaybackToSnappingCheckBox);

    groupBox_2 = new QGroupBox(tr("Ruler Units"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* unitLayout = new QVBoxLayout(groupBox_2);
    unitMillisecondRadio = new QRadioButton(tr("Milliseconds"), groupBox_2);
    unitMillisecondRadio->setObjectName(QStringLiteral("unitMillisecondRadio"));
    unitSnappingFrameUnit = new QRadioButton(tr("Snapping Frames"), groupBox_2);
    unitSnappingFrameUnit->setObjectName(QStringLiteral("unitSnappingFrameUnit"));
    unitLayout->addWidget(unitMillisecondRadio);
    unitLayout->addWidget(unitSnappingFrameUnit);
    layout->addWidget(groupBox_2);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

bool SnappingOptionsDialog::intervalFromFps(double fps, int* interval)
{
    if (!(fps > 0.0) || !std::isfinite(fps))
        return false;
    const double ms = std::trunc(1000.0 / fps);
    *interval = int(qBound(1.0, ms, double(MAX_INTERVAL)));
    return true;
}

void SnappingOptionsDialog::on_msSnappingSpinBox_valueChanged(int newVal)
{
    {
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
    if (animation)
        animation->setSnappingInterval(msSnappingSpinBox->value());
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_enableSnappingCheckBox_clicked(bool enable)
{
    KelvaneSettings::snappingEnabled = enable;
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
    KelvaneSettings::beginUndoMacro(QStringLiteral("Changed all intervals for animations in ") + entity->name()
                                    + QStringLiteral(" to ") + QString::number(interval));
    for (int i = 0; i < entity->animationCount(); ++i) {
        Animation* each = entity->animation(i);
        if (!each)
            continue;
        // The own animation shows the preview; its command starts from the saved interval.
        if (each == animation)
            each->setSnappingInterval(int(savedInterval));
        each->setSnappingIntervalCommand(each->snappingInterval(), interval);
    }
    KelvaneSettings::endUndoMacro();
    KelvaneSettings::lastSnappingInterval = interval;
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_unitsRadioChanged()
{
    KelvaneSettings::useSnappingFramesAsUnits = unitSnappingFrameUnit->isChecked();
    KelvaneSettings::emitRefreshVariables();
}

void SnappingOptionsDialog::on_accepted()
{
    accepted = true;
    const int interval = msSnappingSpinBox->value();
    KelvaneSettings::lastSnappingInterval = interval;
    if (animation)
        animation->setSnappingIntervalCommand(int(savedInterval), interval);
    deleteLater();
}
