/*
 * Lets the user edit a key's volume, panning and trigger, with a slider and a spin box kept in
 * step for each of the first two. A change in either control is passed to its partner by the sync
 * helpers, in thousandths. The key is only read while the dialog is open; accepting hands the new
 * values to an undo command.
 */
#include "model/ui/soundchangedialog.h"

#include <QUndoStack>

#include "document/kelxdata.h"
#include "model/timelinekey.h"
#include "document/commands/payloads/timelinekeysoundinfochangecommand.h"

namespace {

void syncSlider(QSlider* slider, double value)
{
    const int position = int(value * 1000.0);
    // The comparison ends the echo between the two controls: 0.25 moves the slider to 250, which
    // maps back to 0.25 and changes nothing.
    if (position != slider->value())
        slider->setValue(position);
}

void syncSpinBox(QDoubleSpinBox* spinBox, int position)
{
    const double value = position / 1000.0;
    if (value != spinBox->value())
        spinBox->setValue(value);
}

}

SoundChangeDialog::SoundChangeDialog(QWidget* parent, TimelineKey* key) : QDialog(parent), key(key)
{
    setupUi(this);
    // Connected before the initial values are set below, so that those also move the sliders.
    connect(volumeSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &SoundChangeDialog::volumeSpinBoxChanged);
    connect(panningSpinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &SoundChangeDialog::panningSpinBoxChanged);
    connect(volumeSlider, &QSlider::valueChanged, this, &SoundChangeDialog::volumeSliderMoved);
    connect(panningSlider, &QSlider::valueChanged, this, &SoundChangeDialog::panningSliderMoved);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SoundChangeDialog::pushSoundInfo);
    // Without a key the controls keep their form defaults, and accepting pushes nothing.
    if (!key)
        return;
    volumeSpinBox->setValue(key->soundInfo().volume);
    panningSpinBox->setValue(key->soundInfo().panning);
    triggerCheckBox->setChecked(key->soundInfo().trigger);
}

void SoundChangeDialog::volumeSpinBoxChanged(double value)
{
    syncSlider(volumeSlider, value);
}

void SoundChangeDialog::panningSpinBoxChanged(double value)
{
    syncSlider(panningSlider, value);
}

void SoundChangeDialog::volumeSliderMoved(int value)
{
    syncSpinBox(volumeSpinBox, value);
}

void SoundChangeDialog::panningSliderMoved(int value)
{
    syncSpinBox(panningSpinBox, value);
}

void SoundChangeDialog::pushSoundInfo()
{
    KelxData* document = key ? key->model() : nullptr;
    if (!document)
        return;
    // Taken from the spin boxes, not the sliders, and pushed even when nothing was changed.
    const SoundInfo info(volumeSpinBox->value(), panningSpinBox->value(), triggerCheckBox->isChecked());
    document->pushUndo(
        new TimelineKeySoundInfoChangeCommand(*key, info, QStringLiteral("sound properties changed")));
}
