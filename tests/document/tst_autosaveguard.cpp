/*
 * Calls saveFile with an autosave name that leads through symbolic links either back to the
 * project file or out of the project folder. The data rows describe the links, the test makes them
 * on disk, captures std::cerr and expects the save to return false and give its reason. The files
 * are then compared with what was there before, and the shared suppression queue in
 * KelvaneSettings must be empty.
 */
#include <QtTest>

#include <QStatusBar>

#include "document/kelxdata.h"
#include "model/entity.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/testsupport.h"

// An autosave never writes the project file, whatever chain of links leads
// its name there.
class TestAutoSaveGuard : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once, before the first test.
    void initTestCase() { TestSupport::isolateSettings(); }

    // Each row: links made in the project folder (name -> target, both
    // relative to that folder, made in order) and the autosave name.
    void linkToTheProjectFileIsRefused_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("autoSaveName");
        QTest::addColumn<bool>("projectExists");
        QTest::newRow("link to the project file")
            << QStringList{"hero.autosave.kelx", "hero.kelx"} << "hero.autosave.kelx" << true;
        // The first pair makes step.kelx point to hero.kelx, the second makes hero.autosave.kelx
        // point to step.kelx, so the project file is two links away.
        QTest::newRow("link to a link to the project file")
            << QStringList{"step.kelx", "hero.kelx", "hero.autosave.kelx", "step.kelx"} << "hero.autosave.kelx"
            << true;
        // alias points to the project folder itself, so alias/hero.kelx is hero.kelx under another
        // path.
        QTest::newRow("link through a linked folder")
            << QStringList{"alias", ".", "hero.autosave.kelx", "alias/hero.kelx"} << "hero.autosave.kelx" << true;
        // Here the file name is no link at all; only the folder in front of it is.
        QTest::newRow("name inside a linked folder")
            << QStringList{"alias", "."} << "alias/hero.kelx" << true;
        // Writing through this link would create hero.kelx, so the check cannot depend on the
        // project file being there.
        QTest::newRow("dangling link to a project file not written yet")
            << QStringList{"hero.autosave.kelx", "hero.kelx"} << "hero.autosave.kelx" << false;
    }
    void linkToTheProjectFileIsRefused()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, autoSaveName);
        QFETCH(bool, projectExists);
        ProjectFolderFixture project;
        project.document.appendEntity(new Entity(true), -1);
        const QString projectFile = project.path("hero.kelx");
        const QByteArray saved = "<kelvane_data>the saved project</kelvane_data>\n";
        if (projectExists)
            QVERIFY(putBytes(projectFile, saved));
        project.document.projectFileName = projectFile;
        // Takes the list two names at a time. QFile::link wants the target first and the link name
        // second, so the pair is passed in reverse.
        for (int l = 0; l + 1 < links.size(); l += 2)
            QVERIFY(QFile::link(project.path(links.at(l + 1)), project.path(links.at(l))));

        // A failing QVERIFY returns from the test early, and the destructor still gives std::cerr
        // its own buffer back.
        StderrCapture errors;
        QVERIFY(!project.document.saveFile(project.document.filePath(), project.path(autoSaveName), false, true));

        QVERIFY2(errors.text().contains("an autosave never replaces the project file"), qPrintable(errors.text()));
        // An existing project file must keep its bytes; one that was not there must not have been
        // created.
        if (projectExists)
            QCOMPARE(fileBytes(projectFile), saved);
        else
            QVERIFY(!QFileInfo::exists(projectFile));
        QCOMPARE(project.document.projectFileName, projectFile);
        // The queue belongs to KelvaneSettings, not to the document, so an entry left by a refused
        // save could outlast it.
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
    }

    // Nor does it write anything outside the project folder through a link:
    // the target stays as it was and the status bar says why.
    void linkOutsideTheFolderIsRefused_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("autoSaveName");
        QTest::newRow("link to a file outside") << "hero.autosave.kelx" << "notes.kelx" << "hero.autosave.kelx";
        // new.kelx does not exist, so following the link would create a file outside.
        QTest::newRow("dangling link to outside") << "hero.autosave.kelx" << "new.kelx" << "hero.autosave.kelx";
        // away points to the outside folder itself, so the autosave name has no link in its last
        // part.
        QTest::newRow("name inside a linked outside folder") << "away" << "." << "away/hero.autosave.kelx";
    }
    void linkOutsideTheFolderIsRefused()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, autoSaveName);
        QTemporaryDir outside;
        const QByteArray kept = "<kelvane_data>someone else's file</kelvane_data>\n";
        // The only file outside before the save, which the listing and the byte comparison below
        // rely on.
        QVERIFY(putBytes(outside.filePath("notes.kelx"), kept));
        ProjectFolderFixture project;
        project.document.appendEntity(new Entity(true), -1);
        project.document.projectFileName = project.path("hero.kelx");
        QVERIFY(QFile::link(outside.filePath(target), project.path(link)));

        StderrCapture errors;
        QVERIFY(!project.document.saveFile(project.document.filePath(), project.path(autoSaveName), false, true));

        const QString reason = QStringLiteral("an autosave is written only inside the project folder");
        QVERIFY2(errors.text().contains(reason), qPrintable(errors.text()));
        QCOMPARE(project.window.statusBar()->currentMessage(), QStringLiteral("AutoSave failed: ") + reason);
        // A file created through a link, such as new.kelx or hero.autosave.kelx, would show up in
        // this listing.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"notes.kelx"});
        QCOMPARE(fileBytes(outside.filePath("notes.kelx")), kept);
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
    }
};

QTEST_MAIN(TestAutoSaveGuard)
#include "tst_autosaveguard.moc"
