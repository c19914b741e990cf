#include <QtTest>

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include "document/filesizelimit.h"
#include "document/projectiohelpers.h"
#include "document/safefilewriter.h"

// The one way a user's file is written: complete or not at all.
namespace {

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
        QByteArray bytes = pngBytes(picture);
        // Three chunks and more, written in one call.
        if (!image)
            bytes = bytes.repeated(1 + 200000 / bytes.size());

        auto run = [&]() {
            SafeFileWriter file;
            bool written = file.open(path);
            if (image)
                written = written && picture.save(file.device(), "PNG");
            else
                written = written && file.write(bytes);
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
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
