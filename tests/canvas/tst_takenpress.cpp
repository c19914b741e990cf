#include <QtTest>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QStandardItem>
#include <QUndoStack>

#include "app/kelvanewindow.h"
#include "canvas/pivothandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "panels/bonewidget.h"
#include "panels/boneview.h"
#include "panels/objectformwidget.h"
#include "panels/palettedockwidget.h"
#include "support/examplecanvas.h"
#include "support/modelfixture.h"
#include "support/testsupport.h"
#include "support/viewmouse.h"

namespace {

// The example with "body" selected by a click and the pivot menu opened on it, once or more,
// by a right press sent through the window, as the window system sends it: the menu, open
// now, takes the release; Escape shuts it.
struct PivotMenuOpened : ExampleCanvas
{
    explicit PivotMenuOpened(int times = 1) : times(times)
    {
        if (!exposed || !click(QStringLiteral("body")))
            return;
        for (int i = 0; i < times; ++i)
            openAndShut();
    }
    void openAndShut()
    {
        TransformControlItemGroup* box = scene()->transformBox();
        const QPoint at =
            view()->viewport()->mapTo(window, view()->mapFromScene(box->pivotHandle->scenePos()));
        QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        if (QApplication::activePopupWidget() == menu && menu) {
            QTest::keyClick(menu, Qt::Key_Escape);
            ++shut;
        }
    }
    bool opened() const { return menu && shut == times && !QApplication::activePopupWidget(); }
    // A point on the name's row in the Hierarchy, scrolled into sight.
    QPoint rowOf(const QString& name) const
    {
        BoneView* tree = window->boneWidget->ui.treeView;
        QStandardItem* row = tree->indexByName(name);
        if (!row)
            return QPoint();
        tree->scrollTo(row->index());
        const QRect shown = tree->visualRect(row->index()).intersected(tree->viewport()->rect());
        return shown.isEmpty() ? QPoint() : shown.center();
    }

    QPointer<QMenu> menu;
    const int times;
    int shut = 0;
};

}

// A press whose release never reaches the canvas (a menu or another window takes it) still
// ends there, as the release a user makes where the pointer was last seen.
class TestTakenPress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // After the pivot menu, a value typed for an object picked in the Hierarchy undoes to the
    // selection the edit started from, not to the one of the press the menu took.
    void undoAfterThePivotMenuKeepsTheEditsSelection()
    {
        PivotMenuOpened example;
        QVERIFY(example.opened());
        QCOMPARE(example.selectedNames(), QStringList{"body"});

        BoneView* tree = example.window->boneWidget->ui.treeView;
        const QPoint face = example.rowOf(QStringLiteral("face"));
        QVERIFY(!face.isNull());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, face);
        QCOMPARE(example.selectedNames(), QStringList{"face"});
        QDoubleSpinBox* x = example.window->objectForm->ui.xSpinBox;
        QVERIFY(x->isEnabled());
        x->setFocus();
        QTest::keyClick(x, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(x, QString::number(x->value() + 7));
        QTest::keyClick(x, Qt::Key_Return);
        QUndoStack* stack = example.window->undoStack;
        QCOMPARE(stack->undoText(), QStringLiteral("face moved"));

        example.window->actionUndo->trigger();
        QCOMPARE(stack->redoText(), QStringLiteral("face moved"));
        QCOMPARE(example.selectedNames(), QStringList{"face"});
    }

    // The first Ctrl-click after the pivot menu, shut once or more on the same canvas, adds to
    // the selection like any other.
    void ctrlClickAfterThePivotMenuSelects_data()
    {
        QTest::addColumn<int>("openings");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
    }
    void ctrlClickAfterThePivotMenuSelects()
    {
        QFETCH(int, openings);
        PivotMenuOpened example(openings);
        QVERIFY(example.opened());
        ObjectGraphicsProxy* face = example.item(QStringLiteral("face"));
        QVERIFY(face);
        const QPointF on = example.pointOnTop(face);
        QVERIFY(!std::isnan(on.x()));
        QTest::mouseClick(example.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          example.view()->mapFromScene(on));
        QCOMPARE(example.selectedNames(), QStringList({"body", "face"}));
    }

    // An Alt press on the empty canvas that another window's focus ends is a click, which
    // makes nothing: the point tool's preview shown by the press and the bone tool's shown by
    // a short drag both go, and nothing is written, not even when the button comes up at last.
    void altClickEndedByAnotherWindowMakesNothing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("drag");
        QTest::newRow("point, press") << 2 << 0;
        QTest::newRow("bone, short drag") << 0 << 4;
    }
    void altClickEndedByAnotherWindowMakesNothing()
    {
        QFETCH(int, tool);
        QFETCH(int, drag);
        ExampleCanvas example;
        QVERIFY(example.exposed);
        QComboBox* tools = example.window->filePaletteWidget->ui.comboBox;
        QTest::keyClick(tools, Qt::Key_Home);
        for (int i = 0; i < tool; ++i)
            QTest::keyClick(tools, Qt::Key_Down);
        QCOMPARE(tools->currentIndex(), tool);
        QUndoStack* stack = example.window->undoStack;
        const QStringList before = undoTexts(*stack);

        // Empty canvas near the viewport's corner, away from the character.
        QWidget* viewport = example.view()->viewport();
        const QPoint at(60, 60);
        QVERIFY(!example.view()->itemAt(at) && !example.view()->itemAt(at + QPoint(drag, 0)));
        const QPoint inWindow = viewport->mapTo(example.window, at);
        QTest::mousePress(example.window->windowHandle(), Qt::LeftButton, Qt::AltModifier, inWindow);
        if (drag)
            ViewMouse::send(viewport, QEvent::MouseMove, at + QPoint(drag, 0), Qt::NoButton, Qt::LeftButton,
                            Qt::AltModifier);
        QVERIFY(example.scene()->spawnPreview);

        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!example.scene()->spawnPreview);
        QCOMPARE(undoTexts(*stack), before);

        QTest::mouseRelease(example.window->windowHandle(), Qt::LeftButton, Qt::AltModifier, inWindow);
        QCOMPARE(undoTexts(*stack), before);
        QVERIFY(!example.scene()->spawnPreview);
    }

    // A Ctrl press that another window's focus ends is a Ctrl-click: it toggles the pressed
    // object and keeps the rest of the selection, also when the button comes up at last.
    void ctrlClickEndedByAnotherWindowKeepsTheSelection_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("adds") << QStringList{"body"} << "face" << QStringList({"body", "face"});
        QTest::newRow("takes away") << QStringList({"body", "face"}) << "body" << QStringList{"face"};
    }
    void ctrlClickEndedByAnotherWindowKeepsTheSelection()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, pressed);
        QFETCH(QStringList, after);
        ExampleCanvas example;
        QVERIFY(example.exposed);
        QVERIFY(example.click(before.first()));
        for (int i = 1; i < before.size(); ++i) {
            ObjectGraphicsProxy* more = example.item(before.at(i));
            QVERIFY(more);
            const QPointF on = example.pointOnTop(more);
            QVERIFY(!std::isnan(on.x()));
            QTest::mouseClick(example.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              example.view()->mapFromScene(on));
        }
        QCOMPARE(example.selectedNames(), before);

        ObjectGraphicsProxy* target = example.item(pressed);
        QVERIFY(target);
        const QPointF on = example.pointOnTop(target);
        QVERIFY(!std::isnan(on.x()));
        const QPoint inWindow =
            example.view()->viewport()->mapTo(example.window, example.view()->mapFromScene(on));
        QTest::mousePress(example.window->windowHandle(), Qt::LeftButton, Qt::ControlModifier, inWindow);

        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_COMPARE(example.selectedNames(), after);

        QTest::mouseRelease(example.window->windowHandle(), Qt::LeftButton, Qt::ControlModifier, inWindow);
        QCOMPARE(example.selectedNames(), after);
    }

    // A panel waits in a dialog while the canvas handles a mouse event: the press of a click
    // that selects "body", or the release of a drag of "body" that keys its move. The window
    // loses the focus meanwhile; the click's button comes up over the dialog, unseen by the
    // canvas. The press still ends once, and back in the window the next click selects what it
    // clicks.
    void focusLostWhileACanvasHandlerRuns_data()
    {
        QTest::addColumn<int>("drag");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("press of a click") << 0 << QStringList();
        QTest::newRow("release of a drag") << 30 << QStringList{"body moved"};
    }
    void focusLostWhileACanvasHandlerRuns()
    {
        QFETCH(int, drag);
        QFETCH(QStringList, steps);
        ExampleCanvas example;
        QVERIFY(example.exposed);
        // A drag moves the selection: "body" is selected first.
        if (drag)
            QVERIFY(example.click(QStringLiteral("body")));
        ObjectGraphicsProxy* body = example.item(QStringLiteral("body"));
        QVERIFY(body);
        const QPointF on = example.pointOnTop(body);
        QVERIFY(!std::isnan(on.x()));
        QWidget* viewport = example.view()->viewport();
        const QPoint at = example.view()->mapFromScene(on);
        const QPoint from = viewport->mapTo(example.window, at);
        QUndoStack* stack = example.window->undoStack;
        const QStringList before = undoTexts(*stack);

        bool waited = false;
        auto panel = [&]() {
            if (waited)
                return;
            waited = true;
            QDialog dialog(example.window);
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QTest::qWaitFor([&dialog]() { return QApplication::activeWindow() == &dialog; }));
            if (!drag)
                QTest::mouseRelease(example.window->windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
            // The dialog stays up a moment: what the focus loss queued runs meanwhile.
            QTest::qWait(50);
        };
        // The click's press selects; the drag's release keys.
        const QMetaObject::Connection waits =
            drag ? connect(stack, &QUndoStack::indexChanged, this, panel)
                 : connect(example.scene(), &QGraphicsScene::selectionChanged, this, panel);
        QTest::mousePress(example.window->windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; drag && step <= 3; ++step)
            ViewMouse::send(viewport, QEvent::MouseMove, at + QPoint(drag * step / 3, 0), Qt::NoButton,
                            Qt::LeftButton, Qt::NoModifier);
        if (drag)
            QTest::mouseRelease(example.window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                from + QPoint(drag, 0));
        disconnect(waits);
        QVERIFY(waited);
        QCOMPARE(example.selectedNames(), QStringList{"body"});

        example.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(example.window));
        QCOMPARE(undoTexts(*stack), before + steps);
        QVERIFY(example.click(QStringLiteral("face")));
        QCOMPARE(example.selectedNames(), QStringList{"face"});
        QCOMPARE(undoTexts(*stack), before + steps);
    }
};

QTEST_MAIN(TestTakenPress)
#include "tst_takenpress.moc"
