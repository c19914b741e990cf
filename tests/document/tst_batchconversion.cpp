#include <QtTest>

#include <QDirIterator>
#include <QRadioButton>
#include <QUndoStack>

#include "app/batchconvert.h"
#include "document/batchconversion.h"
#include "document/batchconversionjob.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "support/largeproject.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

// Converting many project files: which files, what is written, and that the
// open project is left as it was.
namespace {

// hero.kelx (the fixture project), sub/pixels.kelx (pixel-art mode),
// sub/deeper/broken.kelx (no project), c.KELX and .hidden/d.kelx, and a
// link from sub/loop back to the top.
void makeTree(const QString& top)
{
    copyTree(TestSupport::fixturePath("project"), top);
    QFile::remove(top + "/hero.kelj");
    QFile::remove(top + "/hero_compact.kelj");
    QFile::remove(top + "/hero_compact.kelx");
    QDir().mkpath(top + "/sub/deeper");
    QDir().mkpath(top + "/.hidden");
    putBytes(top + "/sub/pixels.kelx",
             "<?xml version=\"1.0\"?>\n<kelvane_data kelx_version=\"1.0\" pixel_mode=\"1\">"
             "<entity id=\"0\" name=\"tiny\"/></kelvane_data>\n");
    putBytes(top + "/sub/deeper/broken.kelx", "<kelvane_data><entity");
    putBytes(top + "/c.KELX", fileBytes(top + "/sub/pixels.kelx"));
    putBytes(top + "/.hidden/d.kelx", fileBytes(top + "/sub/pixels.kelx"));
    QFile::link(top, top + "/sub/loop");
}

// Converts files as the window does, in steps of the loop, cancelling once
// cancelAfter files are done; the progress texts shown go to labels.
BatchConversion::Outcome convertAsJob(const QStringList& files, const QString& target, int cancelAfter = -1,
                                      QStringList* labels = nullptr)
{
    BatchConversionJob job(files, target, "r10");
    QObject::connect(&job, &LongJob::textChanged, [labels](const QString& text) {
        if (labels)
            *labels << text;
    });
    QObject::connect(&job, &LongJob::progressed, &job, [&job, cancelAfter](int done) {
        if (done == cancelAfter * BatchConversionJob::FILE_PROGRESS)
            job.cancel();
    });
    job.start();
    // Nothing is converted before the loop runs the job.
    if (!job.result().written.isEmpty() || !QTest::qWaitFor([&job]() { return !job.isRunning(); }, 600000))
        return BatchConversion::Outcome();
    return job.result();
}

}

class TestBatchConversion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
        KelvaneSettings::pixelArtMode = false;
    }

    void init()
    {
        tree.reset(new QTemporaryDir);
        makeTree(tree->path());
    }

    void fileListIsRecursiveExactAndEnds()
    {
        const QString top = tree->path();
        QCOMPARE(BatchConversion::recurseFileList(top, "kelx"),
                 QStringList({top + "/hero.kelx", top + "/sub/deeper/broken.kelx", top + "/sub/pixels.kelx"}));
        QCOMPARE(BatchConversion::recurseFileList(top, "KELX"), QStringList({top + "/c.KELX"}));
        QVERIFY(BatchConversion::recurseFileList(QString(), "kelx").isEmpty());
    }

    // Each file converts in a document of its own: the open project, its undo
    // stack and the program's pixel-art mode stay as they were.
    void convertingLeavesTheOpenProjectAlone()
    {
        ProjectFolderFixture project;
        project.document.appendEmptyEntity();
        project.document.appendEmptyEntity();
        const int entities = project.document.entityCount();
        project.undoStack.push(new QUndoCommand(QStringLiteral("edit")));
        const QString top = tree->path();

        StderrCapture errors;
        const BatchConversion::Outcome outcome = convertAsJob(BatchConversion::recurseFileList(top, "kelx"), "kelj");
        QCOMPARE(outcome.written, QStringList({top + "/hero.kelj", top + "/sub/pixels.kelj"}));
        QCOMPARE(outcome.skipped, QStringList({top + "/sub/deeper/broken.kelx"}));
        QVERIFY(!outcome.stopped);
        QVERIFY(!QFile::exists(top + "/sub/deeper/broken.kelj"));
        QVERIFY(!QFile::exists(top + "/c.kelj"));
        QVERIFY(!QFile::exists(top + "/.hidden/d.kelj"));
        QCOMPARE(fileBytes(top + "/hero.kelj"), fileBytes(TestSupport::fixturePath("project/hero.kelj")));
        QVERIFY(fileBytes(top + "/sub/pixels.kelj").contains("\"pixel_mode\": 1"));

        QCOMPARE(project.document.entityCount(), entities);
        // The files' sheets were read into the converting documents only.
        QCOMPARE(project.document.spriteSheetCollection()->count(), 0);
        QCOMPARE(project.undoStack.count(), 1);
        QCOMPARE(KelvaneWindow::kelx, &project.document);
        QVERIFY(!KelvaneSettings::pixelArtMode);

        // And back: the JSON file gives the XML file it came from.
        const QByteArray xml = fileBytes(top + "/hero.kelx");
        QVERIFY(QFile::remove(top + "/hero.kelx"));
        convertAsJob({top + "/hero.kelj"}, "kelx");
        QCOMPARE(fileBytes(top + "/hero.kelx"), xml);
    }

    // A cancel during the second file stops before the third: the files converted
    // stay whole, no other is written.
    void stoppingEndsAfterTheCurrentFile()
    {
        const QString top = tree->path();
        QStringList files;
        for (int i = 0; i < 5; ++i) {
            files << top + QStringLiteral("/sub/p%1.kelx").arg(i);
            QVERIFY(QFile::copy(top + "/sub/pixels.kelx", files.last()));
        }
        QStringList labels;
        const BatchConversion::Outcome outcome = convertAsJob(files, "kelj", 2, &labels);
        QVERIFY(outcome.stopped);
        QCOMPARE(labels, QStringList({"converting " + files.at(0) + " to kelj (1/5)",
                                      "converting " + files.at(1) + " to kelj (2/5)"}));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QFile::exists(top + QStringLiteral("/sub/p%1.kelj").arg(i)), i < 2);
    }

    // A cancel while the second of three files is written, its write past its first step:
    // the first target is whole, the second keeps what it held with no temporary file
    // beside it, the third is not begun. Between the steps the program's own state stands.
    void cancelWhileWritingKeepsWholeFiles_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("kelx to kelj") << "kelx" << "kelj";
        QTest::newRow("kelj to kelx") << "kelj" << "kelx";
    }
    void cancelWhileWritingKeepsWholeFiles()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        LargeProject large(200, 20);
        const QString top = large.dir.path();
        // The target a whole conversion writes, and the source in the form converted from.
        QVERIFY(QFile::copy(large.path(), top + "/whole.kelx"));
        QVERIFY(BatchConversion::convertFile(top + "/whole.kelx", "kelj", "r10"));
        if (from == "kelj")
            QVERIFY(BatchConversion::convertFile(top + "/whole.kelj", "kelx", "r10"));
        const QByteArray whole = fileBytes(top + "/whole." + to);
        const QByteArray source = fileBytes(top + "/whole." + from);
        QVERIFY(!whole.isEmpty() && !source.isEmpty());
        QStringList files;
        for (const char* name : {"a", "b", "c"}) {
            files << top + "/" + name + "." + from;
            QVERIFY(putBytes(files.last(), source));
        }
        QVERIFY(putBytes(top + "/b." + to, "kept"));
        const QStringList before = QDir(top).entryList(QDir::Files | QDir::Hidden);

        bool held = false;
        bool stateLeaked = false;
        BatchConversionJob::setStepGate([&](int file, BatchConversionFile::Stage stage, int steps) {
            stateLeaked = stateLeaked || KelvaneSettings::detachedDocument;
            held = file == 1 && stage == BatchConversionFile::Writing && steps >= 1;
            return !held;
        });
        BatchConversionJob job(files, to, "r10");
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(held, 120000);
        job.cancel();
        BatchConversionJob::setStepGate({});
        QCOMPARE(job.outcome(), LongJob::Cancelled);
        QVERIFY(job.result().stopped);
        QCOMPARE(job.result().written, QStringList({top + "/a." + to}));
        QVERIFY(!stateLeaked);
        QVERIFY(!KelvaneSettings::detachedDocument);

        QCOMPARE(fileBytes(top + "/a." + to), whole);
        QCOMPARE(fileBytes(top + "/b." + to), QByteArray("kept"));
        QStringList after = before;
        after << "a." + to;
        after.sort();
        QCOMPARE(QDir(top).entryList(QDir::Files | QDir::Hidden), after);
    }

    void dialogChoices_data()
    {
        QTest::addColumn<bool>("byFolder");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("confirmations");
        QTest::addColumn<QStringList>("written");
        const QStringList both{"hero.kelj", "sub/pixels.kelj"};
        QTest::newRow("folder") << true << true << true << 1 << both;
        QTest::newRow("folder cancelled") << true << false << true << 0 << QStringList();
        QTest::newRow("overwrite refused") << true << true << false << 1 << QStringList();
        QTest::newRow("files") << false << true << true << 1 << QStringList({"sub/pixels.kelj"});
        QTest::newRow("files cancelled") << false << false << true << 0 << QStringList();
    }
    void dialogChoices()
    {
        QFETCH(bool, byFolder);
        QFETCH(bool, chosen);
        QFETCH(bool, confirmed);
        QFETCH(int, confirmations);
        QFETCH(QStringList, written);
        ProjectFolderFixture project;
        const QString top = tree->path();
        ScriptedPrompts prompts;
        if (chosen && byFolder)
            prompts.directories << top;
        if (chosen && !byFolder)
            prompts.openFileLists << QStringList({top + "/sub/pixels.kelx"});
        prompts.confirmAnswers << confirmed;

        QPointer<BatchConvert> dialog = new BatchConvert(&project.window);
        (byFolder ? dialog->directoriesButton : dialog->filesButton)->setChecked(true);
        StderrCapture errors;
        dialog->convert();
        QCOMPARE(prompts.confirmations.size(), confirmations);
        if (confirmations)
            QVERIFY(prompts.confirmations.first().startsWith(
                "Confirm Overwrite...|Kelvane will convert all selected kelx files to kelj"));
        if (byFolder)
            QCOMPARE(prompts.directoryDialogs.size(), 1);
        else
            QCOMPARE(prompts.openDialogs, QStringList({"Select one or more files to convert|/home|kelx (*.kelx)"}));
        // The files are converted in steps of the loop; the dialog goes once they are.
        QTRY_VERIFY(!dialog);
        QStringList found;
        QDirIterator it(top, {"*.kelj"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(top).relativeFilePath(it.next());
        found.sort();
        QCOMPARE(found, written);
    }

    // A converted project is written only in its own folder: a link at the name it takes is
    // refused with the reason, and the file the link points to stays as it was (none is made
    // for a dangling one).
    void linkAtTheTargetNeverWrittenThrough_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file outside") << false;
        QTest::newRow("dangling link to outside") << true;
    }
    void linkAtTheTargetNeverWrittenThrough()
    {
        QFETCH(bool, dangling);
        const QString top = tree->path();
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("kept.kelj"));
        if (!dangling)
            QVERIFY(putBytes(target, "kept"));
        QVERIFY(QFile::link(target, top + "/hero.kelj"));
        StderrCapture errors;
        QVERIFY(!BatchConversion::convertFile(top + "/hero.kelx", QStringLiteral("kelj"), QStringLiteral("r10")));
        QVERIFY2(errors.text().contains(QDir::toNativeSeparators(top + "/hero.kelj") + " is a link"),
                 qPrintable(errors.text()));
        QCOMPARE(QFileInfo::exists(target), !dangling);
        if (!dangling)
            QCOMPARE(fileBytes(target), QByteArray("kept"));
        QVERIFY(QFileInfo(top + "/hero.kelj").isSymLink());
    }

private:
    QScopedPointer<QTemporaryDir> tree;
};

QTEST_MAIN(TestBatchConversion)
#include "tst_batchconversion.moc"
