#include <QtTest>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

#include <memory>

#include "app/kelvanewindow.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/projectopenjob.h"
#include "document/ui/jobprogresswindow.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/timeline.h"
#include "panels/animationlistdockwidget.h"
#include "panels/filebusywidget.h"
#include "panels/fileview.h"
#include "panels/objectsinframewidget.h"
#include "support/closewhileloading.h"
#include "support/editorstart.h"
#include "support/largeproject.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// What a project shows once it is open: its one entity's sprites and their keys.
struct Shown
{
    int sprites = -1;
    int keys = -1;
};

Shown shownProject(KelxData* document)
{
    Shown shown;
    Animation* animation = document->entityCount() == 1 ? document->entity(0)->animation(0) : nullptr;
    if (!animation)
        return shown;
    shown.sprites = animation->timelineCount();
    shown.keys = 0;
    for (int t = 0; t < animation->timelineCount(); ++t)
        shown.keys += animation->timeline(t)->keyCount();
    return shown;
}

}

// File > Open of a project reads it as a job of the window's own loop: the loop goes on while
// the project is read, the open's progress has a Cancel that leaves no project half read,
// and a file that cannot be read is told.
class TestOpenJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The read spans many turns of the loop: a zero-timer fires between them, while the
    // progress grows; then the whole project is shown and listed among the recent files.
    void loopRunsWhileTheProjectIsRead()
    {
        const int sprites = 600;
        const int keys = 40;
        const LargeProject project(sprites, keys);
        ScriptedPrompts prompts;
        EditorStart start;
        KelvaneWindow* window = start.window;
        prompts.openFileLists << QStringList{project.path()};
        window->actionLoad_Project->trigger();
        QPointer<ProjectOpenJob> job = window->runningOpen();
        QVERIFY(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        QSignalSpy progressed(job.data(), &LongJob::progressed);
        // The open is told ended once the window is handed over: the docks' first arrangement
        // has let go of the sizes it held them to, and the window takes edits again.
        QStringList heldWhenEnded;
        connect(job.data(), &LongJob::ended, [&]() {
            for (QDockWidget* dock : {static_cast<QDockWidget*>(window->animationWidget),
                                      static_cast<QDockWidget*>(window->objsInFrameWidget)})
                if (dock->minimumSize() != QSize(0, 0) || dock->maximumSize() != QSize(65000, 65000))
                    heldWhenEnded << dock->windowTitle();
            if (!window->QMainWindow::menuBar()->isEnabled())
                heldWhenEnded << QStringLiteral("menu bar");
        });
        int turnsWhileReading = 0;
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, [&]() {
            if (job && job->isRunning() && job->value() > 0)
                ++turnsWhileReading;
        });
        turn.start();
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 120000);
        turn.stop();
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Succeeded);
        QVERIFY2(turnsWhileReading >= 2, qPrintable(QString::number(turnsWhileReading)));
        QVERIFY(progressed.count() >= 2);
        QVERIFY2(heldWhenEnded.isEmpty(), qPrintable(heldWhenEnded.join(QLatin1String(", "))));

        KelxData* document = KelvaneWindow::kelx;
        const Shown shown = shownProject(document);
        QCOMPARE(shown.sprites, sprites);
        QCOMPARE(shown.keys, sprites * keys);
        QCOMPARE(document->projectFileName, project.path());
        QCOMPARE(window->recentFiles.value(0), project.path());
        QVERIFY(window->windowTitle().endsWith(project.path()));
        QVERIFY(window->canvas->isEnabled());
        QVERIFY(window->canvas->scene()->entityInstance(-1));
        QVERIFY(!window->runningOpen());
        QVERIFY(document->undoStack()->isClean());
    }

    // Cancel in the open's progress, in either form of project: the project that was open
    // before is closed, none is half read in its place, the pictures sent stop, and the
    // window takes the next open as before.
    void cancelLeavesNoHalfProject_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("kelx") << false;
        QTest::newRow("kelj") << true;
    }
    void cancelLeavesNoHalfProject()
    {
        QFETCH(bool, json);
        CloseWhileLoading loading(2500, 40, json);
        const QString path = loading.path;
        QVERIFY(!path.isEmpty());
        ScriptedPrompts prompts;
        ExampleStart start;
        KelvaneWindow* window = start.window;
        const QString before = KelvaneWindow::kelx->projectFileName;
        QVERIFY(!before.isEmpty());
        prompts.openFileLists << QStringList{path};
        window->actionLoad_Project->trigger();
        QVERIFY(loading.whileOpening(window));
        auto* buttons = loading.progress->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(loading.ended, QList<LongJob::Outcome>{LongJob::Cancelled});
        QTRY_VERIFY(!loading.progress);

        KelxData* document = KelvaneWindow::kelx;
        QCOMPARE(document->entityCount(), 0);
        QCOMPARE(document->folderCount(), 0);
        QVERIFY(document->projectFileName.isEmpty());
        QVERIFY(document->filePath().isEmpty());
        QVERIFY(!document->pictureLoader()->busy());
        QTRY_COMPARE(loading.decodes.cancelSeen.load(), loading.decodes.entered.load());
        QCOMPARE(window->windowTitle(), QStringLiteral("Kelvane          [Unsaved Project]"));
        QVERIFY(!window->canvas->scene()->entityInstance(-1));
        QVERIFY(!window->recentFiles.contains(path));
        QVERIFY(document->undoStack()->isClean());
        QVERIFY(window->isVisible());
        // Nothing is held: the next open runs and shows its project.
        loading.decodes.open();
        QVERIFY(window->QMainWindow::menuBar()->isEnabled());
        prompts.openFileLists << QStringList{before};
        window->actionLoad_Project->trigger();
        QVERIFY(openEnded(window));
        QCOMPARE(document->projectFileName, before);
        QCOMPARE(document->entityCount(), 1);
    }

    // A close of the main window during the open (a session's end, or Quit) cancels it and
    // closes the window, whatever started the open.
    void closeCancelsTheOpen_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("File > Open") << true;
        QTest::newRow("the start") << false;
    }
    void closeCancelsTheOpen()
    {
        QFETCH(bool, fromMenu);
        CloseWhileLoading loading;
        ScriptedPrompts prompts;
        std::unique_ptr<EditorStart> start =
            fromMenu ? std::make_unique<EditorStart>()
                     : std::make_unique<EditorStart>(QStringList{loading.path}, QVariantMap(), false);
        KelvaneWindow* window = start->window;
        if (fromMenu) {
            prompts.openFileLists << QStringList{loading.path};
            window->actionLoad_Project->trigger();
        }
        QVERIFY(loading.whileOpening(window));
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
        loading.verifyClosedForGood(window);
    }

    // A file that cannot be read: the open fails, is told in the status bar, and leaves no project.
    void unreadableProjectIsTold()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.kelx"));
        TestSupport::writeFileBytes(path, "<kelvane_data><entity id=\"0\"><animation");
        ScriptedPrompts prompts;
        ExampleStart start;
        KelvaneWindow* window = start.window;
        prompts.openFileLists << QStringList{path};
        window->actionLoad_Project->trigger();
        QPointer<ProjectOpenJob> job = window->runningOpen();
        QVERIFY(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Failed);
        QVERIFY(KelvaneWindow::kelx->projectFileName.isEmpty());
        QCOMPARE(KelvaneWindow::kelx->entityCount(), 0);
        QVERIFY(window->statusBar()->currentMessage().contains(QLatin1String("could not be read")));
        QCOMPARE(window->windowTitle(), QStringLiteral("Kelvane          [Unsaved Project]"));
    }

    // The Files tab's busy box, up while the project's folder loads: a close of it, or Quit
    // pressed while it holds the keyboard, is the window's, which closes.
    void busyBoxCloseClosesTheWindow_data()
    {
        QTest::addColumn<bool>("quitKey");
        QTest::newRow("a close of the box") << false;
        QTest::newRow("Quit pressed in the box") << true;
    }
    void busyBoxCloseClosesTheWindow()
    {
        QFETCH(bool, quitKey);
        ExampleStart start;
        KelvaneWindow* window = start.window;
        auto* files = window->findChild<FileView*>();
        QVERIFY(files);
        files->setKelxData(KelvaneWindow::kelx);
        QPointer<FileBusyWidget> box = files->busyWidget;
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->parentWidget(), window);
        if (quitKey) {
            // At once: the box goes as soon as the loop lets the folder's load end.
            QApplication::setActiveWindow(box);
            QCOMPARE(QApplication::activeWindow(), box.data());
            QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
        } else {
            QCloseEvent close;
            QCoreApplication::sendEvent(box->windowHandle(), &close);
        }
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestOpenJob)
#include "tst_openjob.moc"
