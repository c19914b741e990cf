/*
 * These tests open Kelvane project files, good, damaged and hostile to reading alike, and check
 * what the document, the error output and the disk look like afterwards. Each test builds its
 * files in a project folder fixture, calls openFile on the fixture's document and compares the
 * result with the rows of its data function, where it has one. The exception is the heap settings
 * test, which calls a plain function and opens nothing. Several tests bracket the open with a
 * count of the bytes this process has read, so nothing unrelated may be read between the two
 * counts. Settings are static and outlive a test, so a test that changes one puts it back at its
 * end.
 */
#include <QtTest>

#include <QAction>

#include <sys/stat.h>

#include <cstdio>

#include "document/file.h"
#include "document/folder.h"
#include "document/heapsettings.h"
#include "document/kelxdata.h"
#include "document/pictures/filestamp.h"
#include "document/projectpreread.h"
#include "fuzz/projectsanity.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "packing/spritesheetcollection.h"
#include "support/bytesread.h"
#include "support/fifoguard.h"
#include "support/projectfolderfixture.h"
#include "support/projectiohelpers.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// A snapshot of a folder, taken before and after an open to show that nothing was written. The
// three lists run in parallel: entry i of each describes the same file.
struct FolderState
{
    QStringList names;
    QVector<QByteArray> contents;
    // Catches a file written again with the very same bytes, which names and contents alone would
    // miss.
    QVector<QDateTime> modified;
    bool operator==(const FolderState& other) const
    {
        return names == other.names && contents == other.contents && modified == other.modified;
    }
};

// Takes the snapshot sorted by name, so two snapshots of an unchanged folder list their files in
// the same order and compare equal. The filter leaves out subfolders and hidden files, so changes
// there do not show.
FolderState folderState(const QString& path)
{
    FolderState state;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        state.names << entry.fileName();
        state.contents << fileBytes(entry.filePath());
        state.modified << entry.lastModified();
    }
    return state;
}

}

// Qt Test runs the private slots as tests and takes a slot named like a test with _data added as
// the source of its rows: the test runs once for each row. QFETCH finds a column by name and type,
// so a renamed column must change in both slots. A failed QVERIFY or QCOMPARE returns from its
// function at once, and the lines after it do not run.
class TestProjectOpen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the settings are isolated before a
    // document exists. With the message about missing images off, fixtures that name absent images
    // open without it.
    void initTestCase()
    {
        TestSupport::isolateSettings();
        KelvaneSettings::showMessageAboutMissingImages = false;
    }

    // Every file of the malformed corpus opens with a clear error and an
    // empty document, or as a repaired document; the file stays untouched.
    void malformedCorpus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const QString parse = QStringLiteral("Error: Failed to parse file");
        // Files listed here must fail to open. A corpus file that is not listed gets a null string
        // from value(), which the test reads as "must open", so a new fixture that should fail
        // needs an entry here as well.
        const QMap<QString, QString> failing{{"empty.kelx", parse},
                                             {"only_declaration.kelx", parse},
                                             {"truncated_in_entity.kelx", parse},
                                             {"truncated_in_attribute.kelx", parse},
                                             {"wrong_root.kelx", parse},
                                             {"not_xml.kelx", parse},
                                             {"mismatched_tags.kelx", parse},
                                             {"trailing_garbage.kelx", parse},
                                             {"undefined_entity.kelx", parse},
                                             {"empty.kelj", parse},
                                             {"truncated.kelj", parse},
                                             {"not_an_object.kelj", parse},
                                             {"trailing_garbage.kelj", parse},
                                             {"out_of_range.kelj", parse}};
        const QStringList corpus =
            QDir(TestSupport::fixturePath("malformed")).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        // Guards against a missing or half-filled fixture folder, which would otherwise pass with
        // few rows or none. With 14 failing files, the corpus must hold at least 22.
        QVERIFY(corpus.size() >= failing.size() + 8);
        for (const QString& name : corpus)
            QTest::newRow(qPrintable(name)) << name << failing.value(name);
    }
    // Runs one corpus file through openFile on a cleared document. The checks on the folder and on
    // auto-save hold for both outcomes; after them the test splits on whether the row expects an
    // error.
    void malformedCorpus()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        ProjectFolderFixture project;
        project.writeImage(QStringLiteral("a.png"), ProjectFolderFixture::solid(8, 8, 0xff00ff00));
        const QString path = project.path(name);
        QVERIFY(QFile::copy(TestSupport::fixturePath("malformed/" + name), path));
        // Taken after the image and the corpus file are in place, so anything that differs later
        // was done by the open.
        const FolderState before = folderState(project.document.filePath());
        ScriptedPrompts prompts;
        KelxData& document = project.document;
        document.clear();

        StderrCapture errors;
        const bool opened = document.openFile(path);
        QCOMPARE(folderState(QFileInfo(path).path()), before);
        // Nothing may be left in this queue, whether the open succeeded or failed.
        QCOMPARE(KelvaneSettings::autoSaveSuppressionQueue.size(), 0);
        if (!error.isEmpty()) {
            QVERIFY(!opened);
            // The line must name the full path directly after the message, as in "Error: Failed to
            // parse file", then the path, then a colon. The reason that follows is left open,
            // since it differs by fixture.
            QVERIFY2(errors.text().startsWith(error + path + ":"), qPrintable(errors.text()));
            // One failure prints one line: a second newline would mean that the same error was
            // reported twice.
            QCOMPARE(errors.text().count(QLatin1Char('\n')), 1);
            QCOMPARE(document.entityCount(), 0);
            QCOMPARE(document.folderCount(), 0);
            // Save must ask for a name rather than write over the file.
            QVERIFY(document.projectFileName.isEmpty());
        } else {
            QVERIFY2(opened, qPrintable(errors.text()));
            QCOMPARE(document.projectFileName, path);
            // An empty string means that the check found no problem; otherwise the text says what
            // is wrong and becomes the failure message.
            const QString problem = projectInsanity(document);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // Repairs made while reading must not appear as steps the user can undo.
            QCOMPARE(project.undoStack.count(), 0);
        }
    }

    // Each expected line holds "@" where the project folder belongs, because the folder is known
    // only once the test has its fixture. Empty content means that the file is not created at all,
    // which makes the "missing file" row.
    void errorLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("line");
        QTest::newRow("wrong root") << "x.kelx" << QByteArray("<project/>")
                                    << "Error: Failed to parse file@x.kelx:Not a Kelvane file\n";
        QTest::newRow("missing file") << "gone.kelx" << QByteArray() << "Error: Cannot read file-@gone.kelx: ";
        QTest::newRow("unknown extension") << "x.txt" << QByteArray("<kelvane_data/>")
                                           << "Error: Cannot read file-@x.txt: ";
    }
    void errorLines()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, line);
        ProjectFolderFixture project;
        const QString path = project.path(name);
        if (!content.isEmpty())
            putBytes(path, content);
        // A name left from an earlier project, so the check that the name is empty at the end
        // proves that a failed open clears it.
        project.document.projectFileName = QStringLiteral("earlier.kelx");
        StderrCapture errors;
        QVERIFY(!project.document.openFile(path));
        // The folder is looked up after the open, because the path to print depends on what the
        // document holds by then; if it holds none, the folder of the file stands in. Both forms
        // end in a slash, so "@x.kelx" becomes the folder followed by "x.kelx".
        QVERIFY2(errors.text().startsWith(line.replace("@", project.document.filePath().isEmpty()
                                                                ? QFileInfo(path).path() + "/"
                                                                : project.document.filePath())),
                 qPrintable(errors.text()));
        QVERIFY(project.document.projectFileName.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(fileBytes(path), content);
    }

    // A pipe, a device or a file over the size a project may have is refused
    // before anything is read from it, with a line that says why.
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Both project forms are tried because the extension picks the reader, and each form has
        // to refuse such files. This gives six rows, and the folder makes a seventh.
        for (const QString form : {"kelx", "kelj"}) {
            QTest::newRow(qPrintable("pipe " + form)) << "pipe." + form << "not a regular file";
            QTest::newRow(qPrintable("link to /dev/zero " + form)) << "zero." + form << "not a regular file";
            QTest::newRow(qPrintable("sparse file " + form))
                << "sparse." + form << "the file is larger than 256 MB, the most a project may be";
        }
        QTest::newRow("folder") << "folder.kelx" << "not a regular file";
    }
    // The start of the kind says what to create at the path, and the whole kind is the file name,
    // so "pipe.kelj" is a named pipe with the extension of a JSON project.
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        ProjectFolderFixture project;
        const QString path = project.path(kind);
        if (kind.startsWith("pipe")) {
            // Nothing ever writes to this pipe, so a plain blocking open for reading would wait
            // forever and the test would hang instead of failing.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind.startsWith("zero")) {
            // The link has a project's name but leads to a device that never ends, so the refusal
            // has to look at what the link leads to.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind.startsWith("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            // One byte over the limit: 256 << 20 is 268435456, and the file is 268435457 bytes
            // long. Resizing leaves a hole where the file system supports it, so the test need not
            // write that much data.
            QVERIFY(sparse.resize((qint64(256) << 20) + 1));
        }
        const qint64 before = bytesReadSoFar();
        // Starts before the read ahead, so that a line printed by either the read ahead or the
        // open is caught.
        StderrCapture errors;
        // Named at the start, it is refused unread ahead too, without waiting on the pipe.
        ProjectPreread preread(path);
        QVERIFY(!project.document.openFile(path));
        QVERIFY2(errors.text().contains(path + ": " + reason), qPrintable(errors.text()));
        // Only this process's own small reads of /proc and the like.
        QVERIFY(bytesReadSoFar() - before < 65536);
        QCOMPARE(project.document.entityCount(), 0);
        QVERIFY(project.document.projectFileName.isEmpty());
    }

    // An atlas description that is a pipe, a device or a file over the size a
    // JSON file may have is refused unread: the project opens without the
    // sheet's frames, and a line names the description and says why.
    void specialAtlasDescriptionsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << "pipe" << "not a regular file";
        QTest::newRow("link to /dev/zero") << "zero" << "not a regular file";
        QTest::newRow("sparse file") << "sparse" << "the file is larger than 256 MB";
    }
    // Replaces the description of a sheet in a copy of the fixture project and opens that project.
    // Unlike a bad project file, a bad description must not stop the open.
    void specialAtlasDescriptionsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        ProjectFolderFixture project;
        copyTree(TestSupport::fixturePath("project"), project.document.filePath());
        const QString description = project.path("sheets/hero.json");
        QVERIFY(QFile::remove(description));
        // Stays null for the other kinds, so the later check on the pipe runs only where there is
        // one. The guard must outlive the open, because it is asked afterwards whether its pipe
        // was read.
        QScopedPointer<FifoGuard> pipe;
        if (kind == "pipe") {
            pipe.reset(new FifoGuard(description));
            QVERIFY(pipe->isMade());
        } else if (kind == "zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), description));
        } else {
            QFile sparse(description);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize((qint64(256) << 20) + 1));
        }
        KelxData& document = project.document;
        document.clear();
        const qint64 before = bytesReadSoFar();
        bool opened = false;
        const QString printed = QString::fromLocal8Bit(
            TestSupport::captureStderr([&] { opened = document.openFile(project.path("hero.kelx")); }));
        QVERIFY(opened);
        if (pipe)
            QVERIFY2(!pipe->readerRead(), "the pipe was read");
        QVERIFY2(printed.contains("Error: Cannot read file-" + description + ": " + reason),
                 qPrintable(printed.left(400)));
        // The project and its small images only.
        QVERIFY(bytesReadSoFar() - before < (qint64(4) << 20));
        QCOMPARE(document.spriteSheetCollection()->count(), 0);
        // The entry for the frame has to survive although its sheet is gone, since the project
        // still names it.
        File* frame = document.file(QStringLiteral("<sheets/hero.json>/arm.png"), false);
        QVERIFY(frame);
        // A pixmap of 4 by 2 would mean that the frame had been cut from the sheet after all. A
        // null pixmap or one of another size is accepted.
        QVERIFY(frame->pixmap().isNull() || frame->pixmap().size() != QSize(4, 2));
    }

    // The case of the extension does not matter; the name ends the reading
    // with a clean undo stack and the project folder set.
    void openSetsTheProjectPlace()
    {
        ProjectFolderFixture project;
        const QString path = project.path("Sub/HERO.KELX");
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(QFile::copy(TestSupport::fixturePath("malformed/base.kelx"), path));
        KelxData& document = project.document;
        document.clear();
        document.setFilePath(QString());
        // The undo stack takes ownership of the command, and clearing the stack deletes it.
        project.undoStack.push(new QUndoCommand(QStringLiteral("earlier")));
        QVERIFY(document.openFile(path));
        QCOMPARE(document.filePath(), QFileInfo(path).path() + "/");
        QCOMPARE(document.projectFileName, path);
        QCOMPARE(project.undoStack.count(), 0);
        QCOMPARE(document.entityCount(), 1);
        QCOMPARE(document.entity(0)->name(), QStringLiteral("hero"));
    }

    // A path relative to the working folder names the project's place absolutely,
    // so its files are found after the working folder changes.
    void relativePathOpensAtItsAbsolutePlace()
    {
        ProjectFolderFixture project;
        const QString path = project.path("Sub/hero.kelx");
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(QFile::copy(TestSupport::fixturePath("malformed/base.kelx"), path));
        KelxData& document = project.document;
        document.clear();
        // Kept so that the working folder, which the whole process shares, can be put back for the
        // other tests.
        const QString working = QDir::currentPath();
        QVERIFY(QDir::setCurrent(project.path("Sub")));
        const bool opened = document.openFile("hero.kelx");
        // Goes back before the result of the open is checked, so a failed open does not leave
        // later tests in the wrong folder. It also makes the checks below meaningful: a name
        // stored as plain "hero.kelx" would now resolve against the old folder.
        QVERIFY(QDir::setCurrent(working));
        QVERIFY(opened);
        // The working folder is read with links resolved.
        QVERIFY(QFileInfo(document.projectFileName).isAbsolute());
        // Compares canonical paths, because the temporary folder may itself be reached through a
        // link and the two spellings would then differ.
        QCOMPARE(QFileInfo(document.projectFileName).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QVERIFY(document.filePath().endsWith("/Sub/"));
        QCOMPARE(QFileInfo(document.filePath()).canonicalFilePath(), QFileInfo(path).canonicalPath());
    }

    // Opening reads the project file once, however many lines the progress counts.
    void projectFileIsReadOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("xml") << "big.kelx" << QByteArray("<kelvane_data><notes>")
                             << QByteArray("</notes><entity id=\"0\" name=\"hero\"/></kelvane_data>\n");
        QTest::newRow("json") << "big.kelj" << QByteArray("{\"notes\": [")
                              << QByteArray("0], \"entity\": [{\"name\": \"hero\"}]}\n");
    }
    // Builds a file of about one million bytes, 20000 lines of 50 bytes, and counts what the open
    // reads. The file has to be large, so that small reads of the process itself do not blur the
    // result.
    void projectFileIsReadOnce()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        ProjectFolderFixture project;
        const QString path = project.path(name);
        QByteArray bytes = head;
        for (int line = 0; line < 20000; ++line)
            bytes += "0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,\n";
        bytes += tail;
        QVERIFY(putBytes(path, bytes));
        project.document.clear();

        const qint64 before = bytesReadSoFar();
        QVERIFY(project.document.openFile(path));
        const qint64 read = bytesReadSoFar() - before;
        QCOMPARE(project.document.entity(0)->name(), QStringLiteral("hero"));
        // The count must lie between one and one and a half times the file size. For 1000000
        // bytes, one pass fits below 1500000 while a second pass would reach 2000000. A negative
        // first count fails too, as no difference could then be trusted.
        QVERIFY2(before >= 0 && read >= bytes.size() && read < bytes.size() * 3 / 2,
                 qPrintable(QStringLiteral("%1 bytes read for a file of %2").arg(read).arg(bytes.size())));
    }

    // A JSON project named at the start is read ahead once: its open takes that text
    // and reads the file no more.
    void namedProjectIsReadOnceAhead()
    {
        ProjectFolderFixture project;
        const QString path = project.path("big.kelj");
        QByteArray bytes = "{\"notes\": [";
        for (int line = 0; line < 20000; ++line)
            bytes += "0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,\n";
        bytes += "0], \"entity\": [{\"name\": \"hero\"}]}\n";
        QVERIFY(putBytes(path, bytes));
        project.document.clear();

        const qint64 before = bytesReadSoFar();
        ProjectPreread preread(path);
        QVERIFY(project.document.openFile(path));
        const qint64 read = bytesReadSoFar() - before;
        QCOMPARE(project.document.entity(0)->name(), QStringLiteral("hero"));
        QVERIFY2(before >= 0 && read >= bytes.size() && read < bytes.size() * 3 / 2,
                 qPrintable(QStringLiteral("%1 bytes read for a file of %2").arg(read).arg(bytes.size())));
        // Taken once.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text;
        // The text is looked up by the stamp of the open file. The file has not changed since, so
        // a refusal here shows that the open removed the text when it took it, and the output
        // stays empty.
        QVERIFY(!ProjectPreread::take(FileStamp::of(file.handle()), &text));
        QVERIFY(text.isEmpty());
    }

    // The text read ahead stands only for the file as it was: a project written again
    // or replaced after it was read, or another project, is read from its file.
    void changedProjectIsReadAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("written again longer") << "rewrite";
        QTest::newRow("replaced by another file") << "rename";
        QTest::newRow("another project read ahead") << "other";
    }
    // Reads one file ahead, changes what the path leads to, then opens the path. The name of the
    // entity tells which text was used: "before" is right only in the row where another project
    // was read ahead.
    void changedProjectIsReadAgain()
    {
        QFETCH(QString, change);
        ProjectFolderFixture project;
        const QString path = project.path("hero.kelj");
        const QString other = project.path("other.kelj");
        // Large beside what a look at the bytes read so far reads itself.
        auto named = [](const char* name) {
            return "{\"notes\": \"" + QByteArray(1 << 20, 'n') + "\", \"entity\": [{\"name\": \"" + name + "\"}]}\n";
        };
        QVERIFY(putBytes(path, named("before")));
        QVERIFY(putBytes(other, named("other")));
        project.document.clear();

        const qint64 before = bytesReadSoFar();
        ProjectPreread preread(change == "other" ? other : path);
        // Once the whole file is read ahead.
        QTRY_VERIFY(bytesReadSoFar() - before >= named("before").size());
        if (change == "rewrite") {
            QVERIFY(putBytes(path, named("after, and longer")));
        } else if (change == "rename") {
            const QString next = project.path("next.kelj");
            QVERIFY(putBytes(next, named("after")));
            // The C function replaces an existing file in one step, while QFile::rename refuses
            // when the target exists.
            QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
        }
        QVERIFY(project.document.openFile(path));
        const QString expected = change == "rewrite" ? "after, and longer" : change == "rename" ? "after" : "before";
        QCOMPARE(project.document.entity(0)->name(), expected);
    }

    // The XML form reaches its reader in pieces of 1 MiB: an element, and a
    // character within it, split where two pieces meet read as a whole.
    // Huge pages are asked of the C library beside the settings the program was started with,
    // with a heap for each core unless those set how many, and not where those say already
    // whether to use huge pages.
    void largePagesAskedBesideOtherSettings_data()
    {
        QTest::addColumn<QByteArray>("current");
        // Needed beside the text because constData() of a null QByteArray still points to an empty
        // string, so the text alone could not stand for a variable that is not set.
        QTest::addColumn<bool>("unset");
        QTest::addColumn<int>("cores");
        QTest::addColumn<QByteArray>("told");
        QTest::newRow("none") << QByteArray() << true << 2
                              << QByteArray("glibc.malloc.hugetlb=1:glibc.malloc.arena_max=2");
        // One core still gets two heaps, so the number follows the cores only from two upwards. A
        // variable that is set but empty gives the same result as one not set, with no stray colon
        // in front.
        QTest::newRow("empty, one core") << QByteArray("") << false << 1
                                         << QByteArray("glibc.malloc.hugetlb=1:glibc.malloc.arena_max=2");
        QTest::newRow("others, eight cores")
            << QByteArray("glibc.malloc.tcache_count=0") << false << 8
            << QByteArray("glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1:glibc.malloc.arena_max=8");
        // The user's number of heaps stays at 1 despite four cores, and only the huge pages
        // setting is added.
        QTest::newRow("heaps set by the user") << QByteArray("glibc.malloc.arena_max=1") << false << 4
                                               << QByteArray("glibc.malloc.arena_max=1:glibc.malloc.hugetlb=1");
        QTest::newRow("asked already") << QByteArray("glibc.malloc.hugetlb=1") << false << 2 << QByteArray();
        QTest::newRow("refused by the user") << QByteArray("glibc.malloc.hugetlb=0") << false << 2 << QByteArray();
    }
    void largePagesAskedBesideOtherSettings()
    {
        QFETCH(QByteArray, current);
        QFETCH(bool, unset);
        QFETCH(int, cores);
        QFETCH(QByteArray, told);
        QCOMPARE(QByteArray::fromStdString(
                     HeapSettings::tunablesWithLargePages(unset ? nullptr : current.constData(), cores)),
                 told);
    }

    // Places a two-byte character across each of the first three multiples of 1 MiB, then checks
    // that all three names come back whole. A reader that decoded each piece alone would spoil
    // them.
    void xmlSplitBetweenPiecesReadsWhole()
    {
        ProjectFolderFixture project;
        const QString path = project.path("large.kelx");
        QByteArray bytes = "<kelvane_data>";
        for (int piece = 1; piece <= 3; ++piece) {
            const QByteArray head = "<entity id=\"" + QByteArray::number(piece - 1) + "\" name=\"h";
            // Notes fill the file up to where the two bytes of the name's "é" straddle the seam.
            const int end = piece * (1 << 20) - 1 - head.size();
            bytes += "<notes>";
            // Adds lines of 64 bytes while one more still leaves room for the 8 bytes of the
            // closing tag. What then remains is between 0 and 63 bytes, filled with spaces, so the
            // padding length is never negative.
            while (bytes.size() + 64 + 8 <= end)
                bytes += QByteArray(63, 'n') + '\n';
            bytes += QByteArray(end - 8 - bytes.size(), ' ') + "</notes>";
            // Checks the arithmetic: if the tags or the head change and the seam moves, the test
            // fails here rather than passing without a split character.
            QCOMPARE(bytes.size(), end);
            bytes += head + "\xc3\xa9ro" + QByteArray::number(piece) + "\"/>";
        }
        bytes += "</kelvane_data>\n";
        QVERIFY(putBytes(path, bytes));
        project.document.clear();

        QVERIFY(project.document.openFile(path));
        QCOMPARE(project.document.entityCount(), 3);
        for (int e = 0; e < 3; ++e)
            QCOMPARE(project.document.entity(e)->name(), QString::fromUtf8("h\xc3\xa9ro") + QString::number(e + 1));
    }

    // pixel_mode is exactly "1" or off, whatever the mode was before.
    void pixelMode_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("one") << " pixel_mode=\"1\"" << false << true;
        QTest::newRow("zero") << " pixel_mode=\"0\"" << true << false;
        QTest::newRow("two") << " pixel_mode=\"2\"" << true << false;
        QTest::newRow("word") << " pixel_mode=\"yes\"" << true << false;
        QTest::newRow("absent") << "" << true << false;
    }
    void pixelMode()
    {
        QFETCH(QString, attribute);
        QFETCH(bool, before);
        QFETCH(bool, after);
        ProjectFolderFixture project;
        const QString path = project.path("p.kelx");
        putBytes(path, QStringLiteral("<kelvane_data%1></kelvane_data>").arg(attribute).toUtf8());
        KelvaneSettings::pixelArtMode = before;
        QVERIFY(project.document.openFile(path));
        QCOMPARE(KelvaneSettings::pixelArtMode, after);
        KelvaneSettings::pixelArtMode = false;
    }

    // Root-level reading: unknown elements are skipped whole, folder names
    // are made relative, sheet numbers rebuild sheet folders, and positions
    // (not written ids) number the folders.
    void folderTableReading()
    {
        ProjectFolderFixture project;
        project.writeStandardProject();
        KelxData& document = project.document;
        const QString path = project.path("p.kelx");
        putBytes(path, QStringLiteral(
                     "<?xml version=\"1.0\"?>\n"
                     "<kelvane_data>\n"
                     "    <notes><folder name=\"hidden\"><file name=\"hidden.png\"/></folder></notes>\n"
                     "    <atlas>\n"
                     "        <i name=\"sheets/hero.json\"/>\n"
                     "        <i name=\"other.json\"/>\n"
                     "    </atlas>\n"
                     "    <folder id=\"9\" name=\"%1/images\"><file id=\"4\" name=\"images/b.png\"/></folder>\n"
                     "    <folder id=\"9\" name=\"//sounds\"><file id=\"4\" name=\"sounds/step.wav\" type=\"sound\"/></folder>\n"
                     "    <folder id=\"3\" name=\"\" atlas=\"0\"><file id=\"0\" name=\"arm.png\"/></folder>\n"
                     "    <folder name=\"hero\" atlas=\"7\"><file name=\"x.png\"/></folder>\n"
                     "    <i name=\"stray.json\"/>\n"
                     "</kelvane_data>\n")
                     .arg(document.filePath().chopped(1))
                     .toUtf8());
        document.clear();
        QVERIFY(document.openFile(path));
        QStringList folders;
        for (int f = 0; f < document.folderCount(); ++f)
            folders << document.folder(f)->name(false);
        // Unused missing files (x.png, an unused frame) are dropped after reading.
        QCOMPARE(folders, QStringList({"images", "sounds"}));
        QVERIFY(document.file(QStringLiteral("images/b.png"), false));
        QVERIFY(document.file(QStringLiteral("sounds/step.wav"), false)->isSound());
    }

    // Sub-entity keys name entities and animations by position, also of
    // entities read later; positions that name nothing play nothing.
    void subEntityKeysResolveAfterReading()
    {
        ProjectFolderFixture project;
        const QString path = project.path("p.kelx");
        putBytes(path,
                 "<kelvane_data><entity id=\"0\" name=\"host\"><animation id=\"0\" name=\"main\" length=\"1000\">"
                 "<mainline><key id=\"0\"><object_ref id=\"0\" timeline=\"0\" key=\"0\" z_index=\"0\"/></key></mainline>"
                 "<timeline id=\"0\" name=\"pet\" object_type=\"entity\">"
                 "<key id=\"0\"><object entity=\"1\" animation=\"1\"/></key>"
                 "<key id=\"1\" time=\"500\"><object entity=\"1\" animation=\"7\"/></key>"
                 "<key id=\"2\" time=\"700\"><object entity=\"-1\" animation=\"0\"/></key>"
                 "</timeline></animation></entity>"
                 "<entity id=\"1\" name=\"guest\"><animation id=\"0\" name=\"a0\"/><animation id=\"1\" name=\"a1\"/>"
                 "</entity></kelvane_data>");
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(path));
        Timeline* pet = document.entity(0)->animation(0)->timeline(0);
        QVERIFY(pet && pet->keyCount() == 3);
        // Entity 1 and animation 1 count from zero, which gives "a1" of the guest.
        QCOMPARE(pet->key(0)->entityInfo().animation(), document.entity(1)->animation(1));
        // The guest has two animations, so number 7 names nothing and the key holds a null
        // animation; the entity number -1 of the next key ends the same way. The cast gives
        // QCOMPARE two arguments of one type.
        QCOMPARE(pet->key(1)->entityInfo().animation(), static_cast<Animation*>(nullptr));
        QCOMPARE(pet->key(2)->entityInfo().animation(), static_cast<Animation*>(nullptr));
    }

    // With "Save Fix for Corrupt File" checked, damaged timelines (no name,
    // or a sprite key without folder) go, adjacent ones included.
    void repairDeletesDamagedTimelines_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::addColumn<QStringList>("timelines");
        QTest::newRow("repair") << true << QStringList{"kept"};
        QTest::newRow("no repair") << false << QStringList{"object_000", "object_001", "kept", "loose"};
    }
    // Opens the same damaged file with the repair option on and off. Timelines 0 and 1 have no
    // name, and 3 has a sprite key without a folder, so repair keeps only timeline 2. Without
    // repair all four stay, and the unnamed ones are named after their positions.
    void repairDeletesDamagedTimelines()
    {
        QFETCH(bool, repair);
        QFETCH(QStringList, timelines);
        ProjectFolderFixture project;
        project.writeStandardProject();
        QAction* action = new QAction(&project.window);
        // The test ties the action to the open through nothing but this object name and its parent
        // window, so both must match what the application uses. The window owns the action and
        // deletes it.
        action->setObjectName(QStringLiteral("actionLoad_and_Fix_Corrupt_File"));
        action->setCheckable(true);
        action->setChecked(repair);
        const QString path = project.path("p.kelx");
        putBytes(path,
                 "<kelvane_data><folder id=\"0\"><file id=\"0\" name=\"a.png\"/></folder>"
                 "<entity id=\"0\" name=\"e\"><animation id=\"0\" name=\"a\" length=\"1000\"><mainline><key id=\"0\">"
                 "<object_ref id=\"0\" timeline=\"0\" key=\"0\" z_index=\"0\"/><object_ref id=\"1\" timeline=\"1\" key=\"0\" z_index=\"1\"/>"
                 "<object_ref id=\"2\" timeline=\"2\" key=\"0\" z_index=\"2\"/><object_ref id=\"3\" timeline=\"3\" key=\"0\" z_index=\"3\"/>"
                 "</key></mainline>"
                 "<timeline id=\"0\"><key id=\"0\"><object folder=\"0\" file=\"0\"/></key></timeline>"
                 "<timeline id=\"1\"><key id=\"0\"><object folder=\"0\" file=\"0\"/></key></timeline>"
                 "<timeline id=\"2\" name=\"kept\"><key id=\"0\"><object folder=\"0\" file=\"0\"/></key></timeline>"
                 "<timeline id=\"3\" name=\"loose\"><key id=\"0\"><object x=\"1\"/></key></timeline>"
                 "</animation></entity></kelvane_data>");
        KelxData& document = project.document;
        document.clear();
        QVERIFY(document.openFile(path));
        QStringList names;
        Animation* animation = document.entity(0)->animation(0);
        for (int t = 0; t < animation->timelineCount(); ++t)
            names << animation->timeline(t)->name();
        QCOMPARE(names, timelines);
        // The deletions belong to the reading and must not be offered as undo steps.
        QCOMPARE(project.undoStack.count(), 0);
    }
};

// Supplies the main function with an application object, which the pixmaps in these tests need.
// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestProjectOpen)
#include "tst_projectopen.moc"
