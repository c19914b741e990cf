#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"

namespace {

// Questions are scripted from before the start.
struct ScriptedFirst
{
    ScriptedPrompts prompts;
};

// A full start of the editor at a desktop size, with scripted questions.
struct Start : ScriptedFirst, EditorStart
{
    explicit Start(const QStringList& extra = {QStringLiteral("none")}) : EditorStart(extra) { window->resize(1200, 900); }
    // Load Project from the File menu, answering the file chooser with path.
    void open(const QString& path)
    {
        prompts.openFileLists << QStringList{path};
        window->actionLoad_Project->trigger();
        opened = openEnded(window);
    }
    QString shownAnimationName() const { return window->timelineDock()->animationNameButton->text(); }
    bool hasInstance() const { return window->canvas->scene()->entityInstance(-1); }
};

// A copy of the fixture project (with its images) in a temporary folder.
struct ProjectCopy
{
    ProjectCopy() { copyTree(TestSupport::fixturePath(QStringLiteral("project")), dir.path()); }
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("hero.kelx"));
};

}

// What the window shows and does around opening projects: the example at the first start,
// a failed open, a second open, play without a project and a new version of an odd name.
class TestProjectWindowState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // A first start that finds no example opens nothing and says so.
    void missingExampleIsReported()
    {
        QTemporaryDir empty;
        KelvaneWindow::exampleFolderOverride = QStringList{empty.path()};
        {
            Start start(QStringList{});
            QVERIFY(KelvaneWindow::kelx->projectFileName.isEmpty());
            QVERIFY(!start.hasInstance());
            QVERIFY2(start.window->statusBar()->currentMessage().contains(QStringLiteral("example project was not found")),
                     qPrintable(start.window->statusBar()->currentMessage()));
        }
        KelvaneWindow::exampleFolderOverride.clear();
        QVERIFY(!KelvaneWindow::exampleProjectPath().isEmpty());
    }

    // An open that fails leaves no trace of the project open before: no animation on the
    // canvas or in the timeline, no project actions; the next good open shows it again.
    void failedOpenShowsNoProject()
    {
        const ProjectCopy copy;
        Start start({copy.project});
        QVERIFY(start.hasInstance());
        const QString before = start.shownAnimationName();
        QVERIFY(!before.isEmpty());
        start.open(TestSupport::fixturePath(QStringLiteral("malformed/mismatched_tags.kelx")));
        QVERIFY(KelvaneWindow::kelx->projectFileName.isEmpty());
        QVERIFY(!start.hasInstance());
        QVERIFY(start.shownAnimationName().isEmpty());
        QVERIFY(start.window->timelineDock()->isHidden());
        QVERIFY(!start.window->actionSave_New_Version->isEnabled());
        QVERIFY(!start.window->canvas->isEnabled());
        start.open(copy.project);
        QVERIFY(start.hasInstance());
        QCOMPARE(start.shownAnimationName(), before);
        QVERIFY(!start.window->timelineDock()->isHidden());
    }

    // A second open in one run keeps the timeline at the height it had.
    void secondOpenKeepsTheTimelineHeight()
    {
        const ProjectCopy copy;
        Start start;
        start.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(start.window));
        start.open(copy.project);
        QTest::qWait(50);
        const int first = start.window->timelineDock()->height();
        QVERIFY(first > 100);
        start.open(copy.project);
        QTest::qWait(50);
        QCOMPARE(start.window->timelineDock()->height(), first);
    }

    // With no project, the play key does nothing: no playback, no greyed docks, and a project
    // opened afterwards comes up paused.
    void playKeyWithoutProjectDoesNothing()
    {
        const ProjectCopy copy;
        Start start;
        start.window->show();
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        TimelineDockWidget* dock = start.window->timelineDock();
        QTest::keyClick(start.window, Qt::Key_4);
        QTest::qWait(300);
        QVERIFY(!dock->isPlaying());
        QVERIFY(!dock->playPauseButton->isChecked());
        QVERIFY(start.window->filePaletteWidget->isEnabled());
        start.open(copy.project);
        QTest::qWait(300);
        QVERIFY(!dock->isPlaying());
        QVERIFY(start.window->filePaletteWidget->isEnabled());
    }

    // Save New Version of a project whose name has no dot before its ending keeps the whole
    // name and adds a number and the ending the writer takes.
    void newVersionOfANameWithoutDot()
    {
        const ProjectCopy copy;
        const QString odd = copy.dir.filePath(QStringLiteral("pkelx"));
        QVERIFY(QFile::copy(copy.project, odd));
        Start start({odd});
        QCOMPARE(KelvaneWindow::kelx->projectFileName, odd);
        start.window->actionSave_New_Version->trigger();
        const QString next = copy.dir.filePath(QStringLiteral("pkelx_000.kelx"));
        QTRY_VERIFY(!start.window->runningSave());
        QVERIFY(QFile::exists(next));
        QCOMPARE(KelvaneWindow::kelx->projectFileName, next);
        QVERIFY(start.prompts.warnings.isEmpty());
        QCOMPARE(KelvaneWindow::newVersionFileName(next), copy.dir.filePath(QStringLiteral("pkelx_001.kelx")));
    }
};

QTEST_MAIN(TestProjectWindowState)
#include "tst_projectwindowstate.moc"
