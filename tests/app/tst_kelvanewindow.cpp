#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoView>
#include <QtTest>
#include <QTreeWidget>

#include <thread>

#include "app/debugtotextfilemessagehandler.h"
#include "app/helpwidget.h"
#include "app/kelvanewindow.h"
#include "app/keyshortcutdockwidget.h"
#include "app/saveoptionsdialog.h"
#include "app/undodockwidget.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panels/bonewidget.h"
#include "panels/objectsinframewidget.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/animation/renameanimationcommand.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/pictures/pictureloader.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "panels/charactermapdockwidget.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/menuclick.h"
#include "support/nextmodal.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinekeygraphicsproxy.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelineview.h"

namespace {

// Clicks a button of the next message box that opens.
void answerNextBox(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, qApp, [button]() {
        if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(button)->click();
    });
}

// A full start of the editor, with the document and its shown instance.
struct Start : EditorStart
{
    using EditorStart::EditorStart;
    KelxData* document() const { return KelvaneWindow::kelx; }
    EntityInstance* instance() const { return window->canvas->scene()->entityInstance(-1); }
    void edit(const QString& name)
    {
        document()->pushUndo(new RenameAnimationCommand(document()->entity(0)->animation(0), name));
    }
};

// A copy of the fixture project (with its images) in a temporary folder.
struct ProjectCopy
{
    ProjectCopy() { copyTree(TestSupport::fixturePath(QStringLiteral("project")), dir.path()); }
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("hero.kelx"));
};

// A full start that opens a copy of the fixture project from the command line.
struct StartOnACopy : ProjectCopy, Start
{
    StartOnACopy() : Start({project}) {}
};

// The editor's wiring, one row per link, by the names of its ends.
struct Link
{
    const char* sender;
    const char* receiver;
};
const Link wiring[] = {
    // The document.
    {"document", "animation list"}, {"document", "hierarchy"}, {"document", "z-order"}, {"document", "hierarchy"},
    {"document", "timeline dock"}, {"document", "object table"}, {"document", "character maps"},
    {"document", "timeline dock"}, {"document", "timeline dock"}, {"document", "window"}, {"document", "window"},
    {"document", "window"}, {"document", "window"},
    // The scene.
    {"scene", "timeline dock"}, {"scene", "z-order"}, {"scene", "hierarchy"}, {"scene", "object table"},
    {"scene", "timeline dock"}, {"scene", "object table"},
    // The current animation.
    {"animation list", "z-order"}, {"animation list", "timeline view"}, {"animation list", "timeline dock"},
    {"animation list", "hierarchy"}, {"animation list", "character maps"},
    // The character-map dock takes drops on itself only while it floats.
    {"character maps", "character maps"},
    // Selection.
    {"z-order list", "canvas"}, {"scene", "timeline view"}, {"scene", "z-order list"}, {"scene", "hierarchy tree"},
    {"scene", "object table"},
    // Hover: in and out for each pair but the timeline view's own, which only reports.
    {"z-order list", "timeline view"}, {"z-order list", "timeline view"}, {"z-order list", "object table"},
    {"z-order list", "object table"}, {"hierarchy tree", "timeline view"}, {"hierarchy tree", "timeline view"},
    {"scene", "object table"}, {"scene", "object table"}, {"scene", "timeline view"}, {"scene", "timeline view"},
    {"scene", "z-order list"}, {"scene", "z-order list"}, {"scene", "hierarchy tree"}, {"scene", "hierarchy tree"},
    {"object table", "z-order list"}, {"object table", "z-order list"}, {"object table", "hierarchy tree"},
    {"object table", "hierarchy tree"}, {"object table", "timeline view"}, {"object table", "timeline view"},
    {"timeline view", "timeline view"}, {"label view", "timeline view"}, {"timeline view", "z-order list"},
    {"timeline view", "hierarchy tree"}, {"timeline view", "object table"},
    // Z-order.
    {"z-order list", "canvas"}, {"timeline view", "z-order"}, {"z-order list", "z-order"},
    // The docks follow whether they float; the animation list asks for the character maps.
    {"z-order", "z-order"}, {"hierarchy", "hierarchy"}, {"animation list", "window"},
    // The hierarchy tree keeps a row too deep closed, and its column as wide as the open rows.
    {"hierarchy tree", "hierarchy tree"}, {"hierarchy tree", "hierarchy tree"},
    // Playback.
    {"timeline dock", "window"}, {"timeline dock", "window"},
    // Undo stack and actions.
    {"undo stack", "window"}, {"about", "window"}, {"help action", "help"},
};

// The dock each end of the wiring belongs to; the others are not docks.
QString dockOf(const QString& end)
{
    static const QHash<QString, QString> docks = {
        {"z-order", "z-order"},           {"z-order list", "z-order"},     {"hierarchy", "hierarchy"},
        {"hierarchy tree", "hierarchy"},  {"object table", "palette"},     {"animation list", "animations"},
        {"timeline dock", "timeline"},    {"timeline view", "timeline"},   {"label view", "timeline"},
        {"character maps", "character maps"}, {"help", "help"}};
    return docks.value(end);
}

// The ends of the wiring in a started window; null where the end does not exist.
QHash<QString, QObject*> wiringEnds(KelvaneWindow* window)
{
    TimelineDockWidget* timeline = window->timelineDock();
    auto child = [](QObject* parent, const char* name) { return parent->findChild<QObject*>(QLatin1String(name)); };
    return {{"document", KelvaneWindow::kelx},
            {"scene", window->canvas->scene()},
            {"canvas", window->canvas},
            {"window", window},
            {"z-order", window->objsInFrameWidget},
            {"z-order list", child(window->objsInFrameWidget, "listView")},
            {"hierarchy", window->boneWidget},
            {"hierarchy tree", child(window->boneWidget, "treeView")},
            {"object table", child(window->filePaletteWidget, "tableView")},
            {"animation list", window->animationWidget},
            {"timeline dock", timeline},
            {"timeline view", timeline->timelineView()},
            {"label view", timeline->timelineLabelView},
            {"character maps", window->charMapWidget},
            {"undo stack", window->undoStack},
            {"about", window->actionAbout},
            {"help action", window->actionHelp},
            {"help", window->helpWidget}};
}

// Ends not built yet: while the probed end lacks its member, the links of the dock
// (or of the one end) are left out; once it offers the member, all are asked for.
struct Shell
{
    const char* probe;
    const char* member;
    const char* dock;
    const char* end;
};
const Shell shells[] = {
    {"label view", "hovered(QString)", nullptr, "label view"},
};

// The senders of the links that end at an object, as "Class::name" (Qt's own dump).
QStringList incomingSenders(QObject* receiver)
{
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.append(text); });
    receiver->dumpObjectInfo();
    qInstallMessageHandler(previous);
    QStringList senders;
    for (const QString& line : qAsConst(lines)) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1String("<-- ")))
            senders.append(text.mid(4).section(QLatin1Char(' '), 0, 0));
    }
    return senders;
}

QString identity(QObject* object)
{
    return QString::fromLatin1(object->metaObject()->className()) + QLatin1String("::")
           + (object->objectName().isEmpty() ? QStringLiteral("unnamed") : object->objectName());
}

// A scene point where the item is the topmost object drawn (with alone, the only one near), off
// the origin cross; null when there is none. Bones are sampled along their axis.
QPointF topPoint(QGraphicsScene* scene, ObjectGraphicsProxy* item, bool alone)
{
    const QRectF r = item->boundingRect();
    for (double u = 0.2; u <= 0.8; u += 0.05) {
        for (double v = 0.2; v <= 0.8; v += 0.05) {
            const QPointF local = item->isBone() ? QPointF(r.right() * u * 0.6, 0.0)
                                                 : QPointF(r.left() + u * r.width(), r.top() + v * r.height());
            const QPointF p = item->mapToScene(local);
            if (qAbs(p.x()) < 2 || qAbs(p.y()) < 2)
                continue;
            // A click finds the items a pixel around the point.
            int objects = 0;
            bool top = false;
            for (QGraphicsItem* found : scene->items(QRectF(p - QPointF(2, 2), QSizeF(4, 4)))) {
                if (found->type() == ObjectGraphicsProxy::Type && found->isVisible())
                    top = top || (++objects == 1 && found == item);
            }
            if (top && (!alone || objects == 1))
                return p;
        }
    }
    return QPointF(qQNaN(), qQNaN());
}

}

class TestKelvaneWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The start-up log holds every stage up to the last line and nothing
    // after it; the crash flag is set while the program runs and removed by
    // an accepted close, and without a project no folder is remembered.
    void startupLogAndCrashFlag()
    {
        const QString logPath = QCoreApplication::applicationDirPath() + QStringLiteral("/startuplog.txt");
        {
            Start start;
            qDebug("after start-up");
            const QStringList lines = QString::fromUtf8(fileBytes(logPath)).split(QLatin1Char('\n'));
            QCOMPARE(lines.first(), QStringLiteral("Ostrovane Kelvane - Version r10"));
            for (const char* stage : {"Setting up main window...", "Initializing model...", "Setting up widgets...",
                                      "Setting up graphics viewport..."})
                QVERIFY2(lines.contains(QString::fromLatin1(stage)), stage);
            QVERIFY(!lines.contains(QStringLiteral("after start-up")));
            QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Kelvane launched successfully."));
            QVERIFY(QSettings().value(QStringLiteral("crashDetected")).toBool());
            QVERIFY(start.window->close());
            QSettings settings;
            QVERIFY(!settings.contains(QStringLiteral("crashDetected")));
            QVERIFY(!settings.contains(QStringLiteral("lastDirectory")));
        }
    }

    // After a run that did not close, a stored OpenGL choice brings the crash
    // prompt; Ok switches to the plain viewport at once and stores it.
    void crashPromptOffersThePlainViewport()
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("crashDetected"), true);
        settings.setValue(QStringLiteral("openGLEnabled"), true);
        settings.setValue(QStringLiteral("updateCheckSettings"), 3);
        settings.setValue(QStringLiteral("kelvaneWindowGeometry"), QByteArray("stale"));
        settings.setValue(QStringLiteral("kelvaneWindowState"), QByteArray("stale"));
        settings.sync();
        QString title;
        QTimer::singleShot(0, qApp, [&title]() {
            if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        });
        KelvaneWindow* window =
            new KelvaneWindow(QStringLiteral("r10"), {QStringLiteral("kelvane"), QStringLiteral("none")});
        QCOMPARE(title, QStringLiteral("Crash detected"));
        QVERIFY(!KelvaneSettings::openGLEnabled);
        QVERIFY(!KelvaneGraphicsView::glWidge);
        QVERIFY(window->actionDisable_Open_GL_requires_restart->isChecked());
        QCOMPARE(QSettings().value(QStringLiteral("openGLEnabled")).toBool(), false);
        QVERIFY(QSettings().value(QStringLiteral("crashDetected")).toBool());
        // Window geometry and dock layout are never kept between runs.
        QVERIFY(!QSettings().contains(QStringLiteral("kelvaneWindowGeometry")));
        QVERIFY(!QSettings().contains(QStringLiteral("kelvaneWindowState")));
        delete window;
        delete KelvaneWindow::kelx;
        KelvaneWindow::kelx = nullptr;
    }

    // A message with format characters and one from another thread reach the log as written.
    void logHandlerWritesEveryMessage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QVERIFY(DebugToTextFileMessageHandler::install(path));
        qDebug("%s", "100% %s %d");
        qWarning("%s", "");
        std::thread other([]() {
            for (int i = 0; i < 50; ++i)
                qDebug("thread %d", i);
        });
        for (int i = 0; i < 50; ++i)
            qDebug("main %d", i);
        other.join();
        DebugToTextFileMessageHandler::remove();
        qDebug("after");
        const QStringList lines = QString::fromUtf8(fileBytes(path)).split(QLatin1Char('\n'));
        QCOMPARE(lines.mid(0, 2), QStringList({QStringLiteral("100% %s %d"), QString()}));
        QCOMPARE(lines.size(), 2 + 100 + 1);
        QVERIFY(lines.contains(QStringLiteral("thread 49")));
        QVERIFY(!lines.contains(QStringLiteral("after")));
    }

    // A fatal message is in the log before the program ends.
    void logKeepsAFatalMessage()
    {
        const QString child = qEnvironmentVariable("KELVANE_FATAL_LOG");
        if (!child.isEmpty()) {
            // Run as a child of this test: log, then end the program.
            DebugToTextFileMessageHandler::install(child);
            qFatal("last words: 100%%");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVANE_FATAL_LOG"), path);
        // The child ends without cleaning up: its temporary folders go in this one.
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("logKeepsAFatalMessage")});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
        QCOMPARE(QString::fromUtf8(fileBytes(path)), QStringLiteral("last words: 100%\n"));
    }

    void projectActionsFollowTheProject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        for (const char* name : {"actionSave_New_Version", "actionSave_Project_As", "actionUndo", "actionRedo",
                                 "actionCopy", "actionPaste", "actionDelete", "actionDelete_From_All_Frames",
                                 "actionExport_To_PNG", "actionSelect_All"})
            QTest::newRow(name) << QString::fromLatin1(name) << false << true;
        // A freshly opened project has nothing to save.
        QTest::newRow("save") << QStringLiteral("actionSave_Project") << false << false;
        QTest::newRow("batch") << QStringLiteral("actionBatch_Convert_Between_kelx_kelj") << true << false;
        QTest::newRow("cut") << QStringLiteral("actionCut") << false << false;
        QTest::newRow("new") << QStringLiteral("actionNew_Project") << true << true;
    }
    void projectActionsFollowTheProject()
    {
        QFETCH(QString, name);
        QFETCH(bool, before);
        QFETCH(bool, after);
        const ProjectCopy copy;
        Start start;
        QAction* action = start.window->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), before);
        QVERIFY(!start.window->canvas->isEnabled());
        QVERIFY(start.window->menuWindows->actions().isEmpty());
        start.window->loadOnOpen(copy.project);
        QVERIFY(openEnded(start.window));
        QCOMPARE(action->isEnabled(), after);
        QVERIFY(start.window->canvas->isEnabled());
    }

    // The project named last on the command line opens with its last entity
    // and that entity's first animation; the Window menu lists the docks
    // once however many projects are opened.
    void commandLineOpensTheLastEntity()
    {
        StartOnACopy start;
        KelxData* document = start.document();
        QVERIFY(document->entityCount() > 1);
        QCOMPARE(start.instance()->entity(), document->entity(-1));
        QCOMPARE(start.instance()->animation(), document->entity(-1)->animation(0));
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          ") + start.project);
        QCOMPARE(start.window->recentFiles, QStringList{start.project});
        // Docks closed in between come back, the character maps excepted.
        start.window->filePaletteWidget->close();
        start.window->charMapWidget->show();
        start.window->charMapWidget->close();
        start.window->loadOnOpen(start.project);
        QVERIFY(openEnded(start.window));
        QVERIFY(start.window->filePaletteWidget->isVisible());
        QVERIFY(start.window->charMapWidget->isHidden());
        QStringList entries;
        for (QAction* action : start.window->menuWindows->actions())
            entries << action->text();
        QCOMPARE(entries, QStringList({"Z-order", "Timeline", "Animations", "Palette", "History", "Hierarchy",
                                       "Second View", "Object Properties", "Character Maps"}));
    }

    void commandLineArguments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("kelx") << "p.kelx" << true;
        QTest::newRow("upper case") << "p.KELX" << false;
        QTest::newRow("no dot") << "pkelx" << true;
        QTest::newRow("other") << "p.txt" << false;
    }
    void commandLineArguments()
    {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        const ProjectCopy copy;
        const QString path = copy.dir.filePath(name);
        QVERIFY(QFile::copy(copy.project, path));
        Start start({path});
        QCOMPARE(start.document()->projectFileName == path, opened);
    }

    // A project named on the command line that cannot be opened is said so in
    // the status bar, with the reason.
    void commandLineProjectThatCannotOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.kelx" << "there is no such file";
        QTest::newRow("link loop") << "loop.kelx" << "it is a link that leads nowhere or loops";
        QTest::newRow("undecodable name") << QString("h") + QChar(QChar::ReplacementCharacter) + "ro.kelx"
                                          << "its name cannot be decoded";
        QTest::newRow("not a project") << "notes.txt" << "it is not a .kelx or .kelj project";
        QTest::newRow("unreadable project") << "broken.kelx" << "the project could not be read";
    }
    void commandLineProjectThatCannotOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name == QLatin1String("loop.kelx"))
            QVERIFY(QFile::link(path, path));
        else if (name == QLatin1String("notes.txt"))
            QVERIFY(putBytes(path, "<kelvane_data/>"));
        else if (name == QLatin1String("broken.kelx"))
            QVERIFY(putBytes(path, "<kelvane_data><entity"));
        StderrCapture errors;
        Start start({path});
        QCOMPARE(start.window->statusBar()->currentMessage(),
                 QStringLiteral("Could not open %1: %2.").arg(path, reason));
        QVERIFY(start.document()->projectFileName.isEmpty());
    }

    // The stored "don't show again" for missing images holds for a project
    // named on the command line too.
    void commandLineProjectKeepsTheMissingImagesChoice_data()
    {
        QTest::addColumn<bool>("show");
        QTest::newRow("shown") << true;
        QTest::newRow("not shown") << false;
    }
    void commandLineProjectKeepsTheMissingImagesChoice()
    {
        QFETCH(bool, show);
        const ProjectCopy copy;
        QVERIFY(QFile::remove(copy.dir.filePath(QStringLiteral("hero/arm_red.png"))));
        ScriptedPrompts prompts;
        Start start({copy.project}, {{QStringLiteral("showMessageAboutMissingImages"), show}});
        QCOMPARE(start.document()->projectFileName, copy.project);
        // Told once the pictures are in.
        QTRY_VERIFY(!start.document()->pictureLoader()->busy());
        QCOMPARE(prompts.missingImageReports.size(), show ? 1 : 0);
    }

    // Newest first, no duplicates, at most seven; the menu shows exactly the list.
    void recentFiles_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << QStringList{"a"} << QStringList{"a"};
        QTest::newRow("again moves up") << QStringList{"a", "b", "c", "a"} << QStringList{"a", "c", "b"};
        QTest::newRow("case and separators differ") << QStringList{"a/p.kelx", "A/p.kelx", "a\\p.kelx"}
                                                     << QStringList{"a\\p.kelx", "A/p.kelx", "a/p.kelx"};
        QTest::newRow("eighth drops the oldest") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}
                                                 << QStringList{"8", "7", "6", "5", "4", "3", "2"};
    }
    void recentFiles()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        Start start;
        for (const QString& path : added)
            start.window->addRecentFile(path);
        QCOMPARE(start.window->recentFiles, expected);
        QStringList shown;
        for (QAction* action : start.window->menuOpen_Recent_Project->actions()) {
            if (action->isVisible())
                shown << action->text();
        }
        QCOMPARE(shown, expected);
    }

    // A first start without a project opens the example and plays it; the
    // canvas shows the character: many colours, not one.
    void firstStartShowsTheExample()
    {
        // The example opened is the user's own copy: a save leaves the shipped one alone.
        const QString example = KelvaneWindow::exampleProjectPath();
        QVERIFY(!example.isEmpty());
        QVERIFY(!example.contains(QStringLiteral("/resources/example/")));
        QVERIFY(QFile::exists(QFileInfo(example).absoluteDir().filePath(QStringLiteral("images"))));
        QCOMPARE(KelvaneWindow::exampleProjectPath(), example);
        Start start(QStringList{});
        KelvaneWindow* window = start.window;
        QCOMPARE(start.document()->projectFileName, KelvaneWindow::exampleProjectPath());
        QTRY_VERIFY(start.instance()->currentTime(false) > 0);
        window->resize(1200, 900);
        QCoreApplication::processEvents();
        const QImage shot = window->canvas->viewport()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    }

    // A first copy of the example that stopped before its project file leaves
    // the pictures behind; the next start finishes it instead of giving up.
    void interruptedExampleCopyIsFinished()
    {
        const QString example = KelvaneWindow::exampleProjectPath();
        QVERIFY(!example.contains(QStringLiteral("/resources/example/")));
        QVERIFY(QFile::remove(example));
        QCOMPARE(KelvaneWindow::exampleProjectPath(), example);
        QVERIFY(QFile::exists(example));
    }

    // In the whole window, an Alt-drag on the empty canvas creates what the palette's tool list
    // opens on: a bone, as one step.
    void altDragInTheWindowCreatesABone()
    {
        Start start(QStringList{});
        KelvaneWindow* window = start.window;
        // The example plays; stopping hands the canvas its input back.
        QTRY_VERIFY(window->timelineDock()->isPlaying() && window->timelineDock()->playPauseButton->isChecked());
        QTest::mouseClick(window->timelineDock()->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!window->timelineDock()->isPlaying());
        window->resize(1200, 900);
        QWidget* viewport = window->canvas->viewport();
        const QPoint from = window->canvas->mapFromScene(QPointF(-250, -100));
        auto send = [viewport](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::AltModifier);
            QCoreApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            // Every move reaches the scene: the view's once-a-frame throttle is not waited for.
            window->canvas->mouseMoveTimer->stop();
            send(QEvent::MouseMove, from + QPoint(25 * step, 5 * step), Qt::NoButton, Qt::LeftButton);
        }
        window->canvas->mouseMoveTimer->stop();
        send(QEvent::MouseButtonRelease, from + QPoint(100, 20), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(window->undoStack->count(), 1);
        QCOMPARE(window->undoStack->text(0), QStringLiteral("new bone created"));
    }

    // A recent entry that no longer opens leaves the list as it was and the document without a project.
    void failedRecentOpen()
    {
        StartOnACopy start;
        start.window->addRecentFile(start.dir.filePath(QStringLiteral("gone.kelx")));
        const QStringList before = start.window->recentFiles;
        start.window->recentFileActs[0]->trigger();
        QVERIFY(openEnded(start.window));
        QCOMPARE(start.window->recentFiles, before);
        QVERIFY(start.document()->projectFileName.isEmpty());
        QVERIFY(start.document()->filePath().isEmpty());
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          [Unsaved Project]"));
    }

    void newVersionNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first version") << QStringList{"hero.kelx"} << "hero.kelx" << "hero_000.kelx";
        QTest::newRow("skips taken") << QStringList{"hero.kelx", "hero_000.kelx"} << "hero.kelx" << "hero_001.kelx";
        QTest::newRow("next number") << QStringList{"hero_004.kelx"} << "hero_004.kelx" << "hero_005.kelx";
        QTest::newRow("upper-case extension") << QStringList{"Hero.KELX"} << "Hero.KELX" << "Hero_000.kelx";
        QTest::newRow("four digits") << QStringList{"hero_999.kelx"} << "hero_999.kelx" << "hero_1000.kelx";
        QTest::newRow("not a version") << QStringList{"hero_1000.kelx"} << "hero_1000.kelx" << "hero_1000_000.kelx";
        QTest::newRow("deleted file") << QStringList{} << "Hero.KELX" << "Hero.kelx";
    }
    void newVersionNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& name : existing) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(KelvaneWindow::newVersionFileName(dir.filePath(current)), dir.filePath(expected));
    }

    // A save that cannot be written keeps the changes: the stack stays dirty,
    // the title, folder and recent list stay, the old file is untouched, the
    // failure is shown, and a New Project waiting on the save stops.
    void failedSaveKeepsTheChanges()
    {
        const ProjectCopy copy;
        const QByteArray original = fileBytes(copy.project);
        Start start({copy.project});
        ScriptedPrompts prompts;
        start.edit(QStringLiteral("renamed"));
        const QString title = start.window->windowTitle();
        const QStringList recent = start.window->recentFiles;
        prompts.saveFileNames << copy.dir.filePath(QStringLiteral("missing/folder/p.kelx"));
        prompts.homeChoices << Prompts::SaveHereAnyway;
        start.window->actionSave_Project_As->trigger();
        QTRY_VERIFY(!start.window->runningSave());
        QVERIFY(!start.window->undoStack->isClean());
        QVERIFY(start.window->actionSave_Project->isEnabled());
        QCOMPARE(start.window->windowTitle(), title);
        QCOMPARE(start.window->recentFiles, recent);
        QCOMPARE(start.document()->projectFileName, copy.project);
        QCOMPARE(start.document()->filePath(), copy.dir.path() + QLatin1Char('/'));
        QCOMPARE(fileBytes(copy.project), original);
        QCOMPARE(prompts.warnings.size(), 1);

        // "Save changes?" answered Save, and the save cancelled: the close stops.
        start.document()->projectFileName = start.document()->filePath();
        answerNextBox(QMessageBox::Save);
        QVERIFY(!start.window->close());
        QTRY_COMPARE(prompts.saveDialogs.size(), 2);
        QVERIFY(start.window->isVisible());
        QVERIFY(QSettings().value(QStringLiteral("crashDetected")).toBool());
        start.document()->projectFileName = copy.project;

        // A good save marks the project saved and disables Save.
        start.window->actionSave_Project->trigger();
        QTRY_VERIFY(start.window->undoStack->isClean());
        QVERIFY(!start.window->actionSave_Project->isEnabled());
        QVERIFY(fileBytes(copy.project).contains("renamed"));
        start.window->undoStack->undo();
        QVERIFY(start.window->actionSave_Project->isEnabled());
    }

    // Each command that would let unsaved changes go asks first, in words that read right;
    // Cancel keeps the project open with its changes.
    void saveChangesQuestion_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        const QString asked = QStringLiteral("You have unsaved changes, would you like to save before %1?");
        QTest::newRow("quit") << "quit" << asked.arg(QStringLiteral("exiting"));
        QTest::newRow("new project") << "new project" << asked.arg(QStringLiteral("creating a new project"));
        QTest::newRow("open") << "open" << asked.arg(QStringLiteral("loading a project"));
        QTest::newRow("recent file") << "recent file" << asked.arg(QStringLiteral("loading the project"));
    }
    void saveChangesQuestion()
    {
        QFETCH(QString, command);
        QFETCH(QString, text);
        StartOnACopy start;
        ScriptedPrompts prompts;
        start.edit(QStringLiteral("renamed"));
        QString asked;
        QString title;
        onNextModal<QMessageBox>(this, [&](QMessageBox* box) {
            title = box->windowTitle();
            asked = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        if (command == QLatin1String("quit")) {
            start.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(start.window));
            QTest::keyClick(start.window, Qt::Key_Q, Qt::ControlModifier);
        } else if (command == QLatin1String("new project"))
            start.window->actionNew_Project->trigger();
        else if (command == QLatin1String("open"))
            start.window->actionLoad_Project->trigger();
        else
            start.window->recentFileActs[0]->trigger();
        QTRY_COMPARE(asked, text);
        QCOMPARE(title, QStringLiteral("Save changes?"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(start.window->isVisible());
        QVERIFY(!start.window->undoStack->isClean());
        QCOMPARE(start.document()->projectFileName, start.project);
        QCOMPARE(prompts.openDialogs, QStringList());
        QCOMPARE(prompts.directoryDialogs, QStringList());
    }

    // A name the XML form cannot hold stops a .kelx save; the user is told
    // which, and may keep the project as .kelj beside it.
    void unstorableNameOffersJson_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("saved as JSON") << true;
        QTest::newRow("declined") << false;
    }
    void unstorableNameOffersJson()
    {
        QFETCH(bool, accept);
        const ProjectCopy copy;
        const QByteArray original = fileBytes(copy.project);
        Start start({copy.project});
        ScriptedPrompts prompts;
        prompts.confirmAnswers << accept;
        start.edit(QStringLiteral("walk") + QChar(0x1));
        const QString json = copy.dir.filePath(QStringLiteral("hero.kelj"));
        const QByteArray earlierJson = fileBytes(json);
        StderrCapture errors;
        start.window->actionSave_Project->trigger();
        QTRY_VERIFY(!prompts.confirmations.isEmpty());
        QTRY_VERIFY(!start.window->runningSave());
        QCOMPARE(prompts.confirmations,
                 QStringList{QStringLiteral("Save Project|The name \"walk\\u0001\" (entity/animation/name) cannot be "
                                            "stored in a .kelx file. Save the project as %1 instead?")
                                 .arg(json)});
        QCOMPARE(fileBytes(copy.project), original);
        QCOMPARE(start.window->undoStack->isClean(), accept);
        QCOMPARE(fileBytes(json) != earlierJson, accept);
        QCOMPARE(start.document()->projectFileName, accept ? json : copy.project);
        QCOMPARE(prompts.warnings.size(), accept ? 0 : 1);
        if (accept) {
            start.document()->clear();
            QVERIFY(start.document()->openFile(json));
            QCOMPARE(start.document()->entity(0)->animation(0)->name(), QStringLiteral("walk") + QChar(0x1));
        }
    }

    // A new project lives in its folder without a file until Save asks for
    // one there; Save New Version then numbers the file.
    void newProjectThenSaves()
    {
        QTemporaryDir dir;
        Start start;
        ScriptedPrompts prompts;
        const QString folder = dir.path() + QLatin1Char('/');
        prompts.directories << dir.path();
        answerNextBox(QMessageBox::Ok);
        start.window->actionNew_Project->trigger();
        QCOMPARE(start.document()->filePath(), folder);
        QCOMPARE(start.document()->projectFileName, folder);
        QCOMPARE(start.document()->entityCount(), 1);
        QCOMPARE(start.instance()->entity(), start.document()->entity(0));
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          ") + folder);
        QVERIFY(start.window->actionSave_Project->isEnabled());

        const QString first = folder + QStringLiteral("walk.kelx");
        prompts.saveFileNames << first;
        start.window->actionSave_Project->trigger();
        QCOMPARE(prompts.saveDialogs.last(), QStringLiteral("Save Kelvane Project|") + folder);
        QTRY_VERIFY(!start.window->runningSave());
        QVERIFY(QFile::exists(first));
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          ") + first);
        QVERIFY(start.window->undoStack->isClean());

        start.window->actionSave_New_Version->trigger();
        const QString second = folder + QStringLiteral("walk_000.kelx");
        QTRY_VERIFY(!start.window->runningSave());
        QVERIFY(QFile::exists(second));
        QCOMPARE(start.document()->projectFileName, second);
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          ") + second);
        QCOMPARE(start.window->recentFiles, QStringList({second, first}));
    }

    // A cancelled New Project leaves the open project, its folder and file as they were.
    void cancelledNewProjectChangesNothing()
    {
        StartOnACopy start;
        ScriptedPrompts prompts;
        const QString folder = start.document()->filePath();
        answerNextBox(QMessageBox::Ok);
        start.window->actionNew_Project->trigger();
        QCOMPARE(prompts.directoryDialogs.size(), 1);
        answerNextBox(QMessageBox::Cancel);
        start.window->actionNew_Project->trigger();
        QCOMPARE(start.document()->filePath(), folder);
        QCOMPARE(start.document()->projectFileName, start.project);
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          ") + start.project);
    }

    // File > New Project while the example plays stops it: the new animation stands still
    // and the docks, the Files tab with them, are given back.
    void newProjectStopsPlayback()
    {
        Start start(QStringList{});
        TimelineDockWidget* dock = start.window->timelineDock();
        QTRY_VERIFY(dock->isPlaying() && dock->playPauseButton->isChecked());
        QVERIFY(!start.window->filePaletteWidget->isEnabled());
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        prompts.directories << dir.path();
        onNextModal<QMessageBox>(this, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        QVERIFY(chooseFromMenu(start.window->QMainWindow::menuBar(), start.window->menuFile,
                               start.window->actionNew_Project));
        QTRY_COMPARE(start.document()->filePath(), dir.path() + QLatin1Char('/'));
        QVERIFY(!dock->isPlaying());
        QVERIFY(!dock->playPauseButton->isChecked());
        QVERIFY(start.window->filePaletteWidget->isEnabled());
        QVERIFY(start.window->canvas->isEnabled());
        // Play and Pause work on the new animation as on any.
        QTest::mouseClick(dock->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(dock->isPlaying() && !start.window->filePaletteWidget->isEnabled());
        QTest::mouseClick(dock->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!dock->isPlaying() && start.window->filePaletteWidget->isEnabled());
    }

    // Import asks for a backup first, then for the project and how its
    // folders go; the chosen mode reaches the merge. Without a project it
    // stops after the backup question.
    void importAnotherProject()
    {
        const ProjectCopy copy;
        const ProjectCopy other;
        {
            Start start;
            ScriptedPrompts prompts;
            prompts.okCancelAnswers << true;
            start.window->actionImport_Another_Project_Into_Current->trigger();
            QCOMPARE(prompts.okCancelWarnings.size(), 1);
            QVERIFY(prompts.openDialogs.isEmpty());
        }
        Start start({copy.project});
        ScriptedPrompts prompts;
        const int entities = start.document()->entityCount();
        prompts.okCancelAnswers << true << true;
        prompts.openFileLists << QStringList{other.project};
        QTimer::singleShot(0, qApp, []() {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QRadioButton*>(QStringLiteral("copyToSlashRadio"))->setChecked(true);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        start.window->actionImport_Another_Project_Into_Current->trigger();
        QCOMPARE(prompts.okCancelWarnings.first().section(QLatin1Char('|'), 0, 0),
                 QStringLiteral("Back up your project"));
        QCOMPARE(start.document()->entityCount(), 2 * entities);
        QVERIFY(QFileInfo::exists(copy.dir.filePath(QStringLiteral("hero/hero/body.png"))));
        QCOMPARE(start.document()->projectFileName, copy.project);
    }

    // An edit made between the autosave's turns restarts it: the autosave file
    // holds the edit and the project's file name stays. A Save As made
    // meanwhile writes the project and its new name is kept.
    void autosaveWithAnEditInTheMiddle()
    {
        StartOnACopy start;
        QTimer::singleShot(0, qApp, [&start]() { start.edit(QStringLiteral("during")); });
        start.window->_on_autoSave_timeout();
        QTRY_VERIFY(LongJob::running().isEmpty());
        const QString autosave = start.dir.filePath(QStringLiteral("hero.autosave.kelx"));
        QVERIFY(fileBytes(autosave).contains("name=\"during\""));
        QCOMPARE(start.document()->projectFileName, start.project);
        QVERIFY(!start.window->undoStack->isClean());

        // Save As between its turns: the new name stays.
        ScriptedPrompts prompts;
        const QString renamed = start.dir.filePath(QStringLiteral("renamed.kelx"));
        prompts.saveFileNames << renamed;
        QTimer::singleShot(0, qApp, [&start]() { start.window->actionSave_Project_As->trigger(); });
        start.window->_on_autoSave_timeout();
        QTRY_VERIFY(LongJob::running().isEmpty());
        QCOMPARE(start.document()->projectFileName, renamed);
        QVERIFY(start.window->undoStack->isClean());
        QVERIFY(fileBytes(renamed).contains("name=\"during\""));
        QCOMPARE(start.window->windowTitle(), QStringLiteral("Kelvane          ") + renamed);
    }

    void autosaveNames_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new project") << "/p/" << "/p/NewProject.autosave.kelx";
        QTest::newRow("json") << "/p/walk.kelj" << "/p/walk.autosave.kelx";
        QTest::newRow("xml") << "/p/walk.kelx" << "/p/walk.autosave.kelx";
        QTest::newRow("dot in folder") << "/p.d/walk" << "/p.d/walk.autosave.kelx";
    }
    void autosaveNames()
    {
        QFETCH(QString, project);
        QFETCH(QString, expected);
        QCOMPARE(KelvaneWindow::autoSaveFileName(project, QStringLiteral("/p/")), expected);
    }

    void autosaveInterval_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("default") << true << 5 << 300000;
        QTest::newRow("off") << false << 5 << -1;
        QTest::newRow("zero") << true << 0 << -1;
        QTest::newRow("negative") << true << -3 << -1;
        QTest::newRow("would overflow") << true << 100000 << 7 * 24 * 60 * 60000;
    }
    void autosaveInterval()
    {
        QFETCH(bool, enabled);
        QFETCH(int, minutes);
        QFETCH(int, milliseconds);
        QCOMPARE(KelvaneWindow::autoSaveMilliseconds(enabled, minutes), milliseconds);
    }

    // The image library is pointed at the program's folder only when it ships coders;
    // the system's library path is never touched.
    void imageLibraryEnvironment()
    {
        QTemporaryDir dir;
        qputenv("LD_LIBRARY_PATH", "/keep");
        qunsetenv("MAGICK_CODER_MODULE_PATH");
        KelvaneWindow::setImageLibraryEnvironment(dir.path());
        QVERIFY(!qEnvironmentVariableIsSet("MAGICK_CODER_MODULE_PATH"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("coders")));
        KelvaneWindow::setImageLibraryEnvironment(dir.path());
        QCOMPARE(qEnvironmentVariable("MAGICK_CODER_MODULE_PATH"), dir.filePath(QStringLiteral("coders")));
        QCOMPARE(qgetenv("LD_LIBRARY_PATH"), QByteArray("/keep"));
        qunsetenv("MAGICK_CODER_MODULE_PATH");
    }


    // Every dock has, after start-up, the links the wiring gives it; ends still
    // shells are left out, and each says so by lacking the member it needs.
    void dockConnections_data()
    {
        QTest::addColumn<QString>("dock");
        for (const char* dock : {"z-order", "hierarchy", "palette", "animations", "timeline", "character maps", "help"})
            QTest::newRow(dock) << QString::fromLatin1(dock);
    }
    void dockConnections()
    {
        QFETCH(QString, dock);
        Start start;
        const QHash<QString, QObject*> ends = wiringEnds(start.window);
        QSet<QString> shellDocks, shellEnds;
        for (const Shell& shell : shells) {
            QObject* probe = ends.value(QLatin1String(shell.probe));
            QVERIFY(probe);
            const bool offered = probe->metaObject()->indexOfMethod(shell.member) >= 0;
            QVERIFY2(!offered, qPrintable(QStringLiteral("%1 offers %2 now: wire it").arg(shell.probe, shell.member)));
            if (shell.dock)
                shellDocks.insert(QLatin1String(shell.dock));
            if (shell.end)
                shellEnds.insert(QLatin1String(shell.end));
        }
        auto built = [&](const QString& end) {
            return ends.value(end) && !shellEnds.contains(end) && !shellDocks.contains(dockOf(end));
        };
        int expected = 0;
        for (const Link& link : wiring) {
            const QString sender = QLatin1String(link.sender), receiver = QLatin1String(link.receiver);
            if ((dockOf(sender) == dock || dockOf(receiver) == dock) && built(sender) && built(receiver))
                ++expected;
        }

        QHash<QString, QString> endOfIdentity;
        for (auto it = ends.cbegin(); it != ends.cend(); ++it)
            if (it.value()) {
                QVERIFY2(!endOfIdentity.contains(identity(it.value())), qPrintable(identity(it.value())));
                endOfIdentity.insert(identity(it.value()), it.key());
            }
        int actual = 0;
        for (auto it = ends.cbegin(); it != ends.cend(); ++it) {
            if (!it.value())
                continue;
            for (const QString& sender : incomingSenders(it.value())) {
                const QString end = endOfIdentity.value(sender);
                if (!end.isEmpty() && (dockOf(end) == dock || dockOf(it.key()) == dock))
                    ++actual;
            }
        }
        QCOMPARE(actual, expected);
    }

    // While the timeline plays, only the timeline, the animation list and the
    // character-map lists stay usable; releasing gives everything back.
    void exclusiveControl()
    {
        StartOnACopy start;
        KelvaneWindow* window = start.window;
        window->disableAllWindowsExcept(window->timelineDock());
        for (QWidget* dock : window->docks) {
            const bool usable = dock == window->timelineDock() || dock == window->animationWidget
                                || dock == window->charMapWidget;
            QCOMPARE(dock->isEnabled(), usable);
        }
        QVERIFY(!window->charMapWidget->ui.newMapButton->isEnabled());
        window->enableAllWindows();
        for (QWidget* dock : window->docks)
            QVERIFY(dock->isEnabled());
        QVERIFY(window->charMapWidget->ui.bakeMapButton->isEnabled());
    }

    // Cancel stores nothing but the running OpenGL choice; Apply stores all six boxes.
    void saveOptionsDialog()
    {
        Start start;
        QSettings settings;
        settings.remove(QStringLiteral("openGLEnabled"));
        KelvaneSettings::prettifyXML = true;
        {
            SaveOptionsDialog dialog(start.window);
            QVERIFY(settings.contains(QStringLiteral("openGLEnabled")));
            dialog.prettifyXML->setChecked(false);
            dialog.reject();
        }
        QVERIFY(!settings.contains(QStringLiteral("prettifyXML")));
        QVERIFY(KelvaneSettings::prettifyXML);
        QPointer<SaveOptionsDialog> dialog = new SaveOptionsDialog(start.window);
        dialog->prettifyXML->setChecked(false);
        dialog->buttonBox->button(QDialogButtonBox::Apply)->click();
        QVERIFY(!KelvaneSettings::prettifyXML);
        for (const char* key : {"prettifyXML", "prettifyJson", "saveSpriteFrameData", "saveAbsoluteAnimationPoseData",
                                "saveObjInfoNamesUniqueToFile", "alsoSaveKelxWithKelj"})
            QVERIFY2(settings.contains(QString::fromLatin1(key)), key);
        QCOMPARE(settings.value(QStringLiteral("prettifyXML")).toBool(), false);
        KelvaneSettings::prettifyXML = true;
    }

    // The Edit menu moves the one selected object in the drawing order of the frame shown, one
    // step each; at either end nothing is pushed.
    void editMenuZOrderMoves()
    {
        StartOnACopy start;
        KelvaneWindow* window = start.window;
        // The first entity, whose frame draws several objects.
        window->animationWidget->ui.treeView->setCurrentIndex(window->animationWidget->model()->index(0, 0));
        QCOMPARE(start.instance()->entity(), start.document()->entity(0));
        MainlineKey* key = start.instance()->mainlineKey(false);
        QVERIFY(key && key->zRefCount() >= 2);
        const int n = key->zRefCount();
        const QString bottom = key->zRef(0)->name();
        const auto select = [&start](const QString& name) {
            start.window->canvas->scene()->clearSelection();
            start.instance()->timelineProxy(name)->setSelected(true);
        };
        select(bottom);
        const int steps = window->undoStack->count();
        window->actionMove_Down_In_Z_Order->trigger();
        window->actionMove_To_Bottom_in_Z_Order->trigger();
        QCOMPARE(window->undoStack->count(), steps);
        select(bottom);
        window->actionMove_To_Top_in_Z_Order->trigger();
        QCOMPARE(window->undoStack->count(), steps + 1);
        QCOMPARE(window->undoStack->text(steps), bottom + " z-order changed from 0 to " + QString::number(n - 1));
        key = start.instance()->mainlineKey(false);
        QCOMPARE(key->zRef(n - 1)->name(), bottom);
        select(bottom);
        window->actionMove_Up_in_Z_Order->trigger();
        QCOMPARE(window->undoStack->count(), steps + 1);
        window->actionMove_Down_In_Z_Order->trigger();
        QCOMPARE(window->undoStack->text(steps + 1), bottom + " z-order changed from " + QString::number(n - 1)
                                                         + " to " + QString::number(n - 2));
    }

    // The history lists the stack; choosing the empty state undoes everything.
    void historyDock()
    {
        StartOnACopy start;
        start.edit(QStringLiteral("one"));
        start.edit(QStringLiteral("two"));
        QUndoView* view = start.window->historyWidget->findChild<QUndoView*>(QStringLiteral("view"));
        QVERIFY(view);
        QCOMPARE(view->model()->rowCount(), 3);
        view->setCurrentIndex(view->model()->index(0, 0));
        QCOMPARE(start.window->undoStack->index(), 0);
        QVERIFY(start.window->undoStack->isClean());
        QVERIFY(!start.window->actionSave_Project->isEnabled());
        QCOMPARE(start.window->historyWidget->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    }

    // A forced dock size holds for a moment, then the dock is free again.
    void forcedDockSize()
    {
        StartOnACopy start;
        QDockWidget* dock = start.window->historyWidget;
        start.window->setDockSize(dock, 120, -1);
        QVERIFY(dock->minimumWidth() == 120 || dock->maximumWidth() == 120);
        QTRY_COMPARE(dock->maximumWidth(), 65000);
        QCOMPARE(dock->minimumWidth(), 0);
        start.window->setDockSize(nullptr, 10, 10);
    }

    // The number keys drive the timeline's transport buttons from anywhere in the program.
    void transportKeys()
    {
        StartOnACopy start;
        TimelineDockWidget* dock = start.window->timelineDock();
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        QVERIFY(!dock->isPlaying());
        QAbstractButton* play = dock->findChild<QAbstractButton*>(QStringLiteral("playPauseButton"));
        QTest::keyClick(start.window, Qt::Key_4);
        QTRY_VERIFY(dock->isPlaying() && play->isChecked());
        // While it plays the other docks wait.
        QVERIFY(!start.window->filePaletteWidget->isEnabled());
        QTest::keyClick(start.window, Qt::Key_4, Qt::KeypadModifier);
        QTRY_VERIFY(!dock->isPlaying() && !play->isChecked());
        QVERIFY(start.window->filePaletteWidget->isEnabled());
    }

    // The key the shortcut list gives for Redo, and Ctrl+Shift+Z, each redo what Ctrl+Z undid.
    void redoKeys()
    {
        StartOnACopy start;
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        QTreeWidget* list = start.window->shortcutWidget->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        const QList<QTreeWidgetItem*> rows =
            list->findItems(QStringLiteral("Redo"), Qt::MatchExactly | Qt::MatchRecursive, 0);
        QCOMPARE(rows.size(), 1);
        const QKeySequence listed(rows.first()->text(1).remove(QLatin1Char(' ')));
        QCOMPARE(listed, QKeySequence(Qt::CTRL | Qt::Key_Y));
        // The Edit menu shows the same key.
        QCOMPARE(start.window->actionRedo->shortcut(), listed);
        Animation* animation = start.document()->entity(0)->animation(0);
        const QString before = animation->name();
        start.edit(QStringLiteral("renamed"));
        for (const QKeySequence& redo : {listed, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
            QTest::keyClick(start.window, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(animation->name(), before);
            QTest::keySequence(start.window, redo);
            QCOMPARE(animation->name(), QStringLiteral("renamed"));
            QCOMPARE(start.window->undoStack->index(), 1);
        }
    }

    // Save As has its key even where the desktop gives none: the project is saved under the name chosen.
    void saveAsKey()
    {
        StartOnACopy start;
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        start.edit(QStringLiteral("renamed"));
        ScriptedPrompts prompts;
        const QString renamed = start.dir.filePath(QStringLiteral("another.kelx"));
        prompts.saveFileNames << renamed;
        const QList<QKeySequence> keys = start.window->actionSave_Project_As->shortcuts();
        QVERIFY(!keys.isEmpty());
        QTest::keySequence(start.window, keys.first());
        QTRY_VERIFY(start.window->undoStack->isClean());
        QCOMPARE(start.document()->projectFileName, renamed);
        QVERIFY(fileBytes(renamed).contains("name=\"renamed\""));
    }

    // nothing on the canvas; Ctrl+A there selects every key shown, undoing nothing.
    void timelineKeysTakeDeleteAndSelectAll()
    {
        // The example, stopped.
        Start start(QStringList{});
        QTRY_VERIFY(start.window->timelineDock()->isPlaying() && start.window->timelineDock()->playPauseButton->isChecked());
        QTest::mouseClick(start.window->timelineDock()->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!start.window->timelineDock()->isPlaying());
        start.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(start.window));
        TimelineView* view = start.window->timelineDock()->timelineView();
        Animation* animation = start.instance()->currentAnimationIndex();
        Entity* entity = start.instance()->entityIndex();
        const auto keysOf = [&](const QString& name) {
            Object* object = entity->objectFromName(name);
            Timeline* timeline = object ? animation->timelineFromObjectId(object->id()) : nullptr;
            QVector<int> times;
            for (int k = 0; timeline && k < timeline->keyCount(); ++k)
                times << timeline->key(k)->time(true);
            return times;
        };
        const auto shownKeys = [&]() {
            QList<TimelineKeyGraphicsProxy*> keys;
            for (QGraphicsItem* item : view->scene()->items())
                if (item->type() == TimelineKeyGraphicsProxy::Type && item->isVisible())
                    keys << static_cast<TimelineKeyGraphicsProxy*>(item);
            return keys;
        };
        TimelineKeyGraphicsProxy* key = nullptr;
        for (TimelineKeyGraphicsProxy* shown : shownKeys())
            if (shown->row && shown->row != &view->rootRow && shown->originalTime() > 0
                && entity->objectFromName(shown->row->label())
                && entity->objectFromName(shown->row->label())->objectType() == SpriteObjectType)
                key = shown;
        QVERIFY(key);
        view->ensureVisible(key, 0, 0);
        const QString name = key->row->label();
        const int time = key->originalTime();
        const QVector<int> before = keysOf(name);
        QVERIFY(before.contains(time));
        const int canvasSelected = start.window->canvas->scene()->selectedItems().size();

        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(key->sceneBoundingRect().center()));
        // The click gives the dock the keyboard; keys go where the keyboard is.
        TimelineDockWidget* dock = start.window->timelineDock();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && (focused == dock || dock->isAncestorOf(focused)));
        QTest::keyClick(focused, Qt::Key_Delete);
        QCOMPARE(start.window->undoStack->count(), 1);
        QCOMPARE(start.window->undoStack->text(0), QStringLiteral("key deleted"));
        QVector<int> after = before;
        after.removeOne(time);
        QCOMPARE(keysOf(name), after);
        QCOMPARE(start.window->canvas->scene()->selectedItems().size(), canvasSelected);
        start.window->undoStack->undo();
        QCOMPARE(keysOf(name), before);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        const QList<TimelineKeyGraphicsProxy*> shown = shownKeys();
        QVERIFY(shown.size() > 1);
        for (TimelineKeyGraphicsProxy* item : shown)
            QVERIFY(item->isSelected());
        QCOMPARE(start.window->undoStack->index(), 0);
    }

    // The reset turns the three "show this again" choices back on.
    void resetShowAgainSettings()
    {
        Start start;
        QSettings settings;
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::shownMissingImagesOnceForThisFile = true;
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = false;
        settings.setValue(QStringLiteral("showVideoHelpOnStartup"), false);
        start.window->actionReset_all_Show_this_again_settings->trigger();
        QVERIFY(KelvaneSettings::showMessageAboutMissingImages);
        QVERIFY(!KelvaneSettings::shownMissingImagesOnceForThisFile);
        QVERIFY(KelvaneSettings::showMessageAboutSavingToTheWrongDirectory);
        for (const char* key : {"showMessageAboutMissingImages", "showMessageAboutSavingToTheWrongDirectory",
                                "showVideoHelpOnStartup"})
            QVERIFY2(settings.value(QString::fromLatin1(key)).toBool(), key);
    }

    // With the example open the window, its docks and tool bars fit a 1280 x 800 screen,
    // showing the docks does not stretch the window past its screen, and the canvas is
    // not squeezed by the timeline.
    void fitsASmallScreen()
    {
        Start start(QStringList{});
        KelvaneWindow* window = start.window;
        // The docks' first sizes hold for a moment once the project is in; then they let go.
        QTRY_VERIFY(window->minimumSizeHint().expandedTo(window->minimumSize()).height() <= 800);
        QString sizes;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            if (dock->isVisible() && !dock->isFloating())
                sizes += QStringLiteral("%1 %2x%3; ").arg(dock->windowTitle()).arg(dock->minimumSizeHint().width())
                             .arg(dock->minimumSizeHint().height());
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        QVERIFY2(least.width() <= 1280 && least.height() <= 800,
                 qPrintable(QStringLiteral("%1x%2: ").arg(least.width()).arg(least.height()) + sizes));
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(window->width() <= qMax(screen.width(), least.width()), qPrintable(QString::number(window->width())));
        // The canvas gets the room first; the timeline does not grow to hold all its rows.
        QVERIFY2(window->canvas->height() > window->timelineDock()->height(),
                 qPrintable(QStringLiteral("%1 %2").arg(window->canvas->height()).arg(window->timelineDock()->height())));
        window->showNormal();
        window->resize(1280, 800);
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), QSize(1280, 800));
        // Every dock in the layout says what it is.
        for (QWidget* dock : window->docks)
            QVERIFY(!dock->windowTitle().isEmpty());
    }

    // Tool bar buttons and transport buttons show drawn icons, not blank squares.
    void toolBarIcons()
    {
        Start start;
        KelvaneWindow* window = start.window;
        const QList<QAction*> withIcons{
            window->actionUndo, window->actionRedo, window->actionCut, window->actionCopy, window->actionPaste,
            window->actionDelete_From_All_Frames, window->actionNew_Project, window->actionLoad_Project,
            window->actionSave_Project, window->actionSave_Project_As, window->actionSave_New_Version,
            window->actionWhite, window->actionBlack, window->actionGrey, window->actionColorBackground,
            window->actionCenterView, window->actionRotation_Snapping, window->actionOpen_Project_Folder};
        for (QAction* action : withIcons) {
            const QImage image = action->icon().pixmap(16, 16).toImage();
            QVERIFY2(!image.isNull(), qPrintable(action->objectName()));
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    colours.insert(image.pixel(x, y));
            QVERIFY2(colours.size() > 2, qPrintable(action->objectName()));
        }
        QVERIFY(!window->windowIcon().pixmap(32, 32).isNull());
        for (const char* name : {"startButton", "previousButton", "playPauseButton", "nextButton", "endButton"}) {
            QAbstractButton* button = window->timelineDock()->findChild<QAbstractButton*>(QLatin1String(name));
            QVERIFY2(button && !button->icon().pixmap(16, 16).isNull(), name);
        }
    }

    // Keys 7 to 0 switch the canvas's view options: Show Bones and Show Sprites take the figures
    // off the canvas and bring them back; with Lock Bones or Lock Sprites a click does not pick them.
    void viewToggles_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("bone");
        QTest::addColumn<bool>("shows");
        QTest::newRow("7 show bones") << int(Qt::Key_7) << true << true;
        QTest::newRow("8 lock bones") << int(Qt::Key_8) << true << false;
        QTest::newRow("9 show sprites") << int(Qt::Key_9) << false << true;
        QTest::newRow("0 lock sprites") << int(Qt::Key_0) << false << false;
    }
    void viewToggles()
    {
        QFETCH(int, key);
        QFETCH(bool, bone);
        QFETCH(bool, shows);
        Start start(QStringList{});
        KelvaneWindow* window = start.window;
        // The example plays; stopped, it goes back to its first frame.
        QTRY_VERIFY(window->timelineDock()->isPlaying() && window->timelineDock()->playPauseButton->isChecked());
        QTest::mouseClick(window->timelineDock()->playPauseButton, Qt::LeftButton);
        QTRY_VERIFY(!window->timelineDock()->isPlaying());
        QTest::mouseClick(window->timelineDock()->findChild<QAbstractButton*>(QStringLiteral("startButton")),
                          Qt::LeftButton);
        window->resize(1200, 900);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        KelvaneGraphicsView* canvas = window->canvas;
        // The first object of the kind drawn on top somewhere.
        ObjectGraphicsProxy* item = nullptr;
        QPointF at;
        for (int i = 0; !item && i < start.instance()->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* candidate = start.instance()->timelineProxyFromIndex(i);
            if (!candidate || candidate->isBone() != bone || !(bone || candidate->isSprite()))
                continue;
            at = topPoint(canvas->scene(), candidate, false);
            if (!qIsNaN(at.x()))
                item = candidate;
        }
        QVERIFY(item);
        canvas->ensureVisible(QRectF(at, QSizeF(1, 1)));
        const QPoint pixel = canvas->mapFromScene(at);
        auto shown = [canvas, pixel]() { return canvas->viewport()->grab().toImage().pixelColor(pixel); };
        auto click = [canvas](QPoint on) {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, on, canvas->viewport()->mapToGlobal(on), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(canvas->viewport(), &event);
            }
        };
        const QColor before = shown();

        QTest::keyClick(window, Qt::Key(key));
        if (shows) {
            QVERIFY2(shown() != before, qPrintable(shown().name()));
        } else {
            click(pixel);
            QVERIFY(!item->isSelected());
        }
        QTest::keyClick(window, Qt::Key(key));
        if (shows)
            QCOMPARE(shown(), before);
        else
            QVERIFY(item->flags() & QGraphicsItem::ItemIsSelectable);
    }

    // The shortcut reference sits in the Help menu before the example download and toggles its dock.
    void shortcutReference()
    {
        Start start;
        QList<QAction*> help = start.window->menuAbout->actions();
        const int at = help.indexOf(start.window->actionDownload_Example_Character);
        QVERIFY(at > 0);
        QAction* toggle = help.at(at - 1);
        QCOMPARE(toggle->text(), QStringLiteral("Shortcut List"));
        QCOMPARE(toggle->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Escape));
        QDockWidget* dock = start.window->shortcutWidget;
        QVERIFY(dock->isHidden());
        toggle->trigger();
        QVERIFY(dock->isVisible());
        QTreeWidget* tree = dock->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        QList<int> children;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            children << tree->topLevelItem(i)->childCount();
        QCOMPARE(children, QList<int>({5, 7, 10, 4, 4, 9, 4, 0}));
        QVERIFY(tree->topLevelItem(7)->font(0).bold());
    }
};

QTEST_MAIN(TestKelvaneWindow)
#include "tst_kelvanewindow.moc"
