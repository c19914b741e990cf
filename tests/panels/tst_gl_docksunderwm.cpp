#include <QtTest>
#include <QAbstractButton>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "app/keyshortcutdockwidget.h"
#include "app/kelvanewindow.h"
#include "app/undodockwidget.h"
#include "charmaps/ui/createcharactermapdialog.h"
#include "panels/animationlistdockwidget.h"
#include "panels/charactermapdockwidget.h"
#include "panels/objectformwidget.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"

namespace {

const int ROUNDS = 20;

// Waits until the window manager has mapped the window and a while longer: a
// manager may move a window again after mapping it.
bool settled(QWidget* window)
{
    if (!QTest::qWaitForWindowExposed(window, 30000))
        return false;
    QTest::qWait(300);
    return true;
}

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

// Opens a menu of the menu bar and clicks one of its entries, as a user does.
bool chooseFromMenu(QMenuBar* bar, QMenu* menu, QAction* action)
{
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu]() { return menu->isVisible(); }, 10000))
        return false;
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

}

// Under a real window manager (openbox on an X server of 1366 x 768), every
// floating dock and dialog the user opens stays where it was put: on the
// screen, clear of the menu bar, and a reopened dock where it was left.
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
        const QString failure = WindowManagerRun::playFunction(QStringLiteral("windowsStayClearOfTheMenuBar"), 420000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    void playManyTimes()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        // Maximized and framed by the manager.
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 30000);
        QTest::qWait(500);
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
            QVERIFY(chooseFromMenu(menuBar, window->menuWindows, dock->toggleViewAction()));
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
                QVERIFY(chooseFromMenu(menuBar, window->menuWindows, charMaps->toggleViewAction()));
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
