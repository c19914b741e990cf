/*
 * Tests the curve editor dialog with its preview views, and the spin box whose value changes by
 * dragging. The dialog tests that edit a curve put a TweenInfo on a key, open a CurveEditorDialog
 * on it, work its buttons and boxes, then read the working curve back through tweenInfo() and the
 * widgets. An edited curve leaves the dialog through curveApplied. The mouse buttons are shared
 * state in InputState, cleared after each test so that a held button does not reach the next one.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "canvas/inputstate.h"
#include "model/mainlinekey.h"
#include "model/timelinekey.h"
#include "support/fakeclock.h"
#include "timeline/curveeditordialog.h"
#include "timeline/curveframeview.h"
#include "timeline/curveview.h"
#include "timeline/draggablespinbox.h"

// Lets QVariant carry a TweenInfo, which the column and QFETCH in the opening test need; it must
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TweenInfo)

namespace {

// The dialog is given the address of the key, so callers keep the returned key in a local that
// outlives the dialog.
TimelineKey keyWith(const TweenInfo& curve)
{
    TimelineKey key;
    key.tweenInfo() = curve;
    return key;
}

QVector<double> valuesOf(const TweenInfo& curve)
{
    QVector<double> values;
    for (int i = 0; i < curve.cCount(); ++i)
        values << curve.cAt(i);
    return values;
}

// Compares with a tolerance, as a spin box rounds to a fixed number of decimals: 1/3 held as
// 0.3333 is off by 0.00003 and still matches.
bool near(const QVector<double>& a, const QVector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (qAbs(a.at(i) - b.at(i)) > 1e-4)
            return false;
    }
    return true;
}

// Names the widgets that would be seen if the dialog were open, in the order given. isVisible()
// would be false for all of them, as the tests that call this never show the dialog.
QStringList shown(CurveEditorDialog& dialog, const QList<QWidget*>& widgets)
{
    QStringList names;
    for (QWidget* widget : widgets) {
        if (widget->isVisibleTo(&dialog))
            names << widget->objectName();
    }
    return names;
}

}

class TestCurveEditor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { InputState::clear(); }

    // Frame positions, glow and colour blends; a single frame sits at the start.
    void previewMaths()
    {
        // The position is i / (count - 1), so frame 2 of 5 is at 2/4; a single frame would divide
        // by zero and gets 0.
        QCOMPARE(framePosition(0, 1), 0.0);
        QCOMPARE(framePosition(2, 5), 0.5);
        QCOMPARE(framePosition(4, 5), 1.0);
        // Eight frames, playhead half way: 3/7 and 4/7 light up (alpha 12), 2/7 and 5/7 do not.
        auto alpha = [](int i) { return int(7 * frameGlow(0.5, framePosition(i, 8), true) + 8); };
        // int() drops the fraction, so 12 stands for a glow from 4/7 up to 5/7, and 8 for one
        // below 1/7.
        QCOMPARE(alpha(3), 12);
        QCOMPARE(alpha(4), 12);
        QCOMPARE(alpha(2), 8);
        QCOMPARE(alpha(5), 8);
        QCOMPARE(frameGlow(0.5, 0.5, false), 0.0);
        QCOMPARE(frameGlow(0.5, 0.5, true), 1.0);
        // Half of 255 is 127.5, which is cut to 127; a factor of 1.0 gives the second colour
        // exactly.
        QCOMPARE(linear(Qt::red, Qt::green, 0.5), QColor(127, 127, 0, 255));
        QCOMPARE(linear(QColor(200, 150, 150, 200), QColor(150, 200, 150, 200), 1.0), QColor(150, 200, 150, 200));
    }

    // Each move that leaves the anchor by more than the threshold with the
    // left button alone held steps the value once.
    void draggableSpinBox_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<QVector<int>>("moves");
        QTest::addColumn<int>("value");
        const int left = int(Qt::LeftButton);
        QTest::newRow("3 up: within the threshold") << left << false << QVector<int>{47} << 10;
        QTest::newRow("6 up") << left << false << QVector<int>{44} << 11;
        QTest::newRow("6 up, inverted") << left << true << QVector<int>{44} << 9;
        QTest::newRow("6 down") << left << false << QVector<int>{56} << 9;
        QTest::newRow("fast drag steps once") << left << false << QVector<int>{0} << 11;
        // 44 is 6.2 from the press at 50.2 and steps to 11, and the anchor becomes 44. 40 is only
        // 4 away from it, then 38 is 6 away and steps to 12. With a fixed anchor 40 would step too
        // and give 13.
        QTest::newRow("anchor moves with each step") << left << false << QVector<int>{44, 40, 38} << 12;
        // 47 is 3.2 away and leaves the anchor at 50.2, so 44 is 6.2 away and steps. An anchor
        // that followed every move would see about 3 each time and never step.
        QTest::newRow("small moves add up") << left << false << QVector<int>{47, 44} << 11;
        // The press event names the left button in every row; what differs is the set of buttons
        // held, and that alone stops the drag here.
        QTest::newRow("right button") << int(Qt::RightButton) << false << QVector<int>{30} << 10;
        QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << false << QVector<int>{30} << 10;
    }
    void draggableSpinBox()
    {
        QFETCH(int, held);
        QFETCH(bool, invert);
        QFETCH(QVector<int>, moves);
        QFETCH(int, value);
        DraggableSpinBox box;
        box.setRange(0, 100);
        box.setValue(10);
        box.setOptions(5, invert, false);
        box.resize(80, 100);
        // The line edit lies over the box and gets the mouse in use, so the events are sent there.
        // sendEvent returns after they are handled, so the value can be read at once.
        QLineEdit* text = box.findChild<QLineEdit*>();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 50.2), Qt::LeftButton, Qt::MouseButtons(held),
                          Qt::NoModifier);
        QApplication::sendEvent(text, &press);
        for (int y : moves) {
            QMouseEvent move(QEvent::MouseMove, QPointF(5, y), Qt::NoButton, Qt::MouseButtons(held), Qt::NoModifier);
            QApplication::sendEvent(text, &move);
        }
        QCOMPARE(box.value(), value);
    }

    // A key's curve opens with its type and degree checked and its values shown;
    // values outside 0..1 lift the constraint, except for a mainline key.
    void opening_data()
    {
        QTest::addColumn<TweenInfo>("curve");
        QTest::addColumn<bool>("mainline");
        QTest::addColumn<QString>("checkedType");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("constrained");
        QTest::addColumn<QVector<double>>("values");
        QTest::newRow("cubic over 1") << TweenInfo(0.2, 1.5) << false << "curveType1D"
                                      << QStringList{"c1SpinBox", "c2SpinBox", "c2Radio"} << false
                                      << QVector<double>{0.2, 1.5};
        // A mainline key keeps the constraint, so the 1.5 that opens as it is on a timeline key
        // comes in as 1.0.
        QTest::newRow("mainline cubic over 1") << TweenInfo(0.2, 1.5) << true << "curveType1D"
                                               << QStringList{"c1SpinBox", "c2SpinBox", "c2Radio"} << true
                                               << QVector<double>{0.2, 1.0};
        QTest::newRow("quartic") << TweenInfo(0.1, 0.2, 0.3) << false << "curveType1D"
                                 << QStringList{"c1SpinBox", "c2SpinBox", "c3SpinBox", "c3Radio"} << true
                                 << QVector<double>{0.1, 0.2, 0.3};
        QTest::newRow("bezier") << TweenInfo::createBezier(0.25, -0.5, 0.75, 1.25) << false << "curveTypeBezier"
                                << QStringList{"c1SpinBox", "c2SpinBox", "c3SpinBox", "c4SpinBox"} << false
                                << QVector<double>{0.25, -0.5, 0.75, 1.25};
        QTest::newRow("instant") << TweenInfo::instantInfo() << false << "curveTypeInstant" << QStringList() << true
                                 << QVector<double>();
    }
    void opening()
    {
        QFETCH(TweenInfo, curve);
        QFETCH(bool, mainline);
        QFETCH(QString, checkedType);
        QFETCH(QStringList, boxes);
        QFETCH(bool, constrained);
        QFETCH(QVector<double>, values);
        TimelineKey key = keyWith(curve);
        MainlineKey mainKey;
        mainKey.tweenInfo() = curve;
        // Starts without a key, so that setToKey alone loads the curve; the cast gives the null
        // its key type.
        CurveEditorDialog dialog(nullptr, static_cast<TimelineKey*>(nullptr));
        if (mainline)
            dialog.setToKey(&mainKey);
        else
            dialog.setToKey(&key);
        QCOMPARE(dialog.findChild<QRadioButton*>(checkedType)->isChecked(), true);
        QList<QWidget*> controls{dialog.c1SpinBox, dialog.c2SpinBox, dialog.c3SpinBox, dialog.c4SpinBox,
                                 dialog.c1Radio,   dialog.c2Radio,   dialog.c3Radio,   dialog.c4Radio};
        // Boxes count when visible, degree buttons only when visible and checked, so the cubic row
        // ends as c1SpinBox, c2SpinBox and c2Radio.
        QStringList visible = shown(dialog, controls);
        for (QRadioButton* degree : {dialog.c1Radio, dialog.c2Radio, dialog.c3Radio, dialog.c4Radio}) {
            if (!degree->isChecked())
                visible.removeAll(degree->objectName());
        }
        QCOMPARE(visible, boxes);
        QCOMPARE(dialog.constrainCurve(), constrained);
        QVERIFY2(near(valuesOf(*dialog.tweenInfo()), values), qPrintable(QString::number(dialog.c2SpinBox->value())));
    }

    // Constraining again clamps the values and the curve follows; a bezier's x boxes stay within 0..1.
    void constraining()
    {
        TimelineKey key = keyWith(TweenInfo(0.2, 1.5));
        CurveEditorDialog dialog(nullptr, &key);
        QCOMPARE(dialog.c2SpinBox->value(), 1.5);
        dialog.constrainCurveCheckBox->click();
        QCOMPARE(dialog.c2SpinBox->value(), 1.0);
        QCOMPARE(dialog.tweenInfo()->cAt(1), 1.0);

        // A second click lifts the constraint again, so the y box may reach 3.0 while the x box
        // still ends at 1.0.
        dialog.constrainCurveCheckBox->click();
        dialog.curveTypeBezier->click();
        QCOMPARE(dialog.c1SpinBox->maximum(), 1.0);
        QCOMPARE(dialog.c2SpinBox->maximum(), 3.0);
        QCOMPARE(dialog.c1Label->text(), QString(" in x  "));
        QCOMPARE(dialog.c4Label->text(), QString(" out y  "));
    }

    // The type buttons set the curve and what the panel shows.
    void changingTheType_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<int>("boxesShown");
        QTest::addColumn<bool>("degreesShown");
        QTest::newRow("1d") << "curveType1D" << int(TweenInfo::CubicCurve) << QVector<double>{1 / 3.0, 2 / 3.0} << 2
                            << true;
        QTest::newRow("bezier") << "curveTypeBezier" << int(TweenInfo::BezierCurve)
                                << QVector<double>{1 / 3.0, 1 / 3.0, 2 / 3.0, 2 / 3.0} << 4 << false;
        QTest::newRow("instant") << "curveTypeInstant" << int(TweenInfo::InstantCurve) << QVector<double>() << 0
                                 << false;
        // A new degree spreads the values evenly again, at k/5 here, and does not carry over the
        // 0.3 and 0.6 the key starts with.
        QTest::newRow("quintic degree") << "c4Radio" << int(TweenInfo::QuinticCurve)
                                        << QVector<double>{0.2, 0.4, 0.6, 0.8} << 4 << true;
    }
    void changingTheType()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        QFETCH(QVector<double>, values);
        QFETCH(int, boxesShown);
        QFETCH(bool, degreesShown);
        TimelineKey key = keyWith(button == "c4Radio" ? TweenInfo(0.3, 0.6) : TweenInfo());
        CurveEditorDialog dialog(nullptr, &key);
        dialog.findChild<QRadioButton*>(button)->click();
        QCOMPARE(dialog.tweenInfo()->curveType(), type);
        QVERIFY(near(valuesOf(*dialog.tweenInfo()), values));
        QCOMPARE(shown(dialog, {dialog.c1SpinBox, dialog.c2SpinBox, dialog.c3SpinBox, dialog.c4SpinBox}).size(),
                 boxesShown);
        QCOMPARE(dialog.c1Radio->isVisibleTo(&dialog), degreesShown);
        if (button == "curveType1D")
            QVERIFY(dialog.c2Radio->isChecked());
    }

    // Apply hands on the working curve and closes; cancel hands on nothing.
    void applyAndCancel()
    {
        TimelineKey key = keyWith(TweenInfo(0.2, 0.4));
        for (const char* button : {"applyButton", "cancelButton"}) {
            CurveEditorDialog dialog(nullptr, &key);
            QVector<TweenInfo> applied;
            connect(&dialog, &CurveEditorDialog::curveApplied, [&](const TweenInfo& curve) { applied << curve; });
            dialog.c1SpinBox->setValue(0.75);
            QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
            const bool apply = QByteArray(button) == "applyButton";
            QCOMPARE(dialog.result(), int(apply ? QDialog::Accepted : QDialog::Rejected));
            QCOMPARE(applied, apply ? QVector<TweenInfo>{TweenInfo(0.75, 0.4)} : QVector<TweenInfo>());
            // The key is unchanged even after apply: whoever receives curveApplied has to write
            // the curve to it. The second round relies on this, as it opens the same key.
            QCOMPARE(key.tweenInfo(), TweenInfo(0.2, 0.4));
        }
    }

    // A click switches each option off, and its widgets go while the apply button stays. The
    // slider still drives the spin box and the timer while hidden, so a length of 2000 gives an
    // interval of 2000.
    void panelsFollowTheirSwitches()
    {
        CurveEditorDialog dialog(nullptr, static_cast<TimelineKey*>(nullptr));
        dialog.animateCheckBox->click();
        QVERIFY(!dialog.lengthSlider->isVisibleTo(&dialog));
        QVERIFY(!dialog.label_6->isVisibleTo(&dialog));
        dialog.showCurveControlsCheckBox->click();
        QVERIFY(!dialog.frame_3->isVisibleTo(&dialog));
        QVERIFY(!dialog.frame_2->isVisibleTo(&dialog));
        QVERIFY(dialog.applyButton->isVisibleTo(&dialog));
        dialog.lengthSlider->setValue(2000);
        QCOMPARE(dialog.lengthSpinBox->value(), 2000);
        QCOMPARE(dialog.mainView->sampleTimer()->interval(), 2000);
    }

    // A constrained curve fills the view's height; an unconstrained one keeps
    // 30 pixels above and below and eases in by 5 per cent a check, not while
    // the left button is held.
    void zoom()
    {
        TimelineKey key = keyWith(TweenInfo(0.5, 0.5));
        CurveEditorDialog dialog(nullptr, &key);
        CurveView* view = dialog.mainView;
        view->setFixedSize(300, 260);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int height = view->viewport()->height();
        view->checkZoom();
        QCOMPARE(view->zoomMultiplier(), double(height));

        dialog.constrainCurveCheckBox->click();
        dialog.c2SpinBox->setValue(2.0);
        view->checkZoom();
        // The curve now reaches 2.0, so a height of 260 gives (260 - 60) / 2 = 100 pixels per
        // unit. One check gets there: zooming out does not ease.
        const double wide = (height - 60) / 2.0;
        QCOMPARE(view->zoomMultiplier(), wide);
        dialog.c2SpinBox->setValue(1.0);
        // The target is now height - 60, but a held left button freezes the zoom.
        InputState::setMouseButtons(Qt::LeftButton);
        view->checkZoom();
        QCOMPARE(view->zoomMultiplier(), wide);
        InputState::setMouseButtons(Qt::NoButton);
        view->checkZoom();
        // One twentieth of the way: from 100 towards 200 gives 105.
        QCOMPARE(view->zoomMultiplier(), wide + (height - 60 - wide) * 0.05);
    }

    // The preview's progress runs over the sample length; both views paint
    // every frame count, one included, and the pause shows no playhead.
    void previewPaints()
    {
        // Time comes from this clock, so progress is exact: 250 of 1000 ms is 0.25 in both views.
        FakeClock clock;
        TimelineKey key = keyWith(TweenInfo::instantInfo());
        CurveEditorDialog dialog(nullptr, &key);
        dialog.lengthSlider->setValue(1000);
        dialog.mainView->setAnimationPlaying(true);
        clock.advance(250);
        QCOMPARE(dialog.mainView->progress(), 0.25);
        QCOMPARE(dialog.rightPanel->progress(), 0.25);
        dialog.resize(500, 400);
        // 0 and 1 are the counts where dividing by the frames, or by one less, would fail.
        for (int frames : {0, 1, 2, 8}) {
            dialog.framesSpinBox->setValue(frames);
            // The first round paints at 250, 1030 and 1280 ms, so one paint falls just past the
            // end of the sample; each later round adds 1030 ms.
            for (int advance : {0, 780, 250}) {
                clock.advance(advance);
                QVERIFY(!dialog.mainView->grab().isNull());
                QVERIFY(!dialog.rightPanel->grab().isNull());
            }
        }
        // A length of 0 must not turn progress into infinity or NaN through a division by it.
        dialog.lengthSlider->setValue(0);
        QVERIFY(qIsFinite(dialog.mainView->progress()));
    }
};

QTEST_MAIN(TestCurveEditor)
#include "tst_curveeditor.moc"
