/*
 * Writes files into temporary directories, one by one and as a group, and then looks at what is
 * left there. A single writer goes through open() or openInside(), then write() or device(), then
 * commit(); a group hands out its writers, commits them together and names the file that failed.
 * Targets mostly hold old bytes beforehand, so a failed write can be seen to have kept them, and
 * the listings include hidden files to catch a leftover temporary. The obstacles are real ones: a
 * file size limit, links, a folder in the way and the Linux immutable flag.
 */
#include <QtTest>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "document/safefilegroup.h"
#include "document/safefilewriter.h"
#include "support/filesizelimit.h"
#include "support/projectiohelpers.h"

// The one way a user's file is written: complete or not at all.
namespace {

// Random pixels hardly compress, so a picture of size 160 keeps about its raw 160 * 160 * 4 =
// 102400 bytes as PNG, well over the 70001 limit used below. The seed is fixed, so every run gets
// the same picture.
QImage noise(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, random.generate());
    }
    return image;
}

// Sets or clears the flag that keeps a file from being renamed, changed or
// removed; false when the file system or the user may not.
bool setImmutable(const QString& path, bool on)
{
    // Reading rights are enough to ask for and set the flags. O_NONBLOCK keeps the open from
    // waiting should the path be a pipe.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (handle < 0)
        return false;
    int flags = 0;
    bool done = ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Starts from the flags just read, so that only the immutable bit changes and the file's
        // others stay.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(handle);
    return done;
}

// Gives the bytes that a save of the image through device() must leave on disk; the two are
// compared exactly, so both have to use the same format and default quality.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}

class TestSafeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    // Bytes written directly and an image streamed through device(), with
    // room on the disk, with too little, and with the write cancelled.
    void writes_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("error");
        // The full disk is played by a limit on file size, so the system's error is EFBIG and not
        // the ENOSPC of a real full disk.
        const QString tooLarge = qt_error_string(EFBIG);
        QTest::newRow("bytes") << false << 0 << false << true << "";
        QTest::newRow("image") << true << 0 << false << true << "";
        QTest::newRow("bytes, disk full") << false << 70001 << false << false << tooLarge;
        QTest::newRow("image, disk full") << true << 70001 << false << false << tooLarge;
        QTest::newRow("cancelled") << false << 0 << true << false << "";
    }
    void writes()
    {
        QFETCH(bool, image);
        QFETCH(int, limit);
        QFETCH(bool, cancel);
        QFETCH(bool, committed);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.png");
        QVERIFY(putBytes(path, "old"));
        const QImage picture = noise(160);
        // For the rows without an image the PNG is only raw material, repeated until it passes
        // 200000 bytes: at 103000 bytes, 1 + 200000 / 103000 = 2 copies make 206000.
        QByteArray bytes = pngBytes(picture);
        // Three chunks and more, written in one call.
        if (!image)
            bytes = bytes.repeated(1 + 200000 / bytes.size());

        // Success and error come back as one string, which is what the run under a limit yields
        // too: "1|" for a committed file, "0|" and the system's words for a failed one.
        auto run = [&]() {
            SafeFileWriter file;
            bool written = file.open(path);
            if (image)
                written = written && picture.save(file.device(), "PNG");
            else
                written = written && file.write(bytes);
            // Cancelled after the bytes were taken, and commit() is then not called. The row
            // expects an empty error, as giving up is not a failure.
            if (cancel)
                file.cancel();
            const bool done = !cancel && written && file.commit();
            return QStringLiteral("%1|%2").arg(done).arg(file.errorString());
        };
        const QString answer = limit > 0 ? withFileSizeLimit(rlim_t(limit), run) : run();
        QCOMPARE(answer, QStringLiteral("%1|%2").arg(committed).arg(error));
        QCOMPARE(fileBytes(path), committed ? bytes : QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
    }

    // A file that cannot be started says why in the system's words, and
    // nothing written afterwards is taken.
    void openFailure()
    {
        QTemporaryDir dir;
        SafeFileWriter file;
        QVERIFY(!file.open(dir.filePath("missing/picture.png")));
        QVERIFY(file.failed());
        QCOMPARE(file.errorString(), qt_error_string(ENOENT));
        QVERIFY(!file.write(QByteArray("x")));
        QVERIFY(!file.commit());
        // The failed open must not have created the missing folder either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A file of a chosen folder is written only there: never through a link
    // at its name (even one that stays inside), nor through a linked folder
    // that leads out; a linked folder that stays inside is the folder itself.
    void inside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("plain") << "chosen/a.png" << true;
        // The path is judged by where it leads: this one comes back out of sub and names
        // chosen/b.png.
        QTest::newRow("new subfolder path") << "chosen/sub/../b.png" << true;
        QTest::newRow("link at the name, outside") << "chosen/out.png" << false;
        QTest::newRow("link at the name, inside") << "chosen/twin.png" << false;
        // QFileInfo::exists() is false for a link whose target is missing, so a check for an
        // existing file alone would not notice this one.
        QTest::newRow("dangling link at the name") << "chosen/dangling.png" << false;
        QTest::newRow("linked folder leading out") << "chosen/away/c.png" << false;
        QTest::newRow("linked folder staying in") << "chosen/here/d.png" << true;
        QTest::newRow("beside the folder") << "e.png" << false;
        QTest::newRow("in a missing subfolder") << "chosen/none/f.png" << false;
    }
    void inside()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("chosen/sub") && QDir(dir.path()).mkpath("outside"));
        QVERIFY(putBytes(dir.filePath("outside/kept.png"), "kept"));
        QVERIFY(putBytes(dir.filePath("chosen/a.png"), "old"));
        QVERIFY(QFile::link(dir.filePath("outside/kept.png"), dir.filePath("chosen/out.png")));
        QVERIFY(QFile::link(dir.filePath("chosen/a.png"), dir.filePath("chosen/twin.png")));
        QVERIFY(QFile::link(dir.filePath("outside/new.png"), dir.filePath("chosen/dangling.png")));
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("chosen/away")));
        QVERIFY(QFile::link(dir.filePath("chosen/sub"), dir.filePath("chosen/here")));

        SafeFileWriter file;
        const QString path = dir.filePath(name);
        const bool done = file.openInside(path, dir.filePath("chosen"), QIODevice::WriteOnly) && file.write("new")
            && file.commit();
        QCOMPARE(done, written);
        QCOMPARE(file.errorString().isEmpty(), written);
        // A missing folder is the system's to refuse, in its own words.
        const bool missing = name.contains("none");
        // For chosen/none/f.png written is false and missing is true: the check alone finds no
        // problem, and the refusal comes from the open.
        QCOMPARE(SafeFileWriter::destinationProblem(path, dir.filePath("chosen")).isEmpty(), written || missing);
        QCOMPARE(SafeFileWriter::destinationProblem(dir.filePath("gone/g.png"), dir.filePath("gone")), QString());
        if (missing)
            QCOMPARE(file.errorString(), qt_error_string(ENOENT));
        if (written)
            QCOMPARE(fileBytes(path), QByteArray("new"));
        // The checks from here on hold for every row, refused or not: nothing may have reached the
        // outside folder through a link.
        QCOMPARE(fileBytes(dir.filePath("outside/kept.png")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(dir.filePath("outside/new.png")));
        QVERIFY(!QFileInfo::exists(dir.filePath("outside/c.png")));
        // twin.png points at a.png, so a write through that link would show here as "new".
        QCOMPARE(fileBytes(dir.filePath("chosen/a.png")), QByteArray(name == "chosen/a.png" ? "new" : "old"));
    }

    // Files written as one group replace the old ones together or not at
    // all: a full disk on either, or a refused name, keeps both old files and
    // leaves no temporaries.
    void group_data()
    {
        // Says which file gets the 200000 bytes: 0 the first, 1 the second, -1 neither. The limit
        // counts for each file by itself, so with 70001 the small one still fits and only the
        // large one fails.
        QTest::addColumn<int>("large");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("failedFile");
        const QString tooLarge = qt_error_string(EFBIG);
        QTest::newRow("room") << 1 << 0 << false << "" << "";
        QTest::newRow("first too large") << 0 << 70001 << false << tooLarge << "a.bin";
        QTest::newRow("second too large") << 1 << 70001 << false << tooLarge << "b.bin";
        QTest::newRow("second a link") << -1 << 0 << true << "is a link" << "b.bin";
    }
    void group()
    {
        QFETCH(int, large);
        QFETCH(int, limit);
        QFETCH(bool, linked);
        QFETCH(QString, error);
        QFETCH(QString, failedFile);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("chosen") && QDir(dir.path()).mkpath("outside"));
        const QString folder = dir.filePath("chosen");
        QVERIFY(putBytes(dir.filePath("chosen/a.bin"), "old a"));
        QVERIFY(putBytes(dir.filePath("outside/kept.bin"), "kept"));
        if (linked)
            QVERIFY(QFile::link(dir.filePath("outside/kept.bin"), dir.filePath("chosen/b.bin")));
        else
            QVERIFY(putBytes(dir.filePath("chosen/b.bin"), "old b"));
        const QByteArray big = QByteArray(200000, 'x');
        const QByteArray a = large == 0 ? big : QByteArray("new a");
        const QByteArray b = large == 1 ? big : QByteArray("new b");

        auto run = [&]() {
            SafeFileGroup files;
            // open() may give no writer, as for a refused name, hence the test of the pointer.
            // What write() returns is ignored on purpose: commit() has to answer for any failure
            // before it.
            if (SafeFileWriter* file = files.open(dir.filePath("chosen/a.bin"), folder))
                file->write(a);
            if (SafeFileWriter* file = files.open(dir.filePath("chosen/b.bin"), folder))
                file->write(b);
            const bool done = files.commit();
            // Name and error go in through one arg() call, so a percent sign with a digit in the
            // name cannot be taken for a place to fill.
            return QStringLiteral("%1|%2|%3").arg(done).arg(QFileInfo(files.failedFile()).fileName(),
                                                          files.errorString());
        };
        const QString answer = limit > 0 ? withFileSizeLimit(rlim_t(limit), run) : run();
        const bool committed = error.isEmpty();
        // A refused second file gives "0|b.bin|" and then the error; a committed group gives
        // "1||".
        QVERIFY2(answer.startsWith(QStringLiteral("%1|%2|").arg(committed).arg(failedFile)), qPrintable(answer));
        QVERIFY2(answer.contains(error), qPrintable(answer));
        QCOMPARE(fileBytes(dir.filePath("chosen/a.bin")), committed ? a : QByteArray("old a"));
        QCOMPARE(fileBytes(dir.filePath("chosen/b.bin")), committed ? b : linked ? QByteArray("kept") : "old b");
        QCOMPARE(fileBytes(dir.filePath("outside/kept.bin")), QByteArray("kept"));
        // System adds pipes, sockets and dangling links to the listing, which the other filters
        // would leave out.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList({"a.bin", "b.bin"}));
        // The link must still be one: replacing it by a plain file would count as a write to a
        // refused name.
        QVERIFY(QFileInfo(dir.filePath("chosen/b.bin")).isSymLink() == linked);
    }

    // A file that cannot take its place once another of the group has taken
    // its own gives every old file back and leaves nothing beside them; a
    // folder that took an output name after the files were written is left
    // as it is, and nothing is put in place.
    void groupPlacingFails_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("error");
        // An immutable file cannot be renamed, not even by root, so moving the old b.bin aside
        // fails with EPERM.
        QTest::newRow("second old file cannot be moved") << "immutable" << "b.bin" << qt_error_string(EPERM);
        QTest::newRow("folder at the first name") << "folder" << "a.bin" << "is a folder";
        QTest::newRow("folder at the second name") << "folder" << "b.bin" << "is a folder";
    }
    void groupPlacingFails()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, at);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString folder = dir.filePath("chosen");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(putBytes(dir.filePath("chosen/a.bin"), "old a"));
        QVERIFY(putBytes(dir.filePath("chosen/b.bin"), "old b"));
        const QString blocked = dir.filePath("chosen/" + at);
        // Taken off again however the test ends, or the folder could not be removed.
        struct Immutable
        {
            QString path;
            // Becomes true only when the flag was really set, so the folder rows leave the file
            // alone. The object is declared after dir and so destroyed before it, which takes the
            // flag off before the directory is deleted.
            bool set = false;
            ~Immutable()
            {
                if (set)
                    setImmutable(path, false);
            }
        } immutable{blocked};

        SafeFileGroup files;
        SafeFileWriter* a = files.open(dir.filePath("chosen/a.bin"), folder);
        SafeFileWriter* b = files.open(dir.filePath("chosen/b.bin"), folder);
        // Both files are written in full before the obstacle appears, so what fails below can only
        // be the commit.
        QVERIFY(a && b && a->write("new a") && b->write("new b"));
        if (obstacle == "immutable") {
            immutable.set = setImmutable(blocked, true);
            if (!immutable.set)
                QSKIP("The immutable flag cannot be set here: it needs root and a file system that keeps it.");
        } else {
            QVERIFY(QFile::remove(blocked));
            QVERIFY(QDir().mkpath(blocked));
            // A file inside makes it visible if the folder were emptied or replaced.
            QVERIFY(putBytes(blocked + "/inside.bin", "inside"));
        }
        QVERIFY(!files.commit());
        QCOMPARE(QFileInfo(files.failedFile()).fileName(), at);
        QVERIFY2(files.errorString().contains(error), qPrintable(files.errorString()));

        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList({"a.bin", "b.bin"}));
        for (const QString name : {"a.bin", "b.bin"}) {
            const QString path = dir.filePath("chosen/" + name);
            if (name == at && obstacle == "folder") {
                QVERIFY(QFileInfo(path).isDir());
                QCOMPARE(fileBytes(path + "/inside.bin"), QByteArray("inside"));
                QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                         QStringList{"inside.bin"});
            } else {
                // The old content is rebuilt from the name: "a.bin" gives "old a". With the
                // immutable row this also covers the blocked file itself.
                QCOMPARE(fileBytes(path), "old " + name.left(1).toLatin1());
            }
        }
    }
};

// The class with Q_OBJECT stands in this .cpp, so moc's output is included after it.
QTEST_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
