#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "app/kelvanewindow.h"
#include "document/commands/animation/renameanimationcommand.h"
#include "document/kelxdata.h"
#include "document/longjob.h"
#include "document/projectsavejob.h"
#include "document/ui/jobprogresswindow.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "support/editorstart.h"
#include "support/heldsaves.h"
#include "support/largeproject.h"
#include "support/nextmodal.h"
#include "support/progresswindow.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// Every file below folder, hidden ones too, with its bytes, by its path inside folder.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return found;
}

// Clicks a button of the next message box that opens.
void answerNextBox(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, qApp, [button]() {
        if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(button)->click();
    });
}

// The editor on a copy of the fixture project (or of a large one), with an edit not yet saved.
struct Editing
{
    explicit Editing(int largeSprites = 0)
    {
        if (largeSprites > 0) {
            large = std::make_unique<LargeProject>(largeSprites, 50);
            folder = large->dir.path();
            project = large->path();
        } else {
            copyTree(TestSupport::fixturePath(QStringLiteral("project")), dir.path());
            folder = dir.path();
            project = dir.filePath(QStringLiteral("hero.kelx"));
        }
        start = std::make_unique<EditorStart>(QStringList{project});
        window = start->window;
        edit(QStringLiteral("renamed-before-save"));
    }
    KelxData* document() const { return KelvaneWindow::kelx; }
    void edit(const QString& name)
    {
        document()->pushUndo(new RenameAnimationCommand(document()->entity(0)->animation(0), name));
    }
    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    QTemporaryDir dir;
    std::unique_ptr<LargeProject> large;
    QString folder;
    QString project;
    ScriptedPrompts prompts;
    std::unique_ptr<EditorStart> start;
    KelvaneWindow* window = nullptr;
};

// What the user keeps of the project while a save has not happened.
struct Kept
{
    explicit Kept(const Editing& editing)
        : files(filesIn(editing.folder)), title(editing.window->windowTitle()),
          projectFile(editing.document()->projectFileName), folder(editing.document()->filePath()),
          recent(editing.window->recentFiles)
    {
    }
    QMap<QString, QByteArray> files;
    QString title;
    QString projectFile;
    QString folder;
    QStringList recent;
};

// The save commands, by the name of a row.
void triggerSave(KelvaneWindow* window, const QString& command)
{
    if (command == QLatin1String("save"))
        window->actionSave_Project->trigger();
    else if (command == QLatin1String("save as legacy"))
        window->actionSave_Project_As_Legacy->trigger();
    else if (command == QLatin1String("new version"))
        window->actionSave_New_Version->trigger();
    else if (command == QLatin1String("fix"))
        window->actionLoad_and_Fix_Corrupt_File->trigger();
    else
        window->actionSave_Project_As->trigger();
}

}

// The save commands write the project as a job of the window's loop: the file takes its place
// only at the job's successful end, which marks the project saved; a cancel or a close writes
// nothing and keeps the changes unsaved; a failure is told and keeps them too.
class TestSaveJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }
    void cleanup() { KelvaneSettings::alsoSaveKelxWithKelj = false; }

    // Each command starts a job and returns; the files appear when it ends, complete, and the
    // project is saved: the stack clean, the name in the title and first among the recent files.
    void saveWritesAtTheEnd_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("folder");
        QTest::newRow("save") << "save" << "" << QStringList{"hero.kelx"} << "";
        QTest::newRow("save as") << "save as" << "renamed.kelx" << QStringList{"renamed.kelx"} << "";
        QTest::newRow("save as legacy") << "save as legacy" << "legacy.kelx" << QStringList{"legacy.kelx"} << "";
        QTest::newRow("save as JSON with its XML twin")
            << "save as" << "twin.kelj" << QStringList{"twin.kelj", "twin.kelx"} << "";
        QTest::newRow("save as in another folder")
            << "save as" << "elsewhere/moved.kelx" << QStringList{"elsewhere/moved.kelx"} << "elsewhere";
        QTest::newRow("new version") << "new version" << "" << QStringList{"hero_000.kelx"} << "";
    }
    void saveWritesAtTheEnd()
    {
        QFETCH(QString, command);
        QFETCH(QString, chosen);
        QFETCH(QStringList, written);
        QFETCH(QString, folder);
        Editing editing;
        KelvaneSettings::alsoSaveKelxWithKelj = chosen.endsWith(QLatin1String(".kelj"));
        if (!folder.isEmpty()) {
            QVERIFY(QDir(editing.folder).mkpath(folder));
            editing.prompts.homeChoices << Prompts::SaveHereAnyway;
        }
        if (!chosen.isEmpty())
            editing.prompts.saveFileNames << editing.path(chosen);
        QMap<QString, QByteArray> before = filesIn(editing.folder);
        HeldSaves held;
        triggerSave(editing.window, command);
        // Begun, nothing written yet.
        QPointer<ProjectSaveJob> job = editing.window->runningSave();
        QVERIFY(job);
        QVERIFY(!editing.window->undoStack->isClean());
        for (const QString& name : written)
            QCOMPARE(fileBytes(editing.path(name)), before.value(name));

        held.letGo();
        QTRY_VERIFY(editing.window->undoStack->isClean());
        QVERIFY(!editing.window->runningSave());
        const QString name = editing.path(written.first());
        QCOMPARE(editing.document()->projectFileName, name);
        QCOMPARE(editing.window->windowTitle(), QStringLiteral("Kelvane          ") + name);
        QCOMPARE(editing.window->recentFiles.value(0), name);
        QCOMPARE(editing.document()->filePath(), QFileInfo(name).absolutePath() + QLatin1Char('/'));
        QCOMPARE(editing.prompts.warnings, QStringList());
        // The files written are complete projects, and nothing else is left beside them.
        QMap<QString, QByteArray> after = filesIn(editing.folder);
        for (const QString& file : written) {
            QVERIFY2(after.value(file).contains("renamed-before-save"), qPrintable(file));
            QVERIFY(after.value(file).trimmed().endsWith(file.endsWith(QLatin1String("j")) ? "}" : "</kelvane_data>"));
            before.insert(file, after.value(file));
        }
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after, before);
    }

    // A cancel from the progress, before the write or in its middle, writes nothing: every
    // file stays as it was, none is left beside them, and the changes stay unsaved.
    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("largeSprites");
        QTest::addColumn<int>("steps");
        QTest::newRow("save, before the write") << "save" << "" << 0 << 0;
        QTest::newRow("save as JSON with its twin") << "save as" << "twin.kelj" << 0 << 0;
        QTest::newRow("new version") << "new version" << "" << 0 << 0;
        QTest::newRow("save, in the middle of the write") << "save" << "" << 400 << 1;
        QTest::newRow("save as, in the middle of the write") << "save as" << "copy.kelx" << 400 << 1;
        QTest::newRow("fix, before the write") << "fix" << "fixed.kelx" << 0 << 0;
        QTest::newRow("fix, in the middle of the write") << "fix" << "fixed.kelx" << 400 << 1;
    }
    void cancelWritesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, chosen);
        QFETCH(int, largeSprites);
        QFETCH(int, steps);
        Editing editing(largeSprites);
        KelvaneSettings::alsoSaveKelxWithKelj = chosen.endsWith(QLatin1String(".kelj"));
        if (!chosen.isEmpty())
            editing.prompts.saveFileNames << editing.path(chosen);
        const Kept kept(editing);
        HeldSaves held(steps);
        triggerSave(editing.window, command);
        QPointer<ProjectSaveJob> job = editing.window->runningSave();
        QVERIFY(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        // Held where the row says.
        QTRY_VERIFY(held.asks > 0);
        QTRY_COMPARE(held.reached, steps);
        QVERIFY(job->isRunning());
        QPointer<JobProgressWindow> progress = progressWindow();
        QVERIFY(progress);
        progress->showNow();
        QTest::mouseClick(progress->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);

        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        QTRY_VERIFY(!progress || !progress->isVisible());
        QCOMPARE(filesIn(editing.folder), kept.files);
        QVERIFY(!editing.window->undoStack->isClean());
        QVERIFY(editing.window->actionSave_Project->isEnabled());
        QCOMPARE(editing.window->windowTitle(), kept.title);
        QCOMPARE(editing.document()->projectFileName, kept.projectFile);
        QCOMPARE(editing.document()->filePath(), kept.folder);
        QCOMPARE(editing.window->recentFiles, kept.recent);
        QCOMPARE(editing.prompts.warnings, QStringList());
        // The next save is whole.
        held.letGo();
        editing.prompts.saveFileNames << editing.path(chosen);
        triggerSave(editing.window, command);
        // The fix save keeps the changes unsaved: its file is what shows it done.
        if (command == QLatin1String("fix"))
            QTRY_VERIFY(QFile::exists(editing.path(chosen)));
        else
            QTRY_VERIFY(editing.window->undoStack->isClean());
    }

    // A save that cannot be written is told, as a failure, and keeps the changes unsaved and
    // every file as it was.
    void failureIsTold_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("animationName");
        QTest::addColumn<QString>("told");
        QTest::newRow("missing folder") << "save as" << "missing/folder/p.kelx" << "" << "missing/folder/p.kelx";
        QTest::newRow("a folder in the way") << "save as" << "taken.kelx" << "" << "taken.kelx";
        QTest::newRow("a name XML cannot hold, JSON declined")
            << "save" << "" << QStringLiteral("walk") + QChar(0x1) << "hero.kelx";
        QTest::newRow("fix into a missing folder") << "fix" << "missing/folder/p.kelx" << "" << "missing/folder/p.kelx";
        QTest::newRow("fix, a name XML cannot hold")
            << "fix" << "fixed.kelx" << QStringLiteral("walk") + QChar(0x1) << "fixed.kelx";
    }
    void failureIsTold()
    {
        QFETCH(QString, command);
        QFETCH(QString, chosen);
        QFETCH(QString, animationName);
        QFETCH(QString, told);
        Editing editing;
        if (!animationName.isEmpty())
            editing.edit(animationName);
        if (!chosen.isEmpty())
            editing.prompts.saveFileNames << editing.path(chosen);
        editing.prompts.homeChoices << Prompts::SaveHereAnyway;
        QVERIFY(QDir(editing.folder).mkpath(QStringLiteral("taken.kelx")));
        const Kept kept(editing);
        StderrCapture errors;
        triggerSave(editing.window, command);
        QTRY_COMPARE(editing.prompts.warnings.size(), 1);
        QVERIFY2(editing.prompts.warnings.first().contains(QDir::toNativeSeparators(editing.path(told))),
                 qPrintable(editing.prompts.warnings.first()));
        QVERIFY(!editing.window->runningSave());
        QCOMPARE(filesIn(editing.folder), kept.files);
        QVERIFY(!editing.window->undoStack->isClean());
        QCOMPARE(editing.window->windowTitle(), kept.title);
        QCOMPARE(editing.document()->projectFileName, kept.projectFile);
        QCOMPARE(editing.window->recentFiles, kept.recent);
    }

    // A save never writes through a link at a name it writes, out of the folder or not: the
    // project file, or its XML twin, named by a link is refused with the reason, and the file
    // the link points to stays byte for byte as it was (none is made for a dangling one). A
    // refused project file keeps the changes unsaved; a refused twin only is told, the project
    // saved. A folder reached through a link is the folder it leads to, and is written.
    void linksNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("chosen");
        // The name in the project's folder made a link to a file outside it.
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("dangling");
        // The name whose refusal is told; empty where the save is written whole.
        QTest::addColumn<QString>("refused");
        // Whether the project is saved.
        QTest::addColumn<bool>("saved");
        QTest::newRow("save, the project file a link out of the folder")
            << "save" << "" << "hero.kelx" << false << "hero.kelx" << false;
        QTest::newRow("save as onto a link out of the folder")
            << "save as" << "out.kelx" << "out.kelx" << false << "out.kelx" << false;
        QTest::newRow("save as onto a dangling link out of the folder")
            << "save as" << "gone.kelx" << "gone.kelx" << true << "gone.kelx" << false;
        QTest::newRow("save as JSON onto a link out of the folder")
            << "save as" << "out.kelj" << "out.kelj" << false << "out.kelj" << false;
        QTest::newRow("save as JSON, its XML twin's name a link out of the folder")
            << "save as" << "twin.kelj" << "twin.kelx" << false << "twin.kelx" << true;
        QTest::newRow("save as into a folder reached through a link")
            << "save as" << "linked/moved.kelx" << "" << false << "" << true;
    }
    void linksNeverWrittenThrough()
    {
        QFETCH(QString, command);
        QFETCH(QString, chosen);
        QFETCH(QString, link);
        QFETCH(bool, dangling);
        QFETCH(QString, refused);
        QFETCH(bool, saved);
        Editing editing;
        KelvaneSettings::alsoSaveKelxWithKelj = chosen.endsWith(QLatin1String(".kelj"));
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("target.kelx"));
        const QByteArray targetBytes = fileBytes(editing.project);
        if (!link.isEmpty()) {
            if (!dangling)
                QVERIFY(putBytes(target, targetBytes));
            QFile::remove(editing.path(link));
            QVERIFY(QFile::link(target, editing.path(link)));
        }
        QVERIFY(QDir(outside.path()).mkpath(QStringLiteral("real")));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("real")), editing.path(QStringLiteral("linked"))));
        if (!chosen.isEmpty())
            editing.prompts.saveFileNames << editing.path(chosen);
        editing.prompts.homeChoices << Prompts::SaveHereAnyway;
        const Kept kept(editing);
        StderrCapture errors;
        triggerSave(editing.window, command);
        QTRY_VERIFY(!editing.window->runningSave());

        if (refused.isEmpty()) {
            QCOMPARE(editing.prompts.warnings, QStringList());
        } else {
            QCOMPARE(editing.prompts.warnings.size(), 1);
            const QString reason = QDir::toNativeSeparators(editing.path(refused)) + " is a link";
            QVERIFY2(editing.prompts.warnings.first().contains(reason), qPrintable(editing.prompts.warnings.first()));
        }
        QCOMPARE(editing.window->undoStack->isClean(), saved);
        // Nothing outside but what the folder reached through a link holds.
        QCOMPARE(QFileInfo(target).exists(), !dangling && !link.isEmpty());
        if (!dangling && !link.isEmpty())
            QCOMPARE(fileBytes(target), targetBytes);
        if (!link.isEmpty())
            QVERIFY(QFileInfo(editing.path(link)).isSymLink());
        QVERIFY(QFileInfo(editing.path(QStringLiteral("linked"))).isSymLink());
        const QStringList made = QDir(outside.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden);
        if (chosen.startsWith(QLatin1String("linked/"))) {
            QCOMPARE(made, QStringList{QStringLiteral("moved.kelx")});
            QVERIFY(fileBytes(editing.path(chosen)).contains("renamed-before-save"));
            QCOMPARE(editing.document()->projectFileName, editing.path(chosen));
        } else {
            QCOMPARE(made, QStringList());
        }
        if (!saved) {
            QCOMPARE(filesIn(editing.folder), kept.files);
            QCOMPARE(editing.document()->projectFileName, kept.projectFile);
            QCOMPARE(editing.window->windowTitle(), kept.title);
        } else if (!refused.isEmpty()) {
            QVERIFY(fileBytes(editing.path(chosen)).contains("renamed-before-save"));
        }
    }

    // Save Fix for Corrupt File writes the project with a file table rebuilt from the files'
    // paths, as a job: nothing is written until it ends, and then the very bytes the command
    // wrote when it saved on the window's thread. It keeps the changes unsaved.
    void fixSaveWritesTheRebuiltTable_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("XML") << "fixed.kelx" << QStringList{"fixed.kelx"};
        QTest::newRow("JSON with its XML twin") << "fixed.kelj" << QStringList{"fixed.kelj", "fixed.kelx"};
    }
    void fixSaveWritesTheRebuiltTable()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, written);
        Editing editing;
        KelvaneSettings::alsoSaveKelxWithKelj = chosen.endsWith(QLatin1String(".kelj"));
        editing.prompts.saveFileNames << editing.path(chosen);
        QMap<QString, QByteArray> before = filesIn(editing.folder);
        HeldSaves held;
        triggerSave(editing.window, QStringLiteral("fix"));
        QPointer<ProjectSaveJob> job = editing.window->runningSave();
        QVERIFY(job);
        QSignalSpy ended(job.data(), &LongJob::ended);
        QTRY_VERIFY(held.asks > 0);
        QCOMPARE(filesIn(editing.folder), before);

        held.letGo();
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().value<LongJob::Outcome>(), LongJob::Succeeded);
        QCOMPARE(editing.prompts.warnings, QStringList());
        QCOMPARE(editing.document()->projectFileName, editing.path(chosen));
        QVERIFY(!editing.window->undoStack->isClean());
        const QMap<QString, QByteArray> after = filesIn(editing.folder);
        for (const QString& file : written) {
            QCOMPARE(after.value(file), fileBytes(TestSupport::fixturePath(QStringLiteral("repaired/") + file)));
            before.insert(file, after.value(file));
        }
        QCOMPARE(after, before);
    }

    // While a save runs, another save command, or the autosave's timer, starts nothing: the
    // one save ends whole, and it alone is written.
    void oneSaveAtATime_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("save") << "save";
        QTest::newRow("save as") << "save as";
        QTest::newRow("new version") << "new version";
        QTest::newRow("autosave") << "autosave";
    }
    void oneSaveAtATime()
    {
        QFETCH(QString, second);
        Editing editing;
        editing.prompts.saveFileNames << editing.path(QStringLiteral("other.kelx"));
        const QMap<QString, QByteArray> before = filesIn(editing.folder);
        HeldSaves held;
        editing.window->actionSave_Project->trigger();
        QPointer<ProjectSaveJob> job = editing.window->runningSave();
        QVERIFY(job);
        QTRY_VERIFY(held.asks > 0);
        if (second == QLatin1String("autosave"))
            editing.window->_on_autoSave_timeout();
        else
            triggerSave(editing.window, second);
        QCOMPARE(LongJob::running(), QList<LongJob*>{job.data()});
        QCOMPARE(editing.prompts.saveDialogs, QStringList());
        held.letGo();
        QTRY_VERIFY(editing.window->undoStack->isClean());
        QTRY_VERIFY(LongJob::running().isEmpty());
        const QMap<QString, QByteArray> after = filesIn(editing.folder);
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after.value(QStringLiteral("hero.kelx")).contains("renamed-before-save"));
    }

    // A save asked while the autosave runs stops it first: no autosave file is left, and the
    // project is saved.
    void saveStopsTheAutosave()
    {
        Editing editing;
        editing.window->_on_autoSave_timeout();
        QCOMPARE(LongJob::running().size(), 1);
        QPointer<LongJob> autosave = LongJob::running().first();
        QSignalSpy autosaveEnded(autosave.data(), &LongJob::ended);
        editing.window->actionSave_Project->trigger();
        QCOMPARE(autosaveEnded.size(), 1);
        QCOMPARE(autosaveEnded.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        QTRY_VERIFY(editing.window->undoStack->isClean());
        QVERIFY(fileBytes(editing.project).contains("renamed-before-save"));
        QVERIFY(!QFile::exists(editing.path(QStringLiteral("hero.autosave.kelx"))));
    }

    // A close while a save runs asks about the changes first, the save untouched: Save cancels
    // it and saves again, as a job, and the window closes when it has saved; No cancels it and
    // closes with nothing written; Cancel keeps the window, and the save goes on to its end.
    void closeDuringTheSave_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        // The file that gets the changes; none when nothing is written.
        QTest::addColumn<QString>("written");
        QTest::newRow("save") << "save" << int(QMessageBox::Save) << true << true << "hero.kelx";
        QTest::newRow("no") << "save" << int(QMessageBox::No) << true << false << "";
        QTest::newRow("cancel") << "save" << int(QMessageBox::Cancel) << false << true << "hero.kelx";
        QTest::newRow("fix, then save") << "fix" << int(QMessageBox::Save) << true << true << "hero.kelx";
        QTest::newRow("fix, then no") << "fix" << int(QMessageBox::No) << true << false << "";
        // The fix writes a copy: the changes stay unsaved in the project.
        QTest::newRow("fix, then cancel") << "fix" << int(QMessageBox::Cancel) << false << false << "fixed.kelx";
    }
    void closeDuringTheSave()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        QFETCH(QString, written);
        Editing editing;
        const Kept kept(editing);
        HeldSaves held;
        editing.prompts.saveFileNames << editing.path(QStringLiteral("fixed.kelx"));
        triggerSave(editing.window, command);
        QPointer<ProjectSaveJob> first = editing.window->runningSave();
        QVERIFY(first);
        QSignalSpy firstEnded(first.data(), &LongJob::ended);
        QTRY_VERIFY(held.asks > 0);

        answerNextBox(QMessageBox::StandardButton(answer));
        QVERIFY(!editing.window->close() || closes);
        if (answer == QMessageBox::Cancel) {
            // Answered, the save still held in its write.
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QCOMPARE(firstEnded.size(), 0);
            QVERIFY(editing.window->runningSave() == first);
            held.letGo();
            QTRY_COMPARE(firstEnded.size(), 1);
            QCOMPARE(firstEnded.first().first().value<LongJob::Outcome>(), LongJob::Succeeded);
        } else {
            QTRY_COMPARE(firstEnded.size(), 1);
            QCOMPARE(firstEnded.first().first().value<LongJob::Outcome>(), LongJob::Cancelled);
        }
        if (answer == QMessageBox::Save) {
            // The second save runs with its progress; the window waits for it.
            QVERIFY(editing.window->runningSave());
            QVERIFY(editing.window->isVisible());
            held.letGo();
        }
        QTRY_COMPARE(editing.window->isVisible(), !closes);
        QVERIFY(LongJob::running().isEmpty());
        QCOMPARE(editing.window->undoStack->isClean(), saved);
        QMap<QString, QByteArray> after = filesIn(editing.folder);
        if (!written.isEmpty()) {
            QVERIFY(after.value(written).contains("renamed-before-save"));
            after.remove(written);
        }
        QMap<QString, QByteArray> before = kept.files;
        before.remove(written);
        QCOMPARE(after.keys(), before.keys());
        QCOMPARE(after, before);
    }

    // New Project with the changes unsaved, Save picked: the new project is set up once the
    // save has ended, not before.
    void newProjectWaitsForTheSave()
    {
        Editing editing;
        QTemporaryDir fresh;
        HeldSaves held;
        editing.prompts.directories << fresh.path();
        answerNextBox(QMessageBox::Save);
        editing.window->actionNew_Project->trigger();
        QVERIFY(editing.window->runningSave());
        QCOMPARE(editing.prompts.directoryDialogs.size(), 0);
        QCOMPARE(editing.document()->projectFileName, editing.project);
        // The root folder's notice, then the folder asked.
        onNextModal<QMessageBox>(this, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        held.letGo();
        QTRY_COMPARE(editing.document()->filePath(), fresh.path() + QLatin1Char('/'));
        QVERIFY(fileBytes(editing.project).contains("renamed-before-save"));
    }
};

QTEST_MAIN(TestSaveJob)
#include "tst_savejob.moc"
