/*
 * Checks where dialogs and floating docks are put on the screen, at three levels. placedFrame is
 * tested as plain arithmetic on rectangles, WindowPlacer by the number of windows it has waiting,
 * and the default-pivot editor by a double-click in a running main window. For the last,
 * EditorWatch records show and hide events while a timer reads the open editor from inside its
 * modal loop, and the results are compared after the editor has closed.
 */
#include <QtTest>
#include <QDialog>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>

#include "app/kelvanewindow.h"
#include "panels/filevieweditor.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/pivotlabel.h"
#include "panels/palettedockwidget.h"
#include "panels/windowplacement.h"
#include "panels/windowplacer.h"
#include "support/editorstart.h"
#include "support/examplefilerow.h"
#include "support/testsupport.h"

namespace {

// Counts the show and hide events of every default-pivot editor and notes
// where it stood when shown.
class EditorWatch : public QObject
{
public:
    // A filter on the application sees the events of all widgets in this thread, so the editor is
    // caught without a pointer to it. It must be installed before the double-click that opens the
    // editor.
    EditorWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (qobject_cast<FileViewEditor*>(watched)) {
            auto* editor = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show) {
                ++shows;
                // pos() includes the window frame and size() does not. The test builds runAt the
                // same way, so the two can be compared.
                shownAt = QRect(editor->pos(), editor->size());
            } else if (event->type() == QEvent::Hide) {
                ++hides;
            }
        }
        // Returning false lets the event go on to the widget, so watching changes nothing.
        return false;
    }
    int shows = 0;
    int hides = 0;
    QRect shownAt;
};

}

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The expected frames follow from the room left beside the menu bar. The bar ends at 24 + 22 =
    // 46, which leaves 768 - 46 = 722 pixels: a height of 810 is cut to 722, while 700 is kept and
    // only moved down to 46.
    void placedFrames_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("menuBar");
        QTest::addColumn<QRect>("placed");
        const QRect small(0, 0, 1366, 768);
        // A maximized window under a window manager's title bar.
        const QRect bar(0, 24, 1366, 22);
        QTest::newRow("fits where wanted") << QRect(300, 200, 423, 345) << small << bar << QRect(300, 200, 423, 345);
        QTest::newRow("taller than the screen, at the corner")
            << QRect(0, 0, 1124, 810) << small << bar << QRect(0, 46, 1124, 722);
        QTest::newRow("over the menu bar, room below")
            << QRect(0, 0, 508, 700) << small << bar << QRect(0, 46, 508, 700);
        QTest::newRow("exactly the room below the bar")
            << QRect(0, 30, 508, 722) << small << bar << QRect(0, 46, 508, 722);
        // A frame that fits is moved, not cut: 1366 - 423 = 943 here, and 768 - 200 = 568 for the
        // bottom edge below.
        QTest::newRow("past the right edge") << QRect(1246, 60, 423, 345) << small << bar << QRect(943, 60, 423, 345);
        QTest::newRow("past the bottom") << QRect(100, 700, 300, 200) << small << bar << QRect(100, 568, 300, 200);
        QTest::newRow("left of and above the screen")
            << QRect(-50, -80, 300, 200) << small << bar << QRect(0, 46, 300, 200);
        // An empty menu bar rectangle takes no room, so the whole area is used.
        QTest::newRow("wider and taller than the screen")
            << QRect(10, 10, 2000, 1000) << small << QRect() << QRect(0, 0, 1366, 768);
        QTest::newRow("no menu bar") << QRect(0, 0, 1124, 810) << small << QRect() << QRect(0, 0, 1124, 768);
        // The area starts at 32, and the bar ends at 56 + 22 = 78, leaving 768 - 78 = 690.
        QTest::newRow("free area below a panel")
            << QRect(0, 0, 508, 820) << QRect(0, 32, 1366, 736) << QRect(0, 56, 1366, 22)
            << QRect(0, 78, 508, 690);
        QTest::newRow("second screen") << QRect(1900, 0, 508, 820) << QRect(1920, 0, 1920, 1080) << QRect()
                                       << QRect(1920, 0, 508, 820);
        // The room ends at the bar's top edge, so the frame starts at 740 - 300 = 440.
        QTest::newRow("bar at the bottom: above it")
            << QRect(0, 600, 400, 300) << small << QRect(0, 740, 1366, 28) << QRect(0, 440, 400, 300);
    }
    void placedFrames()
    {
        QFETCH(QRect, wanted);
        QFETCH(QRect, area);
        QFETCH(QRect, menuBar);
        QFETCH(QRect, placed);
        QCOMPARE(placedFrame(wanted, area, menuBar), placed);
    }

    // A dialog or floating dock destroyed after it is shown and before the window system
    // exposes it takes its place in the placer's queue with it: nothing is left to be taken
    // for a later window that gets the same address.
    void destroyedBeforeExposed_data()
    {
        QTest::addColumn<bool>("dock");
        QTest::newRow("dialog") << false;
        QTest::newRow("floating dock") << true;
    }
    void destroyedBeforeExposed()
    {
        QFETCH(bool, dock);
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Made after the main window is exposed, so that window does not count as waiting, and
        // before the dialog or dock is shown, so that one does.
        WindowPlacer placer;
        QWidget* shown = nullptr;
        if (dock) {
            auto* floating = new QDockWidget(QStringLiteral("Floating"), &main);
            main.addDockWidget(Qt::RightDockWidgetArea, floating);
            // Floating makes the dock a window of its own, which has to be exposed like a dialog.
            floating->setFloating(true);
            shown = floating;
        } else {
            shown = new QDialog(&main);
        }
        shown->show();
        // No events are processed between show() and the delete below, so the window is still
        // waiting at that point. The message covers a platform that exposes at once.
        QVERIFY2(placer.waiting() == 1, "exposed as it was shown");
        delete shown;
        QCOMPARE(placer.waiting(), 0);
    }

    // A double-click on an image in the file list opens the default-pivot
    // editor shown once, already at its final place, on the screen's free
    // area: it is never shown and hidden again before it runs.
    void pivotEditorIsShownOnceInPlace()
    {
        ExampleStart start;
        FileView* view = start.window->filePaletteWidget->fileview();
        const QModelIndex row = exampleFileRow(start, QStringLiteral("images/torso.png"));
        QVERIFY(row.isValid());
        // The click needs the row's rectangle, which is there only once the view has laid the row
        // out.
        QTRY_VERIFY(view->visualRect(row).isValid());

        EditorWatch watch;
        int showsWhenRun = -1;
        int hidesWhenRun = -1;
        QRect runAt;
        QRect area;
        QRect bar;
        QSize imageArea;
        QSize imageShown;
        QTimer closer;
        closer.setInterval(0);
        // The editor is modal, so the double-click does not return until it closes. This timer
        // fires inside the editor's event loop, the one place where the open editor can be
        // examined.
        connect(&closer, &QTimer::timeout, this, [&]() {
            auto* editor = qobject_cast<FileViewEditor*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            closer.stop();
            // Copied before reject(), which hides the editor and would raise the hide count.
            showsWhenRun = watch.shows;
            hidesWhenRun = watch.hides;
            runAt = QRect(editor->pos(), editor->size());
            area = editor->screen()->availableGeometry();
            // Mapped to global coordinates, as the editor's frame geometry is in those too.
            bar = QRect(start.window->menuWidget()->mapToGlobal(QPoint()), start.window->menuWidget()->size());
            QVERIFY(area.contains(editor->frameGeometry()));
            QVERIFY(!editor->frameGeometry().intersects(bar));
            // Once laid out as shown, the image area keeps the size of the image it shows.
            QCoreApplication::sendPostedEvents(editor, QEvent::LayoutRequest);
            // Stored for the comparison that follows once the editor has closed.
            imageArea = editor->ui.pivotIcon->size();
            imageShown = editor->ui.pivotIcon->sizeHint();
            editor->reject();
        });
        closer.start();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
        // The counters start at -1, so an editor that never opened fails here.
        QCOMPARE(showsWhenRun, 1);
        QCOMPARE(hidesWhenRun, 0);
        QCOMPARE(watch.shownAt, runAt);
        QVERIFY(!runAt.isEmpty());
        // Two unset sizes would compare equal, so the image's size is checked first.
        QVERIFY(!imageShown.isEmpty());
        QCOMPARE(imageArea, imageShown);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
