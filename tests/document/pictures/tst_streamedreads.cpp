#include <QtTest>

#include <QScopeGuard>

#include <atomic>
#include <random>

#include "document/pictures/cpudeadline.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/judgedstream.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

namespace {

// The deadline a stopped decode is held to here, and the thread's time a read spends once past
// the middle of the file, to pass it.
const double LIMIT = 0.5;
const double SPENT = 0.6;

enum Stop { Cancel, Deadline };

// What the read hook does, and saw: it stops the decode at the pass-th read that goes past the
// middle of the file from before it (a reader that walks the file first, then decodes it, passes
// it twice).
std::atomic<bool> cancelled{false};
Stop stop = Cancel;
qint64 middle = 0;
int pass = 1;
int passes = 0;
qint64 lastPosition = -1;
// The position of the read that stopped the decode, and the bytes served after it.
qint64 stoppedAt = -1;
qint64 servedAfter = 0;

void atRead(qint64 position, qint64 length)
{
    if (stoppedAt >= 0) {
        servedAfter += length;
        return;
    }
    const bool passing = position >= middle && lastPosition < middle;
    lastPosition = position;
    if (!passing || ++passes < pass)
        return;
    stoppedAt = position;
    if (stop == Cancel) {
        cancelled = true;
        return;
    }
    // Spent in the thread's own code: the clock counts user time only.
    const double start = CpuDeadline::threadSeconds();
    volatile unsigned spin = 0;
    while (CpuDeadline::threadSeconds() - start < SPENT) {
        for (int i = 0; i < 1000000; ++i)
            spin = spin + 1;
    }
}

// Text of a plain PGM of noise.
QByteArray plainPgm(int width, int height)
{
    std::mt19937 random(9);
    QByteArray text = "P2\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += QByteArray::number(int(random() & 0xff)) + ' ';
        text += '\n';
    }
    return text;
}

}

class TestStreamedReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureBytes::loadImagePlugins(); }

    // Every format read as it streams, by our readers or Qt's, stops soon after a cancel or its
    // deadline passed, as a picture and as a thumbnail: it reads on no further than the stream's
    // own check allows (a piece of the file, or a few hundred reads of a byte), and a picture past
    // its deadline is refused for it.
    void stoppedWithinAReadOfItsStop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<int>("pass");
        using PictureBytes::saved;
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("x.png"), saved(PictureBytes::noise(1000, 1000, QImage::Format_ARGB32), "png")},
            {QStringLiteral("x.bmp"), saved(PictureBytes::noise(1000, 1000, QImage::Format_RGB32), "bmp")},
            {QStringLiteral("x8.bmp"), saved(PictureBytes::noise(1000, 1000, QImage::Format_Indexed8), "bmp")},
            {QStringLiteral("x4.bmp"), PictureBytes::StoredBmp{4, 0, 40, {}, 0}.bytes(1500, 1000, false, 1)},
            {QStringLiteral("x16.bmp"), PictureBytes::StoredBmp{16, 3, 40, {0xf800, 0x7e0, 0x1f}, 0}.bytes(1000, 1000, true, 2)},
            {QStringLiteral("x32.bmp"),
             PictureBytes::StoredBmp{32, 3, 124, {0xff0000, 0xff00, 0xff, 0xff000000}, 0}.bytes(1000, 1000, false, 3)},
            {QStringLiteral("r8.bmp"), PictureBytes::RunCodedBmp{8, 40, 0}.bytes(1000, 1000, false, 4)},
            {QStringLiteral("r4.bmp"), PictureBytes::RunCodedBmp{4, 40, 0}.bytes(1500, 1000, true, 5)},
            {QStringLiteral("x.gif"), PictureBytes::gifOfNoise(1000, 1000)},
            {QStringLiteral("x.ico"), PictureBytes::icon(saved(PictureBytes::noise(1000, 1000, QImage::Format_ARGB32), "png"), 1, 0)},
            {QStringLiteral("x.ppm"), saved(PictureBytes::noise(1000, 1000, QImage::Format_RGB32), "ppm")},
            {QStringLiteral("x.pgm"), plainPgm(600, 600)},
            {QStringLiteral("x.xbm"), saved(PictureBytes::noise(2000, 2000, QImage::Format_Mono), "xbm")},
            {QStringLiteral("x.xpm"), saved(PictureBytes::noise(500, 500, QImage::Format_Mono), "xpm")},
            {QStringLiteral("x.jpg"), saved(PictureBytes::noise(1000, 1000, QImage::Format_RGB32), "jpeg")},
        };
        for (const auto& file : files) {
            // A JPEG's markers are walked to its end before it is decoded: stopped in either pass.
            const int passes = file.first.endsWith(QLatin1String(".jpg")) ? 2 : 1;
            for (int pass = 1; pass <= passes; ++pass) {
                const QByteArray name = file.first.toLatin1() + (pass > 1 ? " in its decode" : "");
                for (const bool thumbnail : {false, true}) {
                    const char* what = thumbnail ? "thumbnail" : "picture";
                    QTest::addRow("%s %s cancelled", name.constData(), what)
                        << file.first << file.second << int(Cancel) << thumbnail << pass;
                    QTest::addRow("%s %s past its deadline", name.constData(), what)
                        << file.first << file.second << int(Deadline) << thumbnail << pass;
                }
            }
        }
    }
    void stoppedWithinAReadOfItsStop()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, stop);
        QFETCH(bool, thumbnail);
        QFETCH(int, pass);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        QVERIFY(ImageLimits::acceptable(path));
        // Read whole as a check of the file itself, the hook counting nothing.
        QVERIFY(!ImageLimits::readImage(path).isNull());

        ::stop = Stop(stop);
        cancelled = false;
        middle = content.size() / 2;
        ::pass = pass;
        passes = 0;
        lastPosition = -1;
        stoppedAt = -1;
        servedAfter = 0;
        CpuDeadline::setLimit(LIMIT);
        JudgedStream::setReadHook(atRead);
        const auto restore = qScopeGuard([]() {
            JudgedStream::setReadHook(nullptr);
            CpuDeadline::setLimit(0);
        });
        QString refusal;
        const QString reason = QStringLiteral("it took over %1 s to decode").arg(LIMIT);
        if (!thumbnail && stop == Deadline)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Image refused, %1: %2").arg(reason, path)));
        const QImage image = thumbnail ? ImageLimits::readThumbnail(path, 64, &cancelled)
                                       : ImageLimits::readImage(path, false, &refusal, &cancelled);
        QVERIFY2(stoppedAt >= 0, "the file was not read as it streams");
        QVERIFY(image.isNull());
        QCOMPARE(refusal, !thumbnail && stop == Deadline ? reason : QString());
        // The stream's check comes within so many bytes served, and a read of the reader's.
        QVERIFY2(servedAfter <= 2 * JudgedStream::CheckBytes,
                 qPrintable(QStringLiteral("%1 bytes served past its stop at %2 of %3")
                                .arg(servedAfter)
                                .arg(stoppedAt)
                                .arg(content.size())));
    }
};

QTEST_MAIN(TestStreamedReads)
#include "tst_streamedreads.moc"
