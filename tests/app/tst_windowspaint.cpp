/*
 * Opens an example project, hides one dock, brings it back the way a user would, and waits until
 * it has really painted. Each data row names a dock, and the name also picks the route: a button
 * click, the help menu, a key press or an entry of the Window menu. The paint counter is attached
 * while the dock is hidden, so the count belongs to the new showing.
 */
#include <QtTest>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/helpwidget.h"
#include "app/keyshortcutdockwidget.h"
#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/secondcanvasdockwidget.h"
#include "panels/animationlistdockwidget.h"
#include "panels/charactermapdockwidget.h"
#include "support/editorstart.h"
#include "support/menuclick.h"
#include "support/paintcounter.h"
#include "support/testsupport.h"

namespace {

// The Window menu's entry for a dock.
QAction* windowMenuEntry(KelvaneWindow* window, QDockWidget* dock)
{
    // Entries are matched by their text, not by action identity, and the first match wins. The
    // caller has to check for null.
    for (QAction* entry : window->menuWindows->actions()) {
        if (entry->text() == dock->toggleViewAction()->text())
            return entry;
    }
    return nullptr;
}

// The fixed names are tried first and lead to docks the window or its canvas holds by pointer; any
// other name is searched among the window's child docks by title. An unknown name gives null.
QDockWidget* dockNamed(KelvaneWindow* window, const QString& name)
{
    if (name == QLatin1String("Character Maps button"))
        return window->charMapWidget;
    if (name == QLatin1String("Help"))
        return window->helpWidget;
    if (name == QLatin1String("Shortcut List"))
        return window->shortcutWidget;
    if (name == QLatin1String("Second View"))
        return window->canvas->secondView();
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (dock->windowTitle() == name)
            return dock;
    }
    return nullptr;
}

}

// Every dock and window that the Window menu, a menu command, a key or a dock's button shows
// paints its content once shown after the first project has opened, docked or floating.
class TestWindowsPaint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void shownWindowsPaint_data()
    {
        QTest::addColumn<QString>("shown");
        for (const char* entry : {"Z-order", "Timeline", "Animations", "Palette", "History", "Hierarchy",
                                  "Second View", "Object Properties", "Character Maps"})
            QTest::newRow(entry) << QString::fromLatin1(entry);
        // The Animations dock's Char Maps button, Help > Help and the shortcut list's key.
        for (const char* other : {"Character Maps button", "Help", "Shortcut List"})
            QTest::newRow(other) << QString::fromLatin1(other);
    }
    void shownWindowsPaint()
    {
        QFETCH(QString, shown);
        // Built anew for each row, so a dock shown or hidden by one row does not affect the next.
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(start.opened);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QDockWidget* dock = dockNamed(window, shown);
        QVERIFY(dock);
        QVERIFY(window->updatesEnabled());
        // As the dock will be once shown: the window it is docked in, or its own.
        QVERIFY2(dock->updatesEnabled(), dock->isFloating() ? "floating" : "docked");

        // A dock still on screen would pass the visibility check below without the command having
        // done anything.
        dock->hide();
        QTRY_VERIFY(!dock->isVisible());
        PaintCounter counted(dock, true);
        QMenuBar* bar = window->QMainWindow::menuBar();
        if (shown == QLatin1String("Character Maps button")) {
            // The Animations dock may lie behind another tab; the button has to be visible before
            // it can take the click.
            window->animationWidget->raise();
            QTRY_VERIFY(window->animationWidget->ui.charMapButton->isVisible());
            QTest::mouseClick(window->animationWidget->ui.charMapButton, Qt::LeftButton);
        } else if (shown == QLatin1String("Help")) {
            QVERIFY(chooseFromMenu(bar, window->menuAbout, window->actionHelp));
        } else if (shown == QLatin1String("Shortcut List")) {
            // Window shortcuts in Qt fire only in the active window, so the key must wait for
            // activation.
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Escape, Qt::ShiftModifier);
        } else {
            QAction* entry = windowMenuEntry(window, dock);
            QVERIFY(entry);
            QVERIFY(chooseFromMenu(bar, window->menuWindows, entry));
        }
        QTRY_VERIFY(dock->isVisible());
        // window() is the main window for a docked dock and the dock itself for a floating one.
        QVERIFY(QTest::qWaitForWindowExposed(dock->window()));
        // Being visible does not prove painting: the paint event comes later through the event
        // loop, so this retries until one is counted.
        QTRY_VERIFY2(counted.paints > 0, qPrintable(dock->windowTitle() + QStringLiteral(" shown, never painted")));
    }
};

QTEST_MAIN(TestWindowsPaint)
#include "tst_windowspaint.moc"
