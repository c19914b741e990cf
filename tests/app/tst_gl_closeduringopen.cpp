#include <QtTest>
#include <QMenuBar>
#include <QWindow>

#include <memory>

#include "app/kelvanewindow.h"
#include "support/closewhileloading.h"
#include "support/editorstart.h"
#include "support/menuclick.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "support/windowmanagerrun.h"

// Last: X11's macros clash with Qt's names.
#include "support/managerclose.h"

namespace {

enum Way { ManagerToWindow, ManagerToProgress, QuitKeyInWindow, QuitKeyInProgress };

}

// Under a real window manager (openbox), a close asked while a large project opens (from
// File > Open, or named on the command line at the start), by the manager to the main window
// or to the open's progress, or by Ctrl+Q in either, ends the program: the open is cancelled
// and the window closes, with no project half read and no decode left running.
class TestCloseDuringOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void closeEndsTheOpen_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("way");
        QTest::newRow("menu, the manager to the window") << true << int(ManagerToWindow);
        QTest::newRow("menu, the manager to the progress") << true << int(ManagerToProgress);
        QTest::newRow("menu, Ctrl+Q in the window") << true << int(QuitKeyInWindow);
        QTest::newRow("menu, Ctrl+Q in the progress") << true << int(QuitKeyInProgress);
        QTest::newRow("start, the manager to the window") << false << int(ManagerToWindow);
        QTest::newRow("start, the manager to the progress") << false << int(ManagerToProgress);
    }
    void closeEndsTheOpen()
    {
        if (WindowManagerRun::underManager()) {
            QFETCH(bool, fromMenu);
            QFETCH(int, way);
            closeDuringOpen(fromMenu, Way(way));
            return;
        }
        const QString missing = WindowManagerRun::missing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        const QString function =
            QStringLiteral("closeEndsTheOpen:") + QString::fromLatin1(QTest::currentDataTag());
        const QString failure = WindowManagerRun::playFunction(function, 150000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private:
    void closeDuringOpen(bool fromMenu, Way way)
    {
        CloseWhileLoading loading;
        const QByteArray onDisk = TestSupport::fileBytes(loading.path);
        QVERIFY(!onDisk.isEmpty());
        ScriptedPrompts prompts;
        std::unique_ptr<EditorStart> start;
        if (fromMenu) {
            start = std::make_unique<EditorStart>();
        } else {
            start = std::make_unique<EditorStart>(QStringList{loading.path}, QVariantMap(), false);
        }
        KelvaneWindow* window = start->window;
        QVERIFY(QTest::qWaitForWindowExposed(window, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 30000);
        if (fromMenu) {
            prompts.openFileLists << QStringList{loading.path};
            QVERIFY(chooseFromMenu(window->QMainWindow::menuBar(), window->menuFile, window->actionLoad_Project));
        }
        QVERIFY(loading.whileOpening(window));
        QTRY_VERIFY_WITH_TIMEOUT(!loading.progress->windowHandle()->frameMargins().isNull(), 30000);
        switch (way) {
        case ManagerToWindow:
            QVERIFY(closeAsTheManagerAsks(window->winId()));
            break;
        case ManagerToProgress:
            QVERIFY(closeAsTheManagerAsks(loading.progress->winId()));
            break;
        case QuitKeyInWindow:
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            break;
        case QuitKeyInProgress:
            loading.progress->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(loading.progress));
            QTest::keyClick(loading.progress, Qt::Key_Q, Qt::ControlModifier);
            break;
        }
        loading.verifyClosedForGood(window);
        // Nothing wrote the project: not the open, not the close.
        QCOMPARE(TestSupport::fileBytes(loading.path), onDisk);
        const QFileInfo project(loading.path);
        QCOMPARE(project.dir().entryList(QDir::Files), QStringList{project.fileName()});
    }
};

QTEST_MAIN(TestCloseDuringOpen)
#include "tst_gl_closeduringopen.moc"
