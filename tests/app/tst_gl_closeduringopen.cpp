#include <QtTest>
#include <QProgressDialog>
#include <QStatusBar>

#include "app/kelvanewindow.h"
#include "panels/filebusywidget.h"
#include "panels/fileview.h"
#include "support/closewhileloading.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

// Last: X11's macros clash with Qt's names.
#include "support/managerclose.h"

// On an X server, the window manager's close of the main window while the "Loading" progress
// of its project blocks it (Qt drops that one), or of the progress itself, is kept: the open
// goes on, then the window closes for good with no decode left running.
class TestCloseDuringOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (runs under xvfb-run)");
    }

    void managerCloseWhileLoadingShows_data()
    {
        QTest::addColumn<bool>("toProgress");
        QTest::newRow("the window") << false;
        QTest::newRow("the progress") << true;
    }
    void managerCloseWhileLoadingShows()
    {
        QFETCH(bool, toProgress);
        bool kept = false;
        CloseWhileLoading loading([&](KelvaneWindow* window, QProgressDialog* progress) {
            if (!closeAsTheManagerAsks(toProgress ? progress->winId() : window->winId()))
                return false;
            // The open waits here, its progress up, until the close is told or never will be.
            kept = QTest::qWaitFor([&]() {
                return window->statusBar()->currentMessage().contains(QLatin1String("running job"));
            }, 20000);
            return true;
        });
        EditorStart start({loading.project.path()});
        QVERIFY(kept);
        loading.verifyClosedForGood(start.window);
    }

    // A job that holds the thread all the while its progress shows: the manager's close of the
    // progress is read only once the progress has gone, and still closes the window.
    void managerCloseReadOnceTheProgressIsGone()
    {
        EditorStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* progress = new QProgressDialog(QStringLiteral("Loading"), QString(), 0, 10, window);
        progress->setWindowModality(Qt::WindowModal);
        window->closeWithJob(progress);
        window->beginLongJob();
        progress->show();
        QVERIFY(QTest::qWaitForWindowExposed(progress));
        QVERIFY(closeAsTheManagerAsks(progress->winId()));
        delete progress;
        window->endLongJob();
        QTRY_VERIFY(!window->isVisible());
    }

    // The Files tab's busy box, up while the folder of a project just handed to it loads, alike.
    void managerCloseReadOnceTheBusyBoxIsGone()
    {
        ExampleStart start;
        KelvaneWindow* window = start.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* files = window->findChild<FileView*>();
        QVERIFY(files);
        files->setKelxData(KelvaneWindow::kelx);
        QPointer<FileBusyWidget> box = files->busyWidget;
        QVERIFY(box && box->isVisible());
        QVERIFY(closeAsTheManagerAsks(box->winId()));
        // The folder loaded: the box goes before the close is read.
        files->handle_ready();
        QVERIFY(!box);
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestCloseDuringOpen)
#include "tst_gl_closeduringopen.moc"
