/*
 * Edits an animation's name, length and looping, and on a new length can scale the mainline key
 * times along with it. The constructor fills the fields from the animation; accepting the dialog
 * compares them with the current values and pushes commands for those that differ, under one undo
 * macro. The checks that can refuse the change run before anything is pushed. Stretching is
 * guarded by canStretch(), which tries out the same rounding that the commands later use.
 */
#include "timeline/animationpropertiesdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QUndoStack>

#include "document/commands/animation/changeanimationproperycommand.h"
#include "document/commands/keys/setmainlinekeytimecommand.h"
#include "document/commands/keys/sortkeyscommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "document/prompts.h"
#include "document/sharedfunctions.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"

AnimationPropertiesDialog::AnimationPropertiesDialog(QWidget* parent, Animation* target) : QDialog(parent)
{
    setupUi(this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &AnimationPropertiesDialog::on_buttonBox_accepted);

    // Without an animation the dialog schedules its own deletion and leaves its fields unfilled.
    if (!target) {
        deleteLater();
        return;
    }
    // The address is kept rather than the pointer and resolved again on each use, so the methods
    // below have to cope with a null animation.
    animation = target->address();
    nameLineEdit->setText(target->name());
    lengthSpinBox->setValue(target->length());
    loopingCheckBox->setChecked(target->loopingType() == 1);
    // Connected after the fields are filled, so setting the initial length does not trigger it.
    connect(lengthSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &AnimationPropertiesDialog::refreshStretchCheckBox);
}

Animation* AnimationPropertiesDialog::editedAnimation() const
{
    return animation.isEmpty() ? nullptr : animation->animation();
}

// Stretching makes sense only when the length differs from the animation's own. Disabling the box
// does not clear its tick, so the accept handler tests for a changed length as well.
void AnimationPropertiesDialog::refreshStretchCheckBox(int value)
{
    Animation* target = editedAnimation();
    stretchInvervalsCheckBox->setEnabled(target && value != target->length());
}

// Scales in floating point and cuts off the fraction: 333 in a length of 1000 becomes 166 in a
// length of 500. An old length of 0 or less has no ratio and gives -1.
int AnimationPropertiesDialog::stretchedTime(int time, int oldLength, int newLength)
{
    if (oldLength <= 0)
        return -1;
    const double ratio = double(newLength) / double(oldLength);
    return int(time * ratio);
}

// True when no two mainline keys land on the same time after rounding. From 1000 to 500, keys at 0
// and 1 both become 0, so the answer is false.
bool AnimationPropertiesDialog::canStretch(Animation* target, int newLength)
{
    if (!target || target->length() <= 0)
        return false;
    QSet<int> times;
    for (int i = 0; i < target->mainlineKeyCount(); ++i) {
        MainlineKey* key = target->mainlineKey(i);
        if (!key)
            continue;
        const int time = stretchedTime(key->currentTime(), target->length(), newLength);
        if (times.contains(time))
            return false;
        times.insert(time);
    }
    return true;
}

// Returns true only after warning the user. A missing animation or a length of 0 is not refused,
// because there is nothing to scale and the length alone can change.
bool AnimationPropertiesDialog::refuseStretch(Animation* target, int newLength)
{
    if (!target || target->length() <= 0 || canStretch(target, newLength))
        return false;
    Prompts::instance()->warning(
        QStringLiteral("Stretch keys"),
        QStringLiteral("The keys can't be stretched to a length of %1 ms: two keys would fall on the same time. "
                       "Nothing was changed.")
            .arg(newLength));
    return true;
}

void AnimationPropertiesDialog::on_buttonBox_accepted()
{
    Animation* target = editedAnimation();
    KelxData* document = target ? target->model() : nullptr;
    if (!document || !document->undoStack())
        return;
    const QString oldName = target->name();
    // Kept because the length command runs as soon as it is pushed, while the key times still have
    // to be scaled from the old length.
    const int oldLength = target->length();
    const bool nameChanged = nameLineEdit->text() != oldName;
    const bool lengthChanged = lengthSpinBox->value() != oldLength;
    // Any looping type other than 1 shows as not looping, and stays as it is unless the user ticks
    // the box.
    const bool loopChanged = loopingCheckBox->isChecked() != (target->loopingType() == 1);
    if (!nameChanged && !lengthChanged && !loopChanged)
        return;
    if (lengthChanged && stretchInvervalsCheckBox->isChecked() && refuseStretch(target, lengthSpinBox->value()))
        return;
    QUndoStack* stack = document->undoStack();
    UndoMacroGuard guard(stack, QStringLiteral("Animation '") + oldName + QStringLiteral("' properties changed."));
    if (nameChanged) {
        Entity* entity = target->parentEntity();
        const QString name = entity ? uniqueName(nameLineEdit->text(), entity->animationNames(-1))
                                    : nameLineEdit->text();
        // The second argument selects the property: 0 for the name, 1 for the length, 2 for
        // looping.
        stack->push(new ChangeAnimationProperyCommand(target, 0, name));
    }
    if (lengthChanged) {
        // From a length of 0 there is nothing to scale: only the length changes.
        const bool stretch = stretchInvervalsCheckBox->isChecked() && canStretch(target, lengthSpinBox->value());
        // canStretch() takes the animation's current length as the old one, so it has to be asked
        // before this push.
        stack->push(new ChangeAnimationProperyCommand(target, 1, lengthSpinBox->value()));
        if (stretch) {
            const int newLength = target->length();
            // Undo runs the commands of a macro backwards, so the refresh and sort commands are
            // placed in mirrored pairs around the key changes.
            stack->push(new RefreshTimelineCommand(document, false));
            stack->push(new SortKeysCommand(target, false));
            for (int i = 0; i < target->mainlineKeyCount(); ++i) {
                MainlineKey* key = target->mainlineKey(i);
                if (!key)
                    continue;
                const int t = key->currentTime();
                // Times may coincide while the loop runs: from 1000 to 2000, a key at 100 moves to
                // 200 while the next key is still there, until that one moves to 400. Only the
                // final times were checked for clashes, so sorting belongs after the loop.
                stack->push(new SetMainlineKeyTimeCommand(*key, t, stretchedTime(t, oldLength, newLength), true, true));
            }
            stack->push(new SortKeysCommand(target, true));
            stack->push(new RefreshTimelineCommand(document, true));
        }
    }
    if (loopChanged)
        stack->push(new ChangeAnimationProperyCommand(target, 2, loopingCheckBox->isChecked() ? 1 : 0));
}
