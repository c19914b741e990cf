/*
 * Drives the dock's controls with simulated clicks and keys, then checks the model, the widgets
 * and the undo stack together. Each test builds its own TimelineEditor, adds objects and keys
 * through the fixture, and calls show(0) before touching the dock, so the rows and buttons reflect
 * the finished model. The stack count is the main measure: a real edit must be exactly one step,
 * and an edit that changes nothing must leave no step. Snapping and paste options live in
 * KelvaneSettings, outside the editor, so they are the state that tests share.
 */
#include <QtTest>
#include <QtWidgets>

#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/animmainlinegraphicsproxy.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "support/scriptedprompts.h"
#include "timelineeditor.h"

#include <algorithm>
#include <iterator>

// The dock's edits of the shown animation: name, length, looping.
class TestTimelineDockEdits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a snapping or
    // paste option changed by one test does not reach the next.
    void init() { resetTimelineSettings(); }

    void refreshShowsTheAnimation()
    {
        // Length and looping flag differ from the 1000 that the default editor has, so the button
        // text must come from the animation shown. Showing an animation must not push an undo
        // step.
        TimelineEditor editor(1234, true);
        editor.show(0);
        QCOMPARE(editor.dock->animationNameButton->text(), QStringLiteral("anim"));
        QCOMPARE(editor.dock->animLengthButton->text(), QStringLiteral("1234"));
        QVERIFY(editor.dock->loopButton->isChecked());
        QCOMPARE(editor.stack.count(), 0);
    }

    // "steps" is the number of undo steps expected. A taken name without a number gets one
    // appended, "walk" to "walk_000", while a taken numbered name counts on, "walk_007" to
    // "walk_008". An empty name is accepted as it is.
    void renaming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("steps");
        QTest::newRow("unchanged") << "anim" << "anim" << 0;
        QTest::newRow("free name") << "run" << "run" << 1;
        QTest::newRow("a sibling's name") << "walk" << "walk_000" << 1;
        QTest::newRow("a numbered sibling's name") << "walk_007" << "walk_008" << 1;
        QTest::newRow("empty") << "" << "" << 1;
    }
    void renaming()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(int, steps);
        TimelineEditor editor;
        // The siblings must exist before the rename, since the clash with their names is what
        // changes "walk" and "walk_007".
        editor.fixture.entity->appendAnimation(new Animation("walk", false));
        editor.fixture.entity->appendAnimation(new Animation("walk_007", false));
        editor.show(0);
        QTest::mouseClick(editor.dock->animationNameButton, Qt::LeftButton);
        QVERIFY(editor.dock->animationNameLineEdit->isVisible());
        QCOMPARE(editor.dock->animationNameLineEdit->text(), QStringLiteral("anim"));
        editor.dock->animationNameLineEdit->setText(text);
        QTest::keyClick(editor.dock->animationNameLineEdit, Qt::Key_Return);
        QCOMPARE(editor.fixture.animation->name(), expected);
        QCOMPARE(editor.stack.count(), steps);
        // The unchanged row leaves the stack empty, so there is no step text to compare.
        if (steps)
            QCOMPARE(editor.stack.text(0), "Animation 'anim' name changed to " + expected + ".");
        QVERIFY(editor.dock->animationNameButton->isVisible());
        QVERIFY(!editor.dock->animationNameLineEdit->isVisible());
        QCOMPARE(editor.dock->animationNameButton->text(), expected);
    }

    // Cutting 1000 to 400 drops the key at 800 but keeps the one exactly on the new end. The
    // length and the lost key belong to a single step, so one undo must bring back both.
    void shorteningWithoutStretching()
    {
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", {0, 400, 800});
        editor.show(0);
        QTest::mouseClick(editor.dock->animLengthButton, Qt::LeftButton);
        QVERIFY(editor.dock->applyLengthButton->isVisible());
        editor.dock->animLengthSpinBox->setValue(400);
        QTest::mouseClick(editor.dock->applyLengthButton, Qt::LeftButton);
        QCOMPARE(editor.fixture.animation->length(), 400);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0, 400}));
        QCOMPARE(editor.undoTexts(), QStringList({"Animation 'anim' length changed."}));
        QVERIFY(!editor.dock->applyLengthButton->isVisible());
        QCOMPARE(editor.dock->animLengthButton->text(), QStringLiteral("400"));
        editor.stack.undo();
        QCOMPARE(editor.fixture.animation->length(), 1000);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0, 400, 800}));
    }

    void stretchingTheLength_data()
    {
        QTest::addColumn<int>("newLength");
        QTest::addColumn<QVector<int> >("times");
        QTest::addColumn<QVector<int> >("expected");
        QTest::addColumn<bool>("refused");
        // The factor is 500 / 1000 = 0.5: 333 becomes 166.5 and lands on 166, the fraction being
        // dropped, and the key on the old end, 1000, lands on the new end.
        QTest::newRow("1000 to 500") << 500 << QVector<int>({0, 333, 1000}) << QVector<int>({0, 166, 500}) << false;
        // 0 and 1 would both land on 0: nothing changes, and the user is told why.
        QTest::newRow("refused") << 1 << QVector<int>({0, 1}) << QVector<int>({0, 1}) << true;
    }
    void stretchingTheLength()
    {
        QFETCH(int, newLength);
        QFETCH(QVector<int>, times);
        QFETCH(QVector<int>, expected);
        QFETCH(bool, refused);
        ScriptedPrompts prompts;
        TimelineEditor editor;
        Object* sprite = editor.addKeyedObject("s", times);
        editor.show(0);
        QTest::mouseClick(editor.dock->animLengthButton, Qt::LeftButton);
        editor.dock->animLengthSpinBox->setValue(newLength);
        editor.dock->stretchKeysCheckBox->setChecked(true);
        QTest::mouseClick(editor.dock->applyLengthButton, Qt::LeftButton);
        QCOMPARE(prompts.warnings.size(), refused ? 1 : 0);
        QCOMPARE(editor.fixture.animation->length(), refused ? 1000 : newLength);
        // Mainline and timeline keys are compared with the same list, because a stretch has to
        // move both alike, and a refusal has to leave both where they were.
        QCOMPARE(mainlineTimes(editor.fixture.animation), expected);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), expected);
        QCOMPARE(editor.stack.count(), refused ? 0 : 1);
    }

    // The spin box is left as it opened, so apply gets the current length. The length editor must
    // still close, even though nothing is pushed.
    void applyingTheSameLengthPushesNothing()
    {
        TimelineEditor editor;
        editor.show(0);
        QTest::mouseClick(editor.dock->animLengthButton, Qt::LeftButton);
        QTest::mouseClick(editor.dock->applyLengthButton, Qt::LeftButton);
        QCOMPARE(editor.stack.count(), 0);
        QVERIFY(editor.dock->animLengthButton->isVisible());
    }

    void loopingOffKeysTheFirstFrameUndoably()
    {
        TimelineEditor editor(1000, true);
        Object* sprite = editor.fixture.addObject("s", SpriteObjectType);
        // This mainline key refers to the sprite, but the sprite gets no timeline key at 0; the
        // two later times get both. That gap is what switching looping off has to fill.
        MainlineKey* first = editor.fixture.addMainlineKey(0);
        editor.fixture.addRef(first, sprite);
        for (int time : {500, 800}) {
            editor.fixture.addRef(editor.fixture.addMainlineKey(time), sprite);
            editor.fixture.addKey(sprite, time, transform(time, 0));
        }
        editor.show(0);
        QVERIFY(editor.dock->loopButton->isChecked());
        QTest::mouseClick(editor.dock->loopButton, Qt::LeftButton);
        QCOMPARE(editor.fixture.animation->loopingType(), 0);
        QCOMPARE(editor.undoTexts(), QStringList({"animation \"anim\" changed to nonlooping"}));
        Timeline* timeline = editor.fixture.timelineOf(sprite);
        QCOMPARE(keyTimes(timeline), QVector<int>({0, 500, 800}));
        // Each key's x equals its time, so 800 shows that the new key took the pose of the last
        // key, which the loop carried round to the start, and not that of the next key at 500.
        QCOMPARE(timeline->key(0)->displayInfo().x(), 800.0);
        // Undo takes the added key away with the flag.
        editor.stack.undo();
        QCOMPARE(editor.fixture.animation->loopingType(), 1);
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({500, 800}));
        editor.stack.redo();
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0, 500, 800}));
    }

    // The sprite already has a key at 0, and switching looping on must neither add nor remove any.
    void loopingOnChangesOnlyTheFlag()
    {
        TimelineEditor editor(1000, false);
        Object* sprite = editor.addKeyedObject("s", {0});
        editor.show(0);
        QTest::mouseClick(editor.dock->loopButton, Qt::LeftButton);
        QCOMPARE(editor.fixture.animation->loopingType(), 1);
        QCOMPARE(editor.undoTexts(), QStringList({"animation \"anim\" changed to looping"}));
        QCOMPARE(keyTimes(editor.fixture.timelineOf(sprite)), QVector<int>({0}));
    }

    // Snapping is an editor setting and not part of the animation, so it must not become undoable.
    // The first check relies on init() having switched it off.
    void magnetSwitchesSnappingWithoutAStep()
    {
        TimelineEditor editor;
        editor.show(0);
        QVERIFY(!editor.dock->magnetButton->isChecked());
        QTest::mouseClick(editor.dock->magnetButton, Qt::LeftButton);
        QVERIFY(KelvaneSettings::snappingEnabled);
        QCOMPARE(editor.stack.count(), 0);
    }

    // Ctrl+V in the timeline pastes the copied keys at the time cursor as one
    // step, with mainline keys of their own, under the normal paste options
    // whatever was left armed: a second paste at the same place overwrites its
    // keys instead of doubling them; undo takes each paste back whole.
    void ctrlVPastesKeysAtTheCursor()
    {
        // A length of 2000 leaves room for the last pasted key: 1000 + 250 = 1250.
        TimelineEditor editor(2000);
        ModelFixture& fixture = editor.fixture;
        Object* a = fixture.addObject(QStringLiteral("a"), SpriteObjectType);
        for (int time : {0, 100, 250}) {
            fixture.addRef(fixture.addMainlineKey(time), a);
            fixture.addKey(a, time, transform(time, 0));
        }
        editor.show(0);
        AnimTimelineGraphicsProxy* row = editor.view()->rootRow.timelineRow(0);
        for (int i = 0; i < row->keyCount(); ++i)
            row->key(i)->setSelected(true);
        editor.view()->copyKeys(false);
        QCOMPARE(editor.stack.count(), 0);
        editor.instance->setCurrentTime(1000, false, false, false, false, KelvaneSettings::updateStamp());

        editor.dock->activateWindow();
        QTest::keyClick(editor.dock, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.undoTexts(), QStringList({QStringLiteral("keys pasted")}));
        Animation* animation = fixture.animation;
        // An undoable change rebuilds the animation's timelines: look the timeline up each time.
        const auto line = [&] { return animation->timelineFromObjectId(a->id()); };
        QCOMPARE(keyTimes(line()), QVector<int>({0, 100, 250, 1000, 1100, 1250}));
        QCOMPARE(mainlineTimes(animation), QVector<int>({0, 100, 250, 1000, 1100, 1250}));
        for (int time : {1000, 1100, 1250}) {
            QVERIFY(animation->mainlineKeyFromTime(time, true));
            TimelineKey* key = line()->actualKeyFromTime(time, true, true);
            QVERIFY(key);
            // A pasted key keeps the pose of its source: the one at 1100 comes from the key at 100
            // and has x = 100.
            QCOMPARE(key->displayInfo().x(), double(time - 1000));
            // The pasted key must be tied to the mainline key at its own time, not to the one its
            // source belongs to.
            QCOMPARE(key->mainKey(), animation->mainlineKeyFromTime(time, true));
        }

        // Alters an armed option between the pastes; the comparison after the second paste
        // requires the whole armed set to equal the normal one again.
        KelvaneSettings::armedSettings[2] = 0;
        QTest::keyClick(editor.dock, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor.stack.count(), 2);
        QCOMPARE(keyTimes(line()), QVector<int>({0, 100, 250, 1000, 1100, 1250}));
        QCOMPARE(mainlineTimes(animation), QVector<int>({0, 100, 250, 1000, 1100, 1250}));
        QVERIFY(std::equal(std::begin(KelvaneSettings::armedSettings), std::end(KelvaneSettings::armedSettings),
                           std::begin(KelvaneSettings::noModSettings)));

        // The first undo takes back only the overwriting paste, the second the keys that the first
        // paste added.
        editor.stack.undo();
        editor.stack.undo();
        QCOMPARE(keyTimes(line()), QVector<int>({0, 100, 250}));
        QCOMPARE(mainlineTimes(animation), QVector<int>({0, 100, 250}));
        QVERIFY(!animation->mainlineKeyFromTime(1000, true));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTimelineDockEdits)
#include "tst_timelinedockedits.moc"
