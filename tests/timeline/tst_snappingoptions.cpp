/*
 * Drives the snapping options dialog through real key and mouse events, and checks that its two
 * linked spin boxes, its switches and its buttons change the animation's interval, the global
 * settings and the undo stack as expected. Each dialog test builds its own three-animation
 * document, types into the dialog, ends it by a button or by deletion, and then compares intervals
 * and undo steps. The KelvaneSettings values outlive a single test, so they are reset before each
 * one. The last test sends hand-made mouse events to a button that also reports right presses.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "model/animation.h"
#include "model/entity.h"
#include "support/documentcanvas.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/snappingoptionsdialog.h"

namespace {

// The snapping switches as they are at the start of a run.
void resetSettings()
{
    KelvaneSettings::snappingEnabled = false;
    KelvaneSettings::lockPlaybackToSnapping = false;
    KelvaneSettings::useSnappingFramesAsUnits = false;
    KelvaneSettings::lastSnappingInterval = 100.0;
}

// Takes the common base class so that both the integer millisecond box and the floating-point fps
// box can be passed. The text goes in one character at a time, so "25" stands as "2" on the way.
void type(QAbstractSpinBox* box, const QString& text)
{
    // Without the selection the typed characters would be added to the old value instead of
    // replacing it.
    box->selectAll();
    QTest::keyClicks(box, text);
}

// The dialog must be shown and must own the given button. The caller's QPointer tracks the same
// object, so it turns null as well. A failing check in here only returns from this helper, and the
// calling test runs on.
void close(QPointer<SnappingOptionsDialog> dialog, QDialogButtonBox::StandardButton button)
{
    QTest::mouseClick(dialog->buttonBox->button(button), Qt::LeftButton);
    // deleteLater() only takes effect when its event is delivered, and no event loop runs here to
    // do so; this delivers the pending deletions at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

// Animations A (the fixture's), B and C of one entity.
struct ThreeAnimations : DocumentCanvas
{
    // Sets the intervals straight on the model, so the undo stack is still empty when a test
    // starts; the tests count steps from zero.
    ThreeAnimations(int a, int b, int c)
    {
        fixture.animation->setName("A");
        fixture.animation->setSnappingInterval(a);
        for (const auto& named : {qMakePair(QString("B"), b), qMakePair(QString("C"), c)}) {
            auto* animation = new Animation(named.first);
            animation->setSnappingInterval(named.second);
            fixture.entity->appendAnimation(animation);
        }
    }
    // The dialog for A, shown.
    QPointer<SnappingOptionsDialog> open()
    {
        // The dialog has no parent, so a test has to close or delete it; the QPointer lets the
        // test see when it is gone.
        QPointer<SnappingOptionsDialog> dialog = new SnappingOptionsDialog(nullptr, fixture.animation);
        dialog->show();
        return dialog;
    }
    // Lists the intervals in entity order, A, B, C, which is the order of the vectors in the data
    // rows.
    QVector<int> intervals() const
    {
        QVector<int> all;
        for (int i = 0; i < fixture.entity->animationCount(); ++i)
            all << fixture.entity->animation(i)->snappingInterval();
        return all;
    }
};

}

class TestSnappingOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for every data row, so no switch set
    // by one row reaches the next.
    void init() { resetSettings(); }

    // Every change shows at once; Cancel puts back the interval and both
    // switches, with no undo step, and keeps the ruler unit.
    void previewAndCancel()
    {
        ThreeAnimations doc(100, 100, 100);
        QPointer<SnappingOptionsDialog> dialog = doc.open();
        QCOMPARE(dialog->msSnappingSpinBox->value(), 100);
        // The frame rate is 1000 divided by the interval: 1000 / 100 = 10.00, and further down
        // 1000 / 25 = 40 ms and 1000 / 41 = 24.39 fps.
        QCOMPARE(dialog->fpsSnappingDoubleSpinBox->text(), QString("~10.00fps"));

        type(dialog->fpsSnappingDoubleSpinBox, "25");
        QCOMPARE(dialog->msSnappingSpinBox->value(), 40);
        QCOMPARE(doc.fixture.animation->snappingInterval(), 40);
        type(dialog->msSnappingSpinBox, "41");
        QCOMPARE(dialog->fpsSnappingDoubleSpinBox->text(), QString("~24.39fps"));
        QCOMPARE(doc.fixture.animation->snappingInterval(), 41);

        // Created after the typing, so that only the click on the check box is counted.
        QSignalSpy changed(dialog.data(), &SnappingOptionsDialog::snappingSettingChanged);
        dialog->enableSnappingCheckBox->click();
        QCOMPARE(changed.count(), 1);
        QVERIFY(KelvaneSettings::snappingEnabled);
        dialog->lockPlaybackToSnappingCheckBox->click();
        QVERIFY(KelvaneSettings::lockPlaybackToSnapping);
        QVERIFY(dialog->unitMillisecondRadio->isChecked());
        dialog->unitSnappingFrameUnit->click();
        QVERIFY(KelvaneSettings::useSnappingFramesAsUnits);

        close(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(doc.fixture.animation->snappingInterval(), 100);
        QVERIFY(!KelvaneSettings::snappingEnabled);
        QVERIFY(!KelvaneSettings::lockPlaybackToSnapping);
        QVERIFY(KelvaneSettings::useSnappingFramesAsUnits);
        // The interval for new animations is still the one from the reset: neither the preview nor
        // Cancel writes it.
        QCOMPARE(KelvaneSettings::lastSnappingInterval, 100.0);
        QCOMPARE(doc.stack.count(), 0);
    }

    // OK keeps the change as one step (none without a change) and sets the interval for new animations.
    void okKeepsTheInterval_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("changed") << "40" << QStringList{"Changed A interval from 100 to 40"};
        // Typing 100 again ends at the opening interval, so no step is expected even though the
        // box was edited.
        QTest::newRow("changed and back") << "100" << QStringList();
    }
    void okKeepsTheInterval()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, steps);
        ThreeAnimations doc(100, 100, 100);
        QPointer<SnappingOptionsDialog> dialog = doc.open();
        // A value found in neither row; with the reset value 100 the second row would pass even if
        // OK wrote nothing.
        KelvaneSettings::lastSnappingInterval = 7.0;
        type(dialog->msSnappingSpinBox, typed);
        close(dialog, QDialogButtonBox::Ok);
        QCOMPARE(doc.fixture.animation->snappingInterval(), typed.toInt());
        QCOMPARE(KelvaneSettings::lastSnappingInterval, typed.toDouble());
        QCOMPARE(doc.undoTexts(), steps);
        // With an empty stack undo does nothing, so both rows end at the opening intervals.
        doc.stack.undo();
        QCOMPARE(doc.intervals(), (QVector<int>{100, 100, 100}));
    }

    // Set All pushes one step holding a command for each animation whose
    // interval differs, the own one from its interval at opening.
    void setAll_data()
    {
        QTest::addColumn<QVector<int>>("opening");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QVector<int>>("afterCancel");
        // Typing 40 already previews A at 40, yet its command starts from 100. B is at 40 and gets
        // no command. Cancel then returns A to 100 but leaves C at 40, giving 100, 40, 40.
        QTest::newRow("own and C change") << QVector<int>{100, 40, 100}
                                          << QStringList{"Changed A interval from 100 to 40",
                                                         "Changed C interval from 100 to 40"}
                                          << QVector<int>{100, 40, 40};
        QTest::newRow("only the own") << QVector<int>{100, 40, 40}
                                      << QStringList{"Changed A interval from 100 to 40"}
                                      << QVector<int>{100, 40, 40};
        // A opens at 40, so it gets no command and Cancel has nothing to put back.
        QTest::newRow("own already there") << QVector<int>{40, 100, 7}
                                           << QStringList{"Changed B interval from 100 to 40",
                                                          "Changed C interval from 7 to 40"}
                                           << QVector<int>{40, 40, 40};
    }
    void setAll()
    {
        QFETCH(QVector<int>, opening);
        QFETCH(QStringList, commands);
        QFETCH(QVector<int>, afterCancel);
        ThreeAnimations doc(opening.at(0), opening.at(1), opening.at(2));
        doc.fixture.entity->setName("hero");
        QPointer<SnappingOptionsDialog> dialog = doc.open();
        type(dialog->msSnappingSpinBox, "40");
        // Press and release are sent apart because the step is expected on the press; the count
        // after closing shows that the release adds no second one.
        QTest::mousePress(dialog->snapAllPushButton, Qt::LeftButton);
        QCOMPARE(doc.undoTexts(), QStringList{"Changed all intervals for animations in hero to 40"});
        QStringList texts;
        for (int i = 0; i < doc.stack.command(0)->childCount(); ++i)
            texts << doc.stack.command(0)->child(i)->text();
        QCOMPARE(texts, commands);
        QCOMPARE(doc.intervals(), (QVector<int>{40, 40, 40}));
        QCOMPARE(KelvaneSettings::lastSnappingInterval, 40.0);
        QTest::mouseRelease(dialog->snapAllPushButton, Qt::LeftButton);

        close(dialog, QDialogButtonBox::Cancel);
        QCOMPARE(doc.intervals(), afterCancel);
        QCOMPARE(doc.stack.count(), 1);
        // The step outlives Cancel, and undoing it restores all three opening intervals, including
        // A, which Cancel had already put back.
        doc.stack.undo();
        QCOMPARE(doc.intervals(), opening);
    }

    // No frame rate of 0 or less reaches the interval.
    void zeroFpsIsIgnored()
    {
        ThreeAnimations doc(100, 100, 100);
        QPointer<SnappingOptionsDialog> dialog = doc.open();
        type(dialog->fpsSnappingDoubleSpinBox, "0");
        QCOMPARE(dialog->msSnappingSpinBox->value(), 100);
        QCOMPARE(doc.fixture.animation->snappingInterval(), 100);
        // The text passes through "0" and "0.0" before it reaches 0.01, which gives 1000 / 0.01 =
        // 100000 ms.
        type(dialog->fpsSnappingDoubleSpinBox, "0.01");
        QCOMPARE(dialog->msSnappingSpinBox->value(), 100000);
        int interval = 0;
        QVERIFY(!SnappingOptionsDialog::intervalFromFps(0.0, &interval));
        QVERIFY(!SnappingOptionsDialog::intervalFromFps(-3.0, &interval));
        // NaN compares false with everything, so a plain test for "0 or less" would let it
        // through.
        QVERIFY(!SnappingOptionsDialog::intervalFromFps(qQNaN(), &interval));
        // 1000 / 1e-300 is far beyond the range of int; the result is held at 999999999 instead of
        // overflowing.
        QVERIFY(SnappingOptionsDialog::intervalFromFps(1e-300, &interval));
        QCOMPARE(interval, 999999999);
        delete dialog;
    }

    // Without an animation the dialog deletes itself and changes no animation.
    void withoutAnimation()
    {
        ThreeAnimations doc(100, 100, 100);
        // The document is not connected to this dialog; it is there to show that its animations
        // and undo stack stay untouched.
        QPointer<SnappingOptionsDialog> dialog = new SnappingOptionsDialog(nullptr, nullptr);
        dialog->enableSnappingCheckBox->click();
        QVERIFY(KelvaneSettings::snappingEnabled);
        type(dialog->msSnappingSpinBox, "40");
        QTest::mousePress(dialog->snapAllPushButton, Qt::LeftButton);
        // Up to here the dialog must still be alive, as the lines above use it; its deletion is
        // only carried out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(dialog.isNull());
        // Unlike Cancel, this way of ending keeps the switch that was clicked.
        QVERIFY(KelvaneSettings::snappingEnabled);
        QCOMPARE(doc.intervals(), (QVector<int>{100, 100, 100}));
        QCOMPARE(doc.stack.count(), 0);
    }

    // Any button clicks like the left one; a press of the right button alone also reports itself.
    void rightClickableButton_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("rightClicks");
        QTest::newRow("right") << int(Qt::RightButton) << int(Qt::RightButton) << 1;
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::LeftButton) << 0;
        QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << 0;
        // The held set includes the button being pressed, as in a real press event. Here the left
        // button is down too, so no right click is reported, though the normal click still
        // follows.
        QTest::newRow("right with left held") << int(Qt::RightButton) << int(Qt::LeftButton | Qt::RightButton) << 0;
    }
    void rightClickableButton()
    {
        QFETCH(int, button);
        QFETCH(int, held);
        QFETCH(int, rightClicks);
        RightClickableButton tool;
        tool.resize(30, 30);
        tool.show();
        QSignalSpy right(&tool, &RightClickableButton::rightClicked);
        QSignalSpy clicked(&tool, &RightClickableButton::clicked);
        // Fractional, as pointer positions can be; it rounds to (10, 10), inside the 30 by 30
        // button.
        const QPointF at(10.4, 9.6);
        QMouseEvent press(QEvent::MouseButtonPress, at, tool.mapToGlobal(QPoint(10, 10)), Qt::MouseButton(button),
                          Qt::MouseButtons(held), Qt::NoModifier);
        QApplication::sendEvent(&tool, &press);
        QCOMPARE(right.count(), rightClicks);
        // The press alone only puts the button down, whichever mouse button it was; clicked
        // follows on the release.
        QVERIFY(tool.isDown());
        QCOMPARE(clicked.count(), 0);
        QMouseEvent release(QEvent::MouseButtonRelease, at, tool.mapToGlobal(QPoint(10, 10)), Qt::MouseButton(button),
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&tool, &release);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(right.count(), rightClicks);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSnappingOptions)
#include "tst_snappingoptions.moc"
