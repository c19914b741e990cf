/*
 * Sends key presses and releases to a canvas and checks what each leaves behind: named undo steps,
 * key positions, selection, scene modes or a global setting. The tests built on EditCanvas add
 * their objects first, call show(), then reach the graphics items through item() to select them
 * and send keys with key(). Edits are judged on the model and the undo stack, and where undo
 * matters, on the bytes of the saved project. The last test works on ExampleCanvas instead,
 * because it needs a whole window with its properties form and job loop.
 */
#include <QtTest>

#include <QDoubleSpinBox>
#include <QUndoStack>

#include "document/longjob.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "panels/objectformwidget.h"
#include "support/examplecanvas.h"
#include "support/editcanvas.h"
#include "support/testsupport.h"

// Qt Test runs the private slots as tests, except initTestCase and those ending in _data. A slot
// with a _data twin runs once per row, and each QFETCH must use the name and type of a column
// added there.
class TestCanvasKeyboardEditing : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the settings are isolated before a canvas
    // is built.
    void initTestCase() { TestSupport::isolateSettings(); }

    // A burst of arrow presses, auto-repeated or not, moves the selection one unit each and is
    // written as one step when the key is released.
    void nudgeBurstIsOneStep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QPointF>("armAt");
        QTest::addColumn<QStringList>("steps");
        const QStringList armMoved{QStringLiteral("arm moved")};
        QTest::newRow("right, one selected") << int(Qt::Key_Right) << int(Qt::NoModifier) << 1 << QPointF(10, 0)
                                             << armMoved;
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << 1 << QPointF(0, -10) << armMoved;
        // Arrows on the keypad arrive with KeypadModifier set, which must not stop the nudge.
        QTest::newRow("keypad left") << int(Qt::Key_Left) << int(Qt::KeypadModifier) << 1 << QPointF(-10, 0)
                                     << armMoved;
        QTest::newRow("two selected") << int(Qt::Key_Down) << int(Qt::NoModifier) << 2 << QPointF(0, 10)
                                      << QStringList{QStringLiteral("2 objects moved")};
        // An empty list means that no step at all may reach the undo stack, not even one that
        // changes nothing.
        QTest::newRow("nothing selected") << int(Qt::Key_Right) << int(Qt::NoModifier) << 0 << QPointF(0, 0)
                                          << QStringList{};
        // Shift takes the arrows away from nudging, and the added keypad flag must not hide it:
        // arm stays at (0, 0).
        QTest::newRow("shift with keypad") << int(Qt::Key_Right) << int(Qt::ShiftModifier | Qt::KeypadModifier) << 1
                                           << QPointF(0, 0) << QStringList{};
    }

    // Ten presses reach the canvas: a plain one for i = 0 and nine marked as auto-repeat, each of
    // those after an auto-repeat release. At one unit a press, Right takes arm from (0, 0) to (10,
    // 0). Only the last release is a real one, so a canvas that closed the step on repeat releases
    // would list more than one step here.
    void nudgeBurstIsOneStep()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        QFETCH(QPointF, armAt);
        QFETCH(QStringList, steps);
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        Object* leg = canvas.addSprite(QStringLiteral("leg"), QPointF(100, 0));
        canvas.show();
        if (selected > 0)
            canvas.item(arm)->setSelected(true);
        if (selected > 1)
            canvas.item(leg)->setSelected(true);
        const QByteArray before = canvas.saved();
        const auto held = Qt::KeyboardModifiers(modifiers);
        for (int i = 0; i < 10; ++i) {
            // The keyboard's auto-repeat sends a release and a press for every repeat.
            if (i > 0)
                canvas.key(QEvent::KeyRelease, key, held, true);
            canvas.key(QEvent::KeyPress, key, held, i > 0);
        }
        canvas.key(QEvent::KeyRelease, key, held, false);

        QCOMPARE(canvas.steps(), steps);
        QCOMPARE(canvas.keyPos(arm, 0), armAt);
        // Rows without a step have nothing to undo. For the others one undo must give back the
        // whole burst, not just its last unit.
        if (!steps.isEmpty()) {
            canvas.stack.undo();
            QCOMPARE(canvas.saved(), before);
        }
    }

    // A child whose parent bone is selected too moves only with the parent.
    void selectedChildMovesWithItsParent()
    {
        // The hand's key is relative to its bone. The nudge takes the bone to 1 and leaves the
        // hand's key at 50, so the hand shows at 1 + 50 = 51. If both keys were moved, it would
        // show at 52.
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("bone"), QPointF(0, 0));
        Object* hand = canvas.addSprite(QStringLiteral("hand"), QPointF(50, 0), bone);
        canvas.show();
        canvas.item(bone)->setSelected(true);
        canvas.item(hand)->setSelected(true);
        canvas.key(QEvent::KeyPress, Qt::Key_Right);
        canvas.key(QEvent::KeyRelease, Qt::Key_Right);
        QCOMPARE(canvas.keyPos(bone, 0), QPointF(1, 0));
        QCOMPARE(canvas.keyPos(hand, 0), QPointF(50, 0));
        QCOMPARE(canvas.item(hand)->scenePos(), QPointF(51, 0));
    }

    // Shift+Up and Shift+Down change the level by one and stop at 50 and 2; the rows try both
    // limits and a step that lands on the lower one.
    void tessellationLevelStaysInRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("up from 25") << 25 << int(Qt::Key_Up) << 26;
        QTest::newRow("up at 50") << 50 << int(Qt::Key_Up) << 50;
        QTest::newRow("down at 2") << 2 << int(Qt::Key_Down) << 2;
        QTest::newRow("down from 3") << 3 << int(Qt::Key_Down) << 2;
    }

    void tessellationLevelStaysInRange()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, expected);
        EditCanvas canvas;
        canvas.show();
        // The level is a static shared by the whole process. It is put back before the comparison
        // because a failing QCOMPARE returns from the function at once, which would leave the
        // changed level to later tests.
        const int saved = KelvaneSettings::tessellationLevel;
        KelvaneSettings::tessellationLevel = from;
        canvas.key(QEvent::KeyPress, key, Qt::ShiftModifier);
        const int level = KelvaneSettings::tessellationLevel;
        KelvaneSettings::tessellationLevel = saved;
        QCOMPARE(level, expected);
    }

    // Shift makes the box keep the reference item's proportions; a degenerate item gives 1,
    // never a ratio the box could not multiply by.
    void shiftAspectRatio_data()
    {
        QTest::addColumn<double>("scaleX");
        QTest::addColumn<double>("scaleY");
        QTest::addColumn<double>("ratio");
        // The item's bounds take in the half pixel around its 40 x 20 picture.
        QTest::newRow("plain 40 x 20") << 1.0 << 1.0 << 21.0 / 41.0;
        // The ratio is scaled height over scaled width: 21 * 4 = 84 over 41 * 1 = 41.
        QTest::newRow("stretched") << 1.0 << 4.0 << 84.0 / 41.0;
        // A zero x scale makes the width 0, and dividing by it would give infinity; with both
        // scales zero it would be 0 / 0, not a number.
        QTest::newRow("zero x scale") << 0.0 << 1.0 << 1.0;
        QTest::newRow("both scales zero") << 0.0 << 0.0 << 1.0;
    }

    void shiftAspectRatio()
    {
        QFETCH(double, scaleX);
        QFETCH(double, scaleY);
        QFETCH(double, ratio);
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        ObjectGraphicsProxy* item = canvas.item(arm);
        // The scales are set on the item's current state alone, so no key changes and no undo step
        // is involved.
        item->currentInfo.setScaleX(scaleX);
        item->currentInfo.setScaleY(scaleY);
        // Names the reference item directly instead of through a selection; it has to be set
        // before Shift goes down, since the ratio is checked right after that press.
        canvas.scene()->transformBox()->setPrimaryChild(item);
        canvas.key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(canvas.scene()->transformBox()->keepAspect);
        QCOMPARE(canvas.scene()->transformBox()->aspectRatio, ratio);
        canvas.key(QEvent::KeyRelease, Qt::Key_Shift);
        QVERIFY(!canvas.scene()->transformBox()->keepAspect);
    }

    // O resets the one selected object's scale in a named step.
    void resetToDefaultSize()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        Timeline* line = canvas.fixture.timelineOf(arm);
        // Only the x scale is changed; y is checked later to show that the reset leaves it at 1.
        line->actualKeyFromTime(0, true, true)->displayInfo().setScaleX(3.0);
        canvas.show();
        canvas.item(arm)->setSelected(true);
        canvas.key(QEvent::KeyPress, Qt::Key_O);
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("reset arm to default size.")});
        const DisplayInfo info = line->actualKeyFromTime(0, true, true)->displayInfo();
        QCOMPARE(info.scaleX(), 1.0);
        QCOMPARE(info.scaleY(), 1.0);
    }

    // Z grows the selection to every descendant of the selected bones; Shift+Z to the ancestry.
    void selectionGrowsAlongBones()
    {
        EditCanvas canvas;
        Object* top = canvas.addBone(QStringLiteral("top"), QPointF(0, 0));
        Object* middle = canvas.addBone(QStringLiteral("middle"), QPointF(50, 0), top);
        Object* hand = canvas.addSprite(QStringLiteral("hand"), QPointF(50, 0), middle);
        canvas.show();
        canvas.item(top)->setSelected(true);
        canvas.key(QEvent::KeyPress, Qt::Key_Z);
        QVERIFY(canvas.item(middle)->isSelected());
        QVERIFY(canvas.item(hand)->isSelected());

        // Starts again from middle alone; otherwise top and hand would still be selected from the
        // first half and the checks below would prove nothing.
        canvas.scene()->clearSelection();
        canvas.item(middle)->setSelected(true);
        canvas.key(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier);
        QVERIFY(canvas.item(top)->isSelected());
        QVERIFY(!canvas.item(hand)->isSelected());
    }

    // B enters bone parenting mode only with exactly one bone selected; an auto-repeat release
    // keeps the mode, the real release leaves it and selects the bone again.
    void boneParentingWhileBHeld()
    {
        // With the bone and the sprite both selected, B must do nothing. That press is released
        // before the second try, so the next one counts as a new press.
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("bone"), QPointF(0, 0));
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(100, 100));
        canvas.show();
        canvas.item(bone)->setSelected(true);
        canvas.item(arm)->setSelected(true);
        canvas.key(QEvent::KeyPress, Qt::Key_B);
        QCOMPARE(canvas.scene()->boneParentingProxy, nullptr);
        canvas.key(QEvent::KeyRelease, Qt::Key_B);

        canvas.item(arm)->setSelected(false);
        canvas.key(QEvent::KeyPress, Qt::Key_B);
        QCOMPARE(canvas.scene()->boneParentingProxy, canvas.item(bone));
        // The last argument marks this release as auto-repeat, as the keyboard sends while B stays
        // down.
        canvas.key(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, true);
        QCOMPARE(canvas.scene()->boneParentingProxy, canvas.item(bone));
        canvas.key(QEvent::KeyRelease, Qt::Key_B);
        QCOMPARE(canvas.scene()->boneParentingProxy, nullptr);
        QVERIFY(canvas.item(bone)->isSelected());
    }

    // A key edit right after the click that selected an object undoes to the selection it
    // started from: the object stays selected and the properties form keeps showing it.
    void undoAfterAClickKeepsTheSelection_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("step");
        QTest::newRow("nudge") << int(Qt::Key_Right) << QStringLiteral("body moved");
        QTest::newRow("reset size") << int(Qt::Key_O) << QStringLiteral("reset body to default size.");
        QTest::newRow("delete") << int(Qt::Key_Delete) << QStringLiteral("object(s) deleted");
    }

    void undoAfterAClickKeepsTheSelection()
    {
        QFETCH(int, key);
        QFETCH(QString, step);
        ExampleCanvas example;
        QVERIFY(example.exposed);
        QUndoStack* stack = example.window->undoStack;
        QDoubleSpinBox* x = example.window->objectForm->ui.xSpinBox;
        // The test must start with nothing selected and the form disabled, so that what is seen
        // after the undo can only come from the click.
        QVERIFY(example.selectedNames().isEmpty());
        QVERIFY(!x->isEnabled());
        QVERIFY(example.click(QStringLiteral("body")));
        QCOMPARE(example.selectedNames(), QStringList{"body"});
        QVERIFY(x->isEnabled());
        const double shownX = x->value();
        // Counted after the click, so a step the click itself might add is not mistaken for the
        // edit's.
        const int steps = stack->count();

        // keyClick sends both press and release; the nudge needs the release to be written as a
        // step.
        QTest::keyClick(example.view(), Qt::Key(key));
        // A deletion runs as a job of the window's loop.
        QTRY_VERIFY(LongJob::running().isEmpty());
        // Its progress window, shown when it took long, gave the keys back to the editor.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(example.window));
        QCOMPARE(stack->count(), steps + 1);
        QCOMPARE(stack->undoText(), step);
        QTest::keyClick(example.view(), Qt::Key_Z, Qt::ControlModifier);

        // The index is back where it was while the redo text names the edit, so it was this step
        // that was undone and not the selection before it.
        QCOMPARE(stack->index(), steps);
        QCOMPARE(stack->redoText(), step);
        QCOMPARE(example.selectedNames(), QStringList{"body"});
        // The item is looked up by name again, not kept from before the edit, as one of the rows
        // deletes the object.
        QVERIFY(example.item(QStringLiteral("body"))->isSelected());
        QVERIFY(x->isEnabled());
        QCOMPARE(x->value(), shownX);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include below it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestCanvasKeyboardEditing)
#include "tst_canvaskeyboardediting.moc"
