/*
 * Drives the sound key dialog through its widgets and checks what reaches the key and the undo
 * stack. The dialog loads its widgets from the key when constructed, and the edits stay in the
 * widgets until OK pushes one command. The fixture is given the test's stack, which is how a
 * pushed command can be counted, undone and redone. Keys outside a document and keys removed after
 * the push cover the cases where there is nothing to change.
 */
#include <QtTest>
#include <QPushButton>
#include <QUndoStack>

#include "model/object.h"
#include "model/ui/soundchangedialog.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "document/commands/payloads/timelinekeysoundinfochangecommand.h"
#include "support/modelfixture.h"

// Lets SoundInfo travel through the QVariant based test table. The macro specialises a template,
// so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SoundInfo)

namespace {

// Clicks the real button, so the dialog's own signal connections run without exec() and its
// blocking event loop.
void pressOk(SoundChangeDialog& dialog)
{
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
}

}

class TestSoundKeys : public QObject
{
    Q_OBJECT

private slots:
    void dialogShowsTheKey_data()
    {
        QTest::addColumn<SoundInfo>("info");
        QTest::addColumn<int>("volumeSlider");
        QTest::addColumn<int>("panningSlider");
        // The sliders are integers in thousandths: volume 0.25 stands at 250 and panning -0.5 at
        // -500.
        QTest::newRow("default key") << SoundInfo() << 1000 << 0;
        QTest::newRow("quiet, left, silent") << SoundInfo(0.25, -0.5, false) << 250 << -500;
    }

    void dialogShowsTheKey()
    {
        QFETCH(SoundInfo, info);
        QFETCH(int, volumeSlider);
        QFETCH(int, panningSlider);
        TimelineKey key;
        // The key is filled first, since the dialog gets no later call that would reload its
        // widgets.
        key.soundInfo() = info;
        SoundChangeDialog dialog(nullptr, &key);
        QCOMPARE(dialog.windowTitle(), QString("Sound Key Properties"));
        QCOMPARE(dialog.triggerCheckBox->isChecked(), info.trigger);
        QCOMPARE(dialog.volumeSpinBox->value(), info.volume);
        QCOMPARE(dialog.volumeSlider->value(), volumeSlider);
        QCOMPARE(dialog.panningSpinBox->value(), info.panning);
        QCOMPARE(dialog.panningSlider->value(), panningSlider);
    }

    void slidersAndSpinBoxesMoveTogether()
    {
        TimelineKey key;
        SoundChangeDialog dialog(nullptr, &key);
        // Each direction is tried: 0.123 moves the slider to 123, and -250 on the slider gives
        // -0.25. A slider value of 7 needs three decimals in the spin box to show 0.007.
        dialog.volumeSpinBox->setValue(0.123);
        QCOMPARE(dialog.volumeSlider->value(), 123);
        dialog.panningSlider->setValue(-250);
        QCOMPARE(dialog.panningSpinBox->value(), -0.25);
        dialog.volumeSlider->setValue(7);
        QCOMPARE(dialog.volumeSpinBox->value(), 0.007);

        // Out of range input is clamped to 0..1 for volume and -1..1 for panning, and the slider
        // follows the clamped value: -3.0 ends at -1000.
        dialog.volumeSpinBox->setValue(1.5);
        QCOMPARE(dialog.volumeSpinBox->value(), 1.0);
        dialog.volumeSpinBox->setValue(-0.5);
        QCOMPARE(dialog.volumeSpinBox->value(), 0.0);
        QCOMPARE(dialog.volumeSlider->value(), 0);
        dialog.panningSpinBox->setValue(-3.0);
        QCOMPARE(dialog.panningSpinBox->value(), -1.0);
        QCOMPARE(dialog.panningSlider->value(), -1000);
        dialog.panningSpinBox->setValue(3.0);
        QCOMPARE(dialog.panningSlider->value(), 1000);
    }

    void okPushesOneUndoableChange()
    {
        // Declared before the fixture, which holds a pointer to it, so the stack is destroyed
        // last.
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sound = fixture.addObject("beep", SoundObjectType);
        TimelineKey* key = fixture.addKey(sound, 200);

        SoundChangeDialog dialog(nullptr, key);
        dialog.volumeSpinBox->setValue(0.4);
        dialog.panningSlider->setValue(600);
        dialog.triggerCheckBox->setChecked(false);
        pressOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Three edited fields make one entry, so a single undo restores them together.
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), QString("sound properties changed"));
        QCOMPARE(key->soundInfo().volume, 0.4);
        QCOMPARE(key->soundInfo().panning, 0.6);
        QCOMPARE(key->soundInfo().trigger, false);

        stack.undo();
        QCOMPARE(key->soundInfo().volume, 1.0);
        QCOMPARE(key->soundInfo().panning, 0.0);
        QCOMPARE(key->soundInfo().trigger, true);
        stack.redo();
        QCOMPARE(key->soundInfo().volume, 0.4);
        QCOMPARE(key->soundInfo().trigger, false);
    }

    void okWithoutChangesStillAddsAnEntry()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sound = fixture.addObject("beep", SoundObjectType);
        TimelineKey* key = fixture.addKey(sound, 0);
        // Written straight to the key, so the stack is still empty when OK is pressed.
        key->soundInfo() = SoundInfo(0.3, 0.2, false);

        SoundChangeDialog dialog(nullptr, key);
        pressOk(dialog);
        QCOMPARE(stack.count(), 1);
        // Old and new values are equal here; going back and forth must not lose them to defaults.
        stack.undo();
        stack.redo();
        QCOMPARE(key->soundInfo().volume, 0.3);
        QCOMPARE(key->soundInfo().panning, 0.2);
        QCOMPARE(key->soundInfo().trigger, false);
    }

    void cancelLeavesTheKeyAlone()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        TimelineKey* key = fixture.addKey(fixture.addObject("beep", SoundObjectType), 0);
        SoundChangeDialog dialog(nullptr, key);
        dialog.volumeSpinBox->setValue(0.1);
        dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(stack.count(), 0);
        QCOMPARE(key->soundInfo().volume, 1.0);
    }

    void keyOutsideADocumentIsLeftAlone()
    {
        TimelineKey key;
        SoundChangeDialog dialog(nullptr, &key);
        dialog.volumeSpinBox->setValue(0.1);
        pressOk(dialog);
        // The key belongs to no timeline, so OK leaves even the edited volume at its default of
        // 1.0.
        QCOMPARE(key.soundInfo().volume, 1.0);
    }

    void commandOnADeletedKeyDoesNothing()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sound = fixture.addObject("beep", SoundObjectType);
        TimelineKey* key = fixture.addKey(sound, 0);
        stack.push(new TimelineKeySoundInfoChangeCommand(*key, SoundInfo(0.5, 0.0, true), "change"));
        // The command was made from a reference to this key. Undo and redo must cope with its
        // absence and must not bring a key back.
        fixture.timelineOf(sound)->removeKey(key, true);
        stack.undo();
        stack.redo();
        QCOMPARE(fixture.timelineOf(sound)->keyCount(), 0);
    }
};

// Creates the application object, which has to exist before a widget is constructed.
QTEST_MAIN(TestSoundKeys)
#include "tst_soundkeys.moc"
