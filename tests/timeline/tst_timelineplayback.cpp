/*
 * Clicks the dock's buttons and sets its widgets as a user would, then compares the instance's
 * current time, the handle, the buttons and the drawn objects with literal values. Elapsed
 * playback time comes from the fake clock: a test shows a start time, calls play(), then tick()
 * with the milliseconds that should pass, so the results are exact. Blending is the exception, as
 * some waits let the event loop run until the dock's blend timer stops. The settings are static
 * and shared by all tests, so init() resets them before each run. The clock is declared ahead of
 * the editor and therefore outlives it.
 */
#include <QtTest>
#include <QtWidgets>

#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/soundplayer.h"
#include "support/fakeclock.h"
#include "support/fakesoundplayer.h"
#include "support/testsupport.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinehandle.h"
#include "timelineeditor.h"

// Playback and transport of the timeline dock, driven by a fake clock.
class TestTimelinePlayback : public QObject
{
    Q_OBJECT

private:
    // Starts playback with a left click on the play button and lets the clock
    // pass the hold after the first tick.
    static void play(TimelineEditor& editor, FakeClock& clock)
    {
        // A failed QVERIFY in here returns from this helper only; the calling test carries on,
        // though it is recorded as failed.
        QTest::mouseClick(editor.dock->playPauseButton, Qt::LeftButton);
        QVERIFY(editor.dock->isPlaying());
        clock.advance(0);
    }
    // The clock has to move before everyTick(), which reads the elapsed time from it; the other
    // way round the tick would not see these milliseconds.
    static void tick(TimelineEditor& editor, FakeClock& clock, int ms)
    {
        clock.advance(ms);
        editor.dock->everyTick();
    }

private slots:
    // Runs before every test and every data row. Tests write lockPlaybackToSnapping,
    // snappingEnabled and playSound without putting them back, so a row would otherwise inherit
    // the last one's settings.
    void init() { resetTimelineSettings(); }

    // Playback keeps the length as a time of its own: 980 + 20 = 1000 stays, while 981 + 20 = 1001
    // goes on at 1.
    void wrapsAtTheLength_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("expected");
        QTest::newRow("reaches the length") << 980 << 20 << 1000;
        QTest::newRow("one past the length") << 981 << 20 << 1;
        QTest::newRow("inside") << 100 << 20 << 120;
    }
    void wrapsAtTheLength()
    {
        QFETCH(int, start);
        QFETCH(int, elapsed);
        QFETCH(int, expected);
        FakeClock clock;
        TimelineEditor editor(1000, true);
        editor.show(start);
        play(editor, clock);
        tick(editor, clock, elapsed);
        QCOMPARE(editor.instance->currentTime(false), expected);
        // The cursor follows the time.
        QCOMPARE(editor.view()->handle()->x(), editor.view()->xFromTime(expected));
        QCOMPARE(editor.dock->currentTimeButton->text(), QString::number(expected));
    }

    // Playing after the animation was switched while stopped blends for
    // 800 ms from the one played before; one deleted meanwhile is not blended from.
    void switchingAnimationsBlends()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        ModelFixture& fixture = editor.fixture;
        Object* a = fixture.addObject(QStringLiteral("a"), SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), a);
        fixture.addKey(a, 0, transform(0, 0));
        Animation* walk = fixture.animation;
        Animation* other = new Animation(QStringLiteral("other"), false);
        other->setLength(1000);
        other->setLoopingType(Animation::Looping);
        fixture.entity->appendAnimation(other);
        // The fixture adds keys to whatever animation it currently points at, so it is turned to
        // "other" for these keys and back to "walk" afterwards. The object then stands at x = 0 in
        // "walk" and x = 100 in "other", which makes the shown x the percentage of "other" in a
        // blend.
        fixture.animation = other;
        fixture.addRef(fixture.addMainlineKey(0), a);
        fixture.addKey(a, 0, transform(100, 0));
        fixture.animation = walk;
        // Looks the object up in the animation shown at the time of the call, since each animation
        // has a timeline of its own for it. Without a drawn item it gives -1, which matches none
        // of the expected positions.
        const auto shownX = [&] {
            Animation* shown = editor.instance->animation();
            ObjectGraphicsProxy* item = editor.scene.timelineProxy(shown->timelineFromObjectId(a->id()), nullptr);
            return item ? item->currentInfo.x() : -1.0;
        };
        editor.show(0);
        editor.instance->setCurrentAnimation(other, KelvaneSettings::updateStamp());
        play(editor, clock);
        // Nothing was played before this, so "other" stands at its own place from the start.
        QCOMPARE(shownX(), 100.0);
        // Playback settles on it.
        QTRY_VERIFY_WITH_TIMEOUT(!editor.dock->blendTimer->isActive(), 5000);
        QTest::mouseClick(editor.dock->playPauseButton, Qt::LeftButton);
        QVERIFY(!editor.dock->isPlaying());

        editor.instance->setCurrentAnimation(walk, KelvaneSettings::updateStamp());
        play(editor, clock);
        // A blend begins wholly at the old animation: "walk" is current, yet the object still
        // stands at the 100 of "other".
        QCOMPARE(shownX(), 100.0);
        // 400 of the 800 ms leave half of "other", x = 50; 200 more leave a quarter, x = 25. The
        // tolerance allows for floating-point rounding.
        tick(editor, clock, 400);
        QVERIFY2(qAbs(shownX() - 50.0) < 1e-6, qPrintable(QString::number(shownX())));
        tick(editor, clock, 200);
        QVERIFY2(qAbs(shownX() - 25.0) < 1e-6, qPrintable(QString::number(shownX())));
        // Stopping at 600 of 800 ms drops the rest of the blend, and the object jumps to its true
        // place in "walk".
        QTest::mouseClick(editor.dock->playPauseButton, Qt::LeftButton);
        QCOMPARE(shownX(), 0.0);

        // Back to "other", then "other" goes: nothing is left to blend from.
        editor.instance->setCurrentAnimation(other, KelvaneSettings::updateStamp());
        play(editor, clock);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.dock->blendTimer->isActive(), 5000);
        QTest::mouseClick(editor.dock->playPauseButton, Qt::LeftButton);
        editor.instance->setCurrentAnimation(walk, KelvaneSettings::updateStamp());
        // "walk" is made current first, so the deleted animation is the one a blend would start
        // from and not the one shown. 100 ms into a blend x would be 87.5; the 0 below shows that
        // there is none.
        fixture.entity->deleteAnimation(other->row());
        play(editor, clock);
        tick(editor, clock, 100);
        QCOMPARE(shownX(), 0.0);
        QTest::mouseClick(editor.dock->playPauseButton, Qt::LeftButton);
    }

    void playsTheCanvasDocumentBeforeItIsHandedOver()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        // With no document in the dock, playback still has to find the instance to move: 100 + 50
        // = 150.
        editor.dock->document = nullptr;
        editor.show(100);
        play(editor, clock);
        tick(editor, clock, 50);
        QCOMPARE(editor.instance->currentTime(false), 150);
    }

    void emptyAnimationStaysAtZero()
    {
        FakeClock clock;
        TimelineEditor editor(0, true);
        editor.show(0);
        play(editor, clock);
        tick(editor, clock, 50);
        QCOMPARE(editor.instance->currentTime(false), 0);
        // A second tick shows that the time does not creep on from 0 once the first has been
        // wrapped.
        tick(editor, clock, 50);
        QCOMPARE(editor.instance->currentTime(false), 0);
        // Fitting a length of 0 into the view could divide by zero, and an infinite or NaN zoom
        // would spoil every position computed from it.
        QVERIFY(std::isfinite(editor.view()->zoomFactor()));
    }

    void speedScalesTheElapsedTime()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        editor.show(100);
        // The slider holds percent: at 50, a tick of 40 ms moves the time by 20, from 100 to 120.
        editor.dock->playbackSpeedSlider->setValue(50);
        QCOMPARE(editor.dock->playbackSpeedButton->text(), QStringLiteral("50%"));
        play(editor, clock);
        tick(editor, clock, 40);
        QCOMPARE(editor.instance->currentTime(false), 120);
        // At 5 % a 16 ms tick is less than a millisecond: the clock keeps running until it yields one.
        editor.dock->playbackSpeedSlider->setValue(5);
        tick(editor, clock, 16);
        QCOMPARE(editor.instance->currentTime(false), 120);
        // The two ticks count together: 32 ms at 5 % are 1.6 ms, of which one whole millisecond is
        // applied. Were the clock restarted at the first tick, each would give 0.8 and the time
        // would never move.
        tick(editor, clock, 16);
        QCOMPARE(editor.instance->currentTime(false), 121);
        // A negative speed runs backwards: 121 - 30 = 91.
        editor.dock->playbackSpeedSlider->setValue(-100);
        tick(editor, clock, 30);
        QCOMPARE(editor.instance->currentTime(false), 91);
    }

    void playOnceStopsAtTheEnd()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        editor.show(900);
        // The right button starts playback that ends after one pass; the left one loops.
        QTest::mouseClick(editor.dock->playPauseButton, Qt::RightButton);
        QVERIFY(editor.dock->isPlaying());
        QVERIFY(editor.dock->playOnce);
        tick(editor, clock, 60);
        QCOMPARE(editor.instance->currentTime(false), 960);
        QVERIFY(editor.dock->isPlaying());
        // 960 + 60 = 1020 passes the end. Looping would go on at 20, but playing once stops and
        // returns to 0.
        tick(editor, clock, 60);
        QCOMPARE(editor.instance->currentTime(false), 0);
        QVERIFY(!editor.dock->isPlaying());
        // The button's checked state may follow the stop only after a turn of the event loop, so
        // it is waited for.
        QTRY_VERIFY(!editor.dock->playPauseButton->isChecked());
        QVERIFY(editor.dock->previousButton->isEnabled());
    }

    void playOnceBackwardsGoesOnFromTheEnd()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        editor.show(30);
        editor.dock->playbackSpeedSlider->setValue(-100);
        QTest::mouseClick(editor.dock->playPauseButton, Qt::RightButton);
        tick(editor, clock, 50);
        // 30 - 50 = -20 would wrap to 980. Playing once backwards lands on the end itself instead
        // and keeps running, since the pass from the end down to the start is still to come.
        QCOMPARE(editor.instance->currentTime(false), 1000);
        QVERIFY(editor.dock->isPlaying());
        // A right click while playing stops like a left one.
        QTRY_VERIFY(editor.dock->playPauseButton->isChecked());
        QTest::mouseClick(editor.dock->playPauseButton, Qt::RightButton);
        QVERIFY(!editor.dock->isPlaying());
    }

    void lockToSnappingShowsTheNearestStep_data()
    {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("shown");
        QTest::newRow("1049 shows 1000") << 1049 << 1000;
        // The length of 1050 is off the grid: the nearest step, 1100, lies beyond it, so the shown
        // time is held at the length.
        QTest::newRow("1050 shows 1100, clamped to the length") << 1050 << 1050;
        QTest::newRow("149 shows 100") << 149 << 100;
        QTest::newRow("150 shows 200") << 150 << 200;
    }
    void lockToSnappingShowsTheNearestStep()
    {
        QFETCH(int, elapsed);
        QFETCH(int, shown);
        FakeClock clock;
        // Only the shown time is rounded. If the rounded time were carried on, short ticks would
        // be lost: 16 ms from 0 on a grid of 100 rounds back to 0 each time.
        KelvaneSettings::lockPlaybackToSnapping = true;
        TimelineEditor editor(1050, true);
        editor.fixture.animation->setSnappingInterval(100);
        editor.show(0);
        play(editor, clock);
        tick(editor, clock, elapsed);
        QCOMPARE(editor.instance->currentTime(false), shown);
        // The locked playback keeps its own unsnapped time from tick to tick.
        QCOMPARE(editor.dock->playbackTime, elapsed);
    }

    void lockWithAnIntervalBelowOneMillisecond()
    {
        FakeClock clock;
        KelvaneSettings::lockPlaybackToSnapping = true;
        TimelineEditor editor(1000, true);
        // An interval of 0 counts as 1 ms, so locking leaves 37 as it is rather than dividing by
        // zero.
        editor.fixture.animation->setSnappingInterval(0);
        editor.show(0);
        play(editor, clock);
        tick(editor, clock, 37);
        QCOMPARE(editor.instance->currentTime(false), 37);
    }

    void soundKeysPlayOnlyWhilePlaying()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        Object* beep = editor.addKeyedObject("beep", {0, 100}, SoundObjectType);
        beep->loadSound(QStringLiteral("beep.wav"), true);
        // The static_cast checks nothing at run time, so it relies on sound objects getting a
        // FakeSoundPlayer here; the QVERIFY rules out null alone.
        FakeSoundPlayer* player = static_cast<FakeSoundPlayer*>(beep->soundPlayer());
        QVERIFY(player);
        editor.show(90);
        // Counted after show(), so that anything the display itself played is left out. The tick
        // from 90 to 110 then crosses the key at 100.
        const int before = player->plays;
        play(editor, clock);
        tick(editor, clock, 20);
        QCOMPARE(editor.instance->currentTime(false), 110);
        QVERIFY(player->plays > before);
        // The start button jumps without a sound and stops playback.
        const int played = player->plays;
        QTest::mouseClick(editor.dock->startButton, Qt::LeftButton);
        QCOMPARE(player->plays, played);
        QVERIFY(!editor.dock->isPlaying());
    }

    void stopAndStartButtons()
    {
        FakeClock clock;
        TimelineEditor editor(1000, true);
        editor.show(300);
        QSignalSpy released(editor.dock, &TimelineDockWidget::releaseControl);
        play(editor, clock);
        QVERIFY(!editor.dock->nextButton->isEnabled());
        // The check mark is awaited before the next click, as it may lag behind isPlaying().
        QTRY_VERIFY(editor.dock->playPauseButton->isChecked());
        QTest::mouseClick(editor.dock->startButton, Qt::LeftButton);
        QCOMPARE(editor.instance->currentTime(false), 0);
        QVERIFY(!editor.dock->isPlaying());
        // Stopping through the start button gives up control once; the count is taken before the
        // end button is clicked.
        QCOMPARE(released.count(), 1);
        QTest::mouseClick(editor.dock->endButton, Qt::LeftButton);
        QCOMPARE(editor.instance->currentTime(false), 1000);
        // The jumps must leave the sound mode as the user had it.
        QCOMPARE(KelvaneSettings::playSound, 1);
    }

    void ctrlPreviousAndNext_data()
    {
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::newRow("previous at 0") << false << false << 0 << 999;
        QTest::newRow("next at the length") << false << true << 1000 << 1;
        // As in TimelineMath, the time is rounded before the step: 150 becomes 200, then 100. From
        // 950 the step passes the end and goes to 0.
        QTest::newRow("snapped previous at 150") << true << false << 150 << 100;
        QTest::newRow("snapped next from 950") << true << true << 950 << 0;
    }
    void ctrlPreviousAndNext()
    {
        QFETCH(bool, snapping);
        QFETCH(bool, next);
        QFETCH(int, start);
        QFETCH(int, expected);
        KelvaneSettings::snappingEnabled = snapping;
        TimelineEditor editor(1000, true);
        editor.fixture.animation->setSnappingInterval(100);
        editor.show(start);
        // The dock takes the modifiers from InputState, as the click below carries none; they have
        // to be set before it.
        InputState::setKeyboardModifiers(Qt::ControlModifier);
        QTest::mouseClick(next ? editor.dock->nextButton : editor.dock->previousButton, Qt::LeftButton);
        QCOMPARE(editor.instance->currentTime(false), expected);
        QCOMPARE(editor.view()->handle()->x(), editor.view()->xFromTime(expected));
    }

    // The modifiers travel as int and are turned back into Qt::KeyboardModifiers in the test.
    void stepsThroughMainlineKeys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QVector<int> >("keys");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("expected");
        const int shift = int(Qt::ShiftModifier);
        const int none = int(Qt::NoModifier);
        const int keypad = int(Qt::KeypadModifier);
        const QVector<int> three({0, 300, 700});
        QTest::newRow("shift next") << shift << three << 300 << true << 700;
        QTest::newRow("shift next wraps") << shift << three << 800 << true << 0;
        QTest::newRow("shift previous") << shift << three << 300 << false << 0;
        // At 100 the key in force is the one at 0, and Shift steps to the key before that, which
        // wraps to 700. Plain previous differs: from 500 it goes to the key in force, at 300.
        QTest::newRow("shift previous wraps") << shift << three << 100 << false << 700;
        // With a single key there is no other to go to, so the time stays at 500 and is not pulled
        // to the key at 0.
        QTest::newRow("shift, one key stays") << shift << QVector<int>({0}) << 500 << true << 500;
        QTest::newRow("plain next") << none << three << 300 << true << 700;
        // The keypad modifier alone must count as no modifier.
        QTest::newRow("keypad next") << keypad << three << 300 << true << 700;
        QTest::newRow("plain previous between keys") << none << three << 500 << false << 300;
    }
    void stepsThroughMainlineKeys()
    {
        QFETCH(int, modifiers);
        QFETCH(QVector<int>, keys);
        QFETCH(int, start);
        QFETCH(bool, next);
        QFETCH(int, expected);
        TimelineEditor editor(1000, true);
        editor.addKeyedObject("s", keys);
        editor.show(start);
        InputState::setKeyboardModifiers(Qt::KeyboardModifiers(modifiers));
        QTest::mouseClick(next ? editor.dock->nextButton : editor.dock->previousButton, Qt::LeftButton);
        QCOMPARE(editor.instance->currentTime(false), expected);
        // Stepping must not leave a changed sound mode behind.
        QCOMPARE(KelvaneSettings::playSound, 1);
    }

    void altAloneMovesNothing()
    {
        TimelineEditor editor(1000, true);
        editor.show(400);
        // Alt picks neither the Ctrl step nor the Shift step, so the time must stay put.
        InputState::setKeyboardModifiers(Qt::AltModifier);
        QTest::mouseClick(editor.dock->nextButton, Qt::LeftButton);
        QCOMPARE(editor.instance->currentTime(false), 400);
    }

    void soundButtonCycles()
    {
        TimelineEditor editor;
        editor.show(0);
        QVector<int> modes;
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(editor.dock->playSoundPushButton, Qt::LeftButton);
            modes << KelvaneSettings::playSound;
        }
        // The reset leaves mode 1, so the cycle runs 2, 0, 1; the fourth click shows that it
        // closes.
        QCOMPARE(modes, QVector<int>({2, 0, 1, 2}));
    }

    void speedSpinBoxAndSliderAgree()
    {
        TimelineEditor editor;
        editor.show(0);
        // The percent sign is absent until the speed is first changed.
        QCOMPARE(editor.dock->playbackSpeedButton->text(), QStringLiteral("100"));
        QTest::mouseClick(editor.dock->playbackSpeedButton, Qt::LeftButton);
        QVERIFY(editor.dock->playbackSpeedSpinBox->isVisible());
        // One value passes through all three: the spin box sets the slider, and the dock divides
        // by 100 to get the factor of -2.5.
        editor.dock->playbackSpeedSpinBox->setValue(-250);
        QCOMPARE(editor.dock->playbackSpeedSlider->value(), -250);
        QCOMPARE(editor.dock->playbackSpeed(), -2.5);
        QCOMPARE(editor.dock->playbackSpeedButton->text(), QStringLiteral("-250%"));
    }

    void currentTimeField()
    {
        TimelineEditor editor;
        editor.show(250);
        QTest::mouseClick(editor.dock->currentTimeButton, Qt::LeftButton);
        QVERIFY(editor.dock->currentTimeSpinBox->isVisible());
        QCOMPARE(editor.dock->currentTimeSpinBox->value(), 250);
        // The field's upper limit is the length of the animation.
        QCOMPARE(editor.dock->currentTimeSpinBox->maximum(), 1000);
        editor.dock->currentTimeSpinBox->setValue(640);
        // setValue() does not emit editingFinished, which is what applies the typed time and hides
        // the field, so the signal is sent by hand.
        QMetaObject::invokeMethod(editor.dock->currentTimeSpinBox, "editingFinished");
        QCOMPARE(editor.instance->currentTime(false), 640);
        QVERIFY(!editor.dock->currentTimeSpinBox->isVisible());
        QCOMPARE(editor.dock->currentTimeButton->text(), QStringLiteral("640"));
    }
};

// Widgets need a QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestTimelinePlayback)
#include "tst_timelineplayback.moc"
