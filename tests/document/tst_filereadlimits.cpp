/*
 * Each row puts one kind of entry at the same path, then hands an unopened QFile to
 * FileReadLimits::open with a limit of 8 bytes. The returned text is the verdict: empty when the
 * file was opened, otherwise the reason, and the QFile must then be closed. What was accepted is
 * read back through readAll under the same limit.
 */
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

#include "document/filereadlimits.h"
#include "support/fifoguard.h"

// Opening through the limits: only a regular file within the size is opened,
// and a pipe or a device is refused at once, without waiting for a writer.
class TestFileReadLimits : public QObject
{
    Q_OBJECT

private slots:
    void openChecksTheOpenedFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("regular, at the size") << "regular" << "" << QByteArray("12345678");
        // The limit is named in whole megabytes, so 8 bytes come out as 0 MB.
        QTest::newRow("regular, one byte over") << "over"
                                                << "the file is larger than 0 MB, the most a test file may be"
                                                << QByteArray();
        QTest::newRow("pipe") << "pipe" << "not a regular file" << QByteArray();
        QTest::newRow("link to /dev/zero") << "zero" << "not a regular file" << QByteArray();
        QTest::newRow("folder") << "folder" << "not a regular file" << QByteArray();
        QTest::newRow("missing") << "missing" << qt_error_string(ENOENT) << QByteArray();
    }
    void openChecksTheOpenedFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        // Lives outside the branches so that the pipe lasts through the open below.
        std::unique_ptr<FifoGuard> pipe;
        if (kind == "regular" || kind == "over") {
            // Local to this branch: its destructor flushes and closes it, so the full 8 or 9 bytes
            // are there when the size is judged.
            QFile written(path);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(kind == "regular" ? "12345678" : "123456789");
        } else if (kind == "pipe") {
            pipe = std::make_unique<FifoGuard>(path);
            QVERIFY(pipe->isMade());
        } else if (kind == "zero") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("file")));
        }
        QFile file(path);
        QCOMPARE(FileReadLimits::open(&file, QStringLiteral("a test file"), 8), refusal);
        QCOMPARE(file.isOpen(), refusal.isEmpty());
        if (file.isOpen())
            QCOMPARE(FileReadLimits::readAll(&file, 8), read);
    }
};

QTEST_GUILESS_MAIN(TestFileReadLimits)
#include "tst_filereadlimits.moc"
