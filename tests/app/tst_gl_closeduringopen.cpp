#include <QtTest>
#include <QProgressDialog>
#include <QStatusBar>

#include <memory>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/loadingproject.h"
#include "support/testsupport.h"

// Last: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace {

// Asks for the window's close as a window manager does for its title bar's close or
// Alt+F4: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind, sent by another client.
bool closeAsTheManagerAsks(WId window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, Window(window), False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

KelvaneWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<KelvaneWindow*>(widget))
            return window;
    return nullptr;
}

}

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
        const LoadingProject project;
        const LoadingShownAtOnce atOnce;
        GatedDecodes decodes;
        bool sent = false;
        bool kept = false;
        bool openAfterClose = false;
        bool decodesStopped = false;
        WhileLoading loading([&](QProgressDialog* progress) {
            KelvaneWindow* window = mainWindow();
            sent = QTest::qWaitFor([&]() { return decodes.entered.load() > 0; })
                   && closeAsTheManagerAsks(toProgress ? progress->winId() : window->winId());
            // The open waits here, its progress up, until the close is told or never will be.
            kept = sent && QTest::qWaitFor([&]() {
                       return window->statusBar()->currentMessage().contains(QLatin1String("running job"));
                   }, 20000);
            openAfterClose = window->isVisible() && progress->isVisible();
            // The decodes sent stop at once, while the open goes on.
            decodesStopped = QTest::qWaitFor([&]() { return decodes.cancelSeen.load() == decodes.entered.load(); });
        });
        EditorStart start({project.path()});
        KelvaneWindow* window = start.window;
        QCOMPARE(loading.shown, 1);
        QVERIFY(sent);
        QVERIFY(kept);
        QVERIFY(openAfterClose);
        QVERIFY(decodesStopped);
        QCOMPARE(KelvaneWindow::kelx->projectFileName, project.path());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_COMPARE(decodes.cancelSeen.load(), decodes.entered.load());
        QTest::qWait(50);
        QVERIFY(!window->isVisible());
        QCOMPARE(decodes.cancelSeen.load(), decodes.entered.load());
    }
};

QTEST_MAIN(TestCloseDuringOpen)
#include "tst_gl_closeduringopen.moc"
