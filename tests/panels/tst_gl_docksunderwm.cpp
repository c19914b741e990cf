#include <QtTest>
#include <QAbstractButton>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QWindow>

#include "app/keyshortcutdockwidget.h"
#include "app/kelvanewindow.h"
#include "app/undodockwidget.h"
#include "charmaps/ui/createcharactermapdialog.h"
#include "panels/animationlistdockwidget.h"
#include "panels/charactermapdockwidget.h"
#include "panels/objectformwidget.h"
#include "panels/palettedockwidget.h"
#include "panels/windowplacer.h"
#include "support/editorstart.h"
#include "support/menuclick.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"

namespace {

const int ROUNDS = 20;

// Waits until the window manager has mapped the window, the window placer has
// placed it once framed, and the manager has answered all the program asked of it
// then: a manager may move a window again after mapping it.
bool settled(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window, 30000))
        return false;
    const WindowPlacer* placer = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!placer)
            placer = top->findChild<WindowPlacer*>();
    }
    if (!placer || !QTest::qWaitFor([placer]() { return placer->waiting() == 0; }, 30000))
        return false;
    return WindowManagerRun::caughtUp();
}

// The greatest height the main window was given.
class TallestWindow : public QObject
{
public:
    int height = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && qobject_cast<KelvaneWindow*>(watched))
            height = qMax(height, static_cast<QResizeEvent*>(event)->size().height());
        return false;
    }
};

QRect menuBarOf(QMainWindow* window)
{
    QWidget* bar = window->menuWidget();
    return QRect(bar->mapToGlobal(QPoint()), bar->size());
}

// What is wrong with where a window stands; empty when it is wholly on the
// screen's free area, clear of the menu bar.
QString misplaced(QWidget* window, const QRect& bar)
{
    const QRect frame = window->frameGeometry();
    const QRect area = window->screen()->availableGeometry();
    QStringList faults;
    if (frame.topLeft() == QPoint(0, 0))
        faults << QStringLiteral("at (0, 0)");
    if (!area.contains(frame))
        faults << QStringLiteral("not inside the screen");
    if (frame.intersects(bar))
        faults << QStringLiteral("over the menu bar");
    const QSize least = window->minimumSizeHint();
    if (least.isValid() && (window->width() < least.width() || window->height() < least.height()))
        faults << QStringLiteral("smaller than its content allows");
    if (faults.isEmpty())
        return QString();
    return QStringLiteral("%1 at %2, %3 (%4 x %5): %6")
        .arg(window->windowTitle())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(faults.join(QStringLiteral(", ")));
}

QAbstractButton* dockButton(QDockWidget* dock, const char* name)
{
    return dock->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// The Window menu's entry for a dock.
QAction* windowMenuEntry(KelvaneWindow* window, QDockWidget* dock)
{
    for (QAction* entry : window->menuWindows->actions()) {
        if (entry->text() == dock->toggleViewAction()->text())
            return entry;
    }
    return nullptr;
}

// What keeps a dock out of the user's sight; empty when it is seen, whole, on top.
QString unseen(QDockWidget* dock)
{
    if (!dock->isVisible())
        return QStringLiteral("closed");
    const QRect shown(dock->mapToGlobal(QPoint()), dock->size());
    if (!dock->screen()->availableGeometry().contains(shown))
        return QStringLiteral("not on the screen");
    QWidget* top = QApplication::widgetAt(shown.center());
    if (top != dock && !dock->isAncestorOf(top))
        return QStringLiteral("under %1").arg(top ? top->window()->windowTitle() : QStringLiteral("nothing"));
    return QString();
}

}

// Under a real window manager (openbox on an X server of 1366 x 768), every
// floating dock and dialog the user opens stays where it was put: on the
// screen, clear of the menu bar, and a reopened dock where it was left; a dock
// lost behind another comes into view from the Window menu.
class TestDocksUnderWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void windowsStayClearOfTheMenuBar()
    {
        if (WindowManagerRun::underManager()) {
            playManyTimes();
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(QStringLiteral("windowsStayClearOfTheMenuBar"), 500000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void windowMenuBringsDocksIntoView()
    {
        if (WindowManagerRun::underManager()) {
            playLostDocks();
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure = WindowManagerRun::playFunction(QStringLiteral("windowMenuBringsDocksIntoView"), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void windowFitsTheScreenWhileDocksArrange()
    {
        if (WindowManagerRun::underManager()) {
            playStartOnASmallScreen();
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString failure =
            WindowManagerRun::playFunction(QStringLiteral("windowFitsTheScreenWhileDocksArrange"), 240000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    // The first project's docks arranged on a screen lower than they would all like: the
    // maximized window never grows past the screen meanwhile, and ends as tall as it began.
    void playStartOnASmallScreen()
    {
        TallestWindow tallest;
        qApp->installEventFilter(&tallest);
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!window->runningOpen() && window->objectForm->isVisible(), 60000);
        QVERIFY(WindowManagerRun::caughtUp());
        qApp->removeEventFilter(&tallest);
        const int screenHeight = window->screen()->availableGeometry().height();
        QVERIFY2(tallest.height > 0 && tallest.height <= screenHeight,
                 qPrintable(QStringLiteral("%1 px tall on a screen of %2").arg(tallest.height).arg(screenHeight)));
        QVERIFY(window->frameGeometry().height() <= screenHeight);
    }

    // The Animations dock lost behind the History tab, then behind the floating History
    // window, each time comes into view from its Window menu entry.
    void playLostDocks()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 30000);
        QVERIFY(WindowManagerRun::caughtUp());
        QMenuBar* menuBar = window->QMainWindow::menuBar();
        QDockWidget* history = window->historyWidget;
        QDockWidget* animations = window->animationWidget;
        QAction* entry = windowMenuEntry(window, animations);
        QVERIFY(entry);
        const auto bringBack = [&](const QString& how) {
            QVERIFY2(!unseen(animations).isEmpty(), qPrintable(how + QStringLiteral(": the dock is in view")));
            QVERIFY(entry->isChecked());
            QVERIFY(chooseFromMenu(menuBar, window->menuWindows, entry));
            QTRY_VERIFY2_WITH_TIMEOUT(unseen(animations).isEmpty(), qPrintable(how + QStringLiteral(": ")
                                                                                  + unseen(animations)),
                                      10000);
            QVERIFY(entry->isChecked());
        };

        // Behind the History tab.
        QTabBar* tabs = nullptr;
        int historyTab = -1;
        for (QTabBar* bar : window->findChildren<QTabBar*>()) {
            for (int i = 0; bar->isVisible() && i < bar->count(); ++i) {
                if (bar->tabText(i) == history->windowTitle()) {
                    tabs = bar;
                    historyTab = i;
                }
            }
        }
        QVERIFY(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(historyTab).center());
        bringBack(QStringLiteral("behind a tab"));
        if (QTest::currentTestFailed())
            return;

        // Both floated by a double-click on their title bars, History last and so on top.
        for (QDockWidget* dock : {animations, history}) {
            QTest::mouseDClick(dock, Qt::LeftButton, Qt::NoModifier, QPoint(10, dock->widget()->y() / 2));
            QTRY_VERIFY_WITH_TIMEOUT(dock->isFloating(), 10000);
            QVERIFY(settled(dock));
        }
        bringBack(QStringLiteral("behind a floating window"));
    }

    void playManyTimes()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        // Maximized and framed by the manager.
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 30000);
        QVERIFY(WindowManagerRun::caughtUp());
        const QRect bar = menuBarOf(window);
        QMenuBar* menuBar = window->QMainWindow::menuBar();

        QStringList faults;
        const auto check = [&](QWidget* shown, int round, const QString& how) {
            const QString fault = misplaced(shown, bar);
            if (!fault.isEmpty())
                faults << QStringLiteral("round %1, %2: %3").arg(round).arg(how, fault);
        };
        const QVector<QDockWidget*> docked{window->filePaletteWidget, window->historyWidget, window->objectForm,
                                           window->animationWidget};

        for (int round = 0; round < ROUNDS; ++round) {
            // A dock floated by its float button.
            QDockWidget* dock = docked.at(round % docked.size());
            if (!dock->isVisible())
                dock->raise();
            QAbstractButton* floatButton = dockButton(dock, "qt_dockwidget_floatbutton");
            QVERIFY(floatButton);
            QTRY_VERIFY_WITH_TIMEOUT(floatButton->isVisible(), 10000);
            QTest::mouseClick(floatButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dock->isFloating(), 10000);
            QVERIFY(settled(dock));
            check(dock, round, QStringLiteral("floated"));

            // Left near the top, closed, and opened again from the Window menu.
            const QPoint left(40 + 10 * round, bar.bottom() + 1 + round % 5);
            dock->move(left);
            QTRY_COMPARE_WITH_TIMEOUT(dock->frameGeometry().topLeft(), left, 10000);
            QTest::mouseClick(dockButton(dock, "qt_dockwidget_closebutton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dock->isVisible(), 10000);
            QVERIFY(chooseFromMenu(menuBar, window->menuWindows, windowMenuEntry(window, dock)));
            QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible(), 10000);
            QVERIFY(settled(dock));
            check(dock, round, QStringLiteral("reopened"));
            if (dock->frameGeometry().topLeft() != left)
                faults << QStringLiteral("round %1: %2 reopened at %3, %4, not where it was left, %5, %6")
                              .arg(round)
                              .arg(dock->windowTitle())
                              .arg(dock->frameGeometry().x())
                              .arg(dock->frameGeometry().y())
                              .arg(left.x())
                              .arg(left.y());
            // Docked again.
            QTest::mouseClick(dockButton(dock, "qt_dockwidget_floatbutton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dock->isFloating(), 10000);

            // The shortcut list, by its key.
            QWidget* shortcuts = window->shortcutWidget;
            QTest::keyClick(window, Qt::Key_Escape, Qt::ShiftModifier);
            QTRY_VERIFY_WITH_TIMEOUT(shortcuts->isVisible(), 10000);
            QVERIFY(settled(shortcuts));
            check(shortcuts, round, QStringLiteral("shortcut list"));
            QTest::keyClick(shortcuts, Qt::Key_Escape, Qt::ShiftModifier);
            QTRY_VERIFY_WITH_TIMEOUT(!shortcuts->isVisible(), 10000);

            // A new character map, from the character-map dock opened from the Window menu.
            CharacterMapDockWidget* charMaps = window->charMapWidget;
            if (!charMaps->isVisible()) {
                QVERIFY(chooseFromMenu(menuBar, window->menuWindows, windowMenuEntry(window, charMaps)));
                QTRY_VERIFY_WITH_TIMEOUT(charMaps->isVisible(), 10000);
                QVERIFY(settled(charMaps));
                check(charMaps, round, QStringLiteral("character maps"));
            }
            QTest::mouseClick(charMaps->ui.newMapButton, Qt::LeftButton);
            CreateCharacterMapDialog* edit = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((edit = charMaps->findChild<CreateCharacterMapDialog*>()) && edit->isVisible(),
                                     10000);
            QVERIFY(settled(edit));
            check(edit, round, QStringLiteral("edit character map"));
            QPointer<CreateCharacterMapDialog> closing(edit);
            QTest::mouseClick(edit->ui.cancelButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!closing, 10000);

            // No floating dock is ever out of reach.
            for (QDockWidget* any : window->findChildren<QDockWidget*>()) {
                if (any->isFloating() && any->isVisible())
                    check(any, round, QStringLiteral("floating"));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestDocksUnderWindowManager)
#include "tst_gl_docksunderwm.moc"
