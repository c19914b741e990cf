#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QThread>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "document/pictures/cpudeadline.h"
#include "document/pictures/filewindow.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/jpegmarkers.h"
#include "document/pictures/jpegreader.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

namespace {

// This thread's CPU time in user mode, in seconds.
double userSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

const char* const OTHER_SIZE = "its decoder reads another size than its header gives";

QByteArray be16(int value)
{
    return QByteArray(1, char(value >> 8)) + char(value & 0xff);
}

QByteArray segment(int code, const QByteArray& body)
{
    return QByteArray(1, '\xff') + char(code) + be16(body.size() + 2) + body;
}

// A frame header of side x side, components 1, 2, ... the first sampled twice each way unless
// all are sampled alike.
QByteArray frameHeader(int code, int side, int components, bool alike = false)
{
    QByteArray body = QByteArray(1, '\x08') + be16(side) + be16(side) + char(components);
    for (int i = 0; i < components; ++i)
        body += QByteArray(1, char(i + 1)) + char(i == 0 && components > 1 && !alike ? 0x22 : 0x11) + '\0';
    return segment(code, body);
}

// A scan's header, of the components named, coefficients first to last, at bits.
QByteArray scanHeader(const std::vector<int>& components, int first, int last, int bits = 0)
{
    QByteArray body(1, char(components.size()));
    for (const int id : components)
        body += QByteArray(1, char(id)) + '\0';
    return segment(0xda, body + char(first) + char(last) + char(bits));
}

// A progressive JPEG of side x side whose scans hold no coded data: a first scan of every
// component's DC, then scans of each component's AC by turns, each over all its blocks. Huffman
// coded, it ends every band at once, or (runs) in runs of 16384 blocks.
enum Coding { Arithmetic, Huffman, HuffmanRuns };
QByteArray emptyScans(Coding coding, int side, int components, int scans, const QByteArray& between = QByteArray(),
                      bool alike = false)
{
    QByteArray jpeg = QByteArray("\xff\xd8", 2) + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'))
        + frameHeader(coding == Arithmetic ? 0xca : 0xc2, side, components, alike);
    if (coding != Arithmetic) {
        // One code of one bit: 0 for the DC's difference, and the end of band or a run of them.
        const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0');
        jpeg += segment(0xc4, QByteArray(1, '\x00') + oneCode + '\0');
        jpeg += segment(0xc4, QByteArray(1, '\x10') + oneCode + char(coding == HuffmanRuns ? 0xe0 : 0x00));
    }
    std::vector<int> all;
    for (int i = 1; i <= components; ++i)
        all.push_back(i);
    jpeg += scanHeader(all, 0, 0) + between;
    for (int s = 1; s < scans; ++s)
        jpeg += scanHeader({1 + s % components}, 1, 63);
    return jpeg + QByteArray("\xff\xd9", 2);
}

// The usual ten scans of a colour progressive picture, with successive approximation.
QByteArray tenScans(int side)
{
    QByteArray jpeg = QByteArray("\xff\xd8", 2) + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'))
        + frameHeader(0xc2, side, 3);
    const QByteArray oneCode = QByteArray(1, '\x01') + QByteArray(15, '\0');
    jpeg += segment(0xc4, QByteArray(1, '\x00') + oneCode + '\0');
    jpeg += segment(0xc4, QByteArray(1, '\x10') + oneCode + char(0xe0));
    jpeg += scanHeader({1, 2, 3}, 0, 0, 0x01) + scanHeader({1}, 1, 5, 0x02) + scanHeader({3}, 1, 63, 0x01)
        + scanHeader({2}, 1, 63, 0x01) + scanHeader({1}, 6, 63, 0x02) + scanHeader({1}, 1, 63, 0x21)
        + scanHeader({1, 2, 3}, 0, 0, 0x10) + scanHeader({3}, 1, 63, 0x10) + scanHeader({2}, 1, 63, 0x10)
        + scanHeader({1}, 1, 63, 0x10);
    return jpeg + QByteArray("\xff\xd9", 2);
}

// A picture with edges, gradients and every hue, to tell conversions and scaling apart.
QImage drawn(int width, int height, bool grey)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool band = (x / 7 + y / 5) % 3 == 0;
            row[x] = qRgb((x * 255 / width) ^ (band ? 0x80 : 0), y * 255 / height, (x + y) * 3 & 0xff);
        }
    }
    return grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
}

// A picture of soft changes only, as photographs mostly are: scaling of any kind agrees on it.
QImage soft(int width, int height, bool grey)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(128 + int(100 * std::sin(x / 23.0)), 128 + int(100 * std::cos(y / 17.0)),
                          (x + y) * 255 / (width + height));
    }
    return grey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
}

QByteArray fixture(const QString& name)
{
    return TestSupport::fileBytes(TestSupport::fixturePath(QStringLiteral("pictures/jpeg/") + name));
}

QImage qtRead(const QByteArray& bytes, const QSize& scaled = QSize())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

QSize sizeOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "jpeg").size();
}

JpegMarkers::Frame walked(const QByteArray& bytes, bool* accepted, QString* why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    FileWindow window(&buffer);
    JpegMarkers::Frame frame;
    *accepted = JpegMarkers::walk(window, true, &frame, why);
    return frame;
}

// The largest difference of a channel between two pictures of one size, and the mean one.
void difference(const QImage& a, const QImage& b, int* most, double* mean)
{
    const QImage one = a.convertToFormat(QImage::Format_RGB32);
    const QImage two = b.convertToFormat(QImage::Format_RGB32);
    *most = 0;
    qint64 sum = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb p = one.pixel(x, y);
            const QRgb q = two.pixel(x, y);
            for (const int shift : {0, 8, 16}) {
                const int d = qAbs(int(p >> shift & 0xff) - int(q >> shift & 0xff));
                *most = qMax(*most, d);
                sum += d;
            }
        }
    }
    *mean = double(sum) / (3.0 * one.width() * one.height());
}

}

class TestJpegReader : public QObject
{
    Q_OBJECT

private slots:
    // Pictures draw as they did when Qt's reader decoded them: the same format and pixels, a
    // file cut short decoded as far as it goes.
    void pixelsAsQtGivesThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        using PictureBytes::saved;
        const QImage colour = drawn(67, 45, false);
        const QImage grey = drawn(67, 45, true);
        QTest::newRow("grey baseline") << saved(grey, "jpeg");
        QTest::newRow("grey progressive") << saved(grey, "jpeg", true);
        QTest::newRow("colour baseline, 4:2:0") << saved(colour, "jpeg");
        QTest::newRow("colour progressive, 4:2:0") << saved(colour, "jpeg", true);
        QTest::newRow("colour 4:4:4") << fixture("colour444.jpg");
        QTest::newRow("colour 4:2:2") << fixture("colour422.jpg");
        QTest::newRow("CMYK") << fixture("cmyk.jpg");
        QTest::newRow("YCCK") << fixture("ycck.jpg");
        QTest::newRow("restart markers") << fixture("restarts.jpg");
        QTest::newRow("arithmetic coded") << fixture("arithmetic.jpg");
        const QByteArray baseline = saved(colour, "jpeg");
        QTest::newRow("baseline cut short") << baseline.left(baseline.size() * 2 / 3);
        const QByteArray progressive = saved(colour, "jpeg", true);
        QTest::newRow("progressive cut in its last scan") << progressive.left(progressive.size() - 40);
        // Qt's reader gives nothing for a table cut short.
        QTest::newRow("progressive cut in a table") << progressive.left(progressive.size() * 2 / 3);
        // Read a piece at a time: pieces end inside scans and markers, and markers the decoder
        // passes over reach past the piece they start in (what they hold would end the picture,
        // read as markers).
        const QByteArray large = saved(drawn(1600, 1200, false), "jpeg");
        QVERIFY(large.size() > 4 * JpegReader::PieceBytes);
        QTest::newRow("baseline over many pieces") << large;
        QTest::newRow("progressive over many pieces") << saved(drawn(1600, 1200, false), "jpeg", true);
        QTest::newRow("baseline over many pieces cut short") << large.left(large.size() * 2 / 3);
        const QByteArray passedOver = segment(0xe3, QByteArray("\xff\xd9", 2).repeated(32500));
        QTest::newRow("markers passed over longer than a piece")
            << large.left(2) + passedOver + passedOver + passedOver + large.mid(2);
        // Between the first scan and the second, the rest of the file taken for a marker's.
        const int secondScan = progressive.indexOf("\xff\xda", progressive.indexOf("\xff\xda") + 2);
        QTest::newRow("a marker passed over reaching past the end")
            << progressive.left(secondScan) + "\xff\xe3" + be16(65000) + progressive.mid(secondScan);
    }
    void pixelsAsQtGivesThem()
    {
        QFETCH(QByteArray, bytes);
        const QImage expected = qtRead(bytes);
        QString why;
        const QImage image = JpegReader::read(bytes, sizeOf(bytes), QSize(), nullptr, &why);
        if (expected.isNull()) {
            QVERIFY(image.isNull());
            QCOMPARE(why, QStringLiteral("its picture data is damaged or cut short"));
            return;
        }
        QVERIFY2(!image.isNull(), qPrintable(why));
        QCOMPARE(image.format(), expected.format());
        QCOMPARE(image.size(), expected.size());
        for (int y = 0; y < image.height(); ++y) {
            const int width = expected.width() * expected.depth() / 8;
            QVERIFY2(memcmp(image.constScanLine(y), expected.constScanLine(y), size_t(width)) == 0,
                     qPrintable(QStringLiteral("row %1").arg(y)));
        }
    }

    // A thumbnail decoded at an eighth, a quarter, a half or the whole and shrunk or scaled from
    // there is of the size asked, and close to what Qt's reader scales.
    void thumbnailsAsQtScalesThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("target");
        using PictureBytes::saved;
        const QByteArray colour = saved(soft(320, 200, false), "jpeg", true);
        QTest::newRow("colour at an eighth") << colour << QSize(40, 25);
        // Shrunk row by row from an eighth.
        QTest::newRow("colour far under an eighth") << colour << QSize(10, 6);
        QTest::newRow("grey far under an eighth") << saved(soft(320, 200, true), "jpeg") << QSize(9, 5);
        QTest::newRow("colour under an eighth") << colour << QSize(33, 20);
        QTest::newRow("colour just over an eighth") << colour << QSize(41, 26);
        QTest::newRow("colour at a half") << colour << QSize(160, 100);
        QTest::newRow("colour whole") << colour << QSize(320, 200);
        QTest::newRow("grey at a quarter") << saved(soft(320, 200, true), "jpeg") << QSize(64, 40);
        QTest::newRow("CMYK whole") << fixture("cmyk.jpg") << QSize(37, 21);
    }
    void thumbnailsAsQtScalesThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, target);
        QString why;
        const QImage image = JpegReader::read(bytes, sizeOf(bytes), target, nullptr, &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        QCOMPARE(image.size(), target);
        int most = 0;
        double mean = 0;
        difference(image, qtRead(bytes, target), &most, &mean);
        QVERIFY2(mean < 5 && most < 32, qPrintable(QStringLiteral("mean %1, most %2").arg(mean).arg(most)));
    }

    // The walk prices what the decode does (every scan over every block of its components, coded
    // data or none) but refuses none of it: the decode's deadline stops what takes too long, and
    // large photographs that libjpeg decodes within it (colour at full sampling and the best
    // quality, CMYK) are read.
    void walkRefusesNoCost_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("blocks");
        QTest::newRow("arithmetic coded, 100 empty scans") << emptyScans(Arithmetic, 8192, 1, 100) << qint64(1048576);
        QTest::newRow("Huffman coded, 100 scans ending every band") << emptyScans(Huffman, 8192, 1, 100) << qint64(1048576);
        QTest::newRow("Huffman coded, 100 scans of band runs")
            << emptyScans(HuffmanRuns, 8192, 1, 100) << qint64(1048576);
        QTest::newRow("colour, 100 scans") << emptyScans(Arithmetic, 8192, 3, 100) << qint64(1572864);
        QTest::newRow("many scans of a small picture") << emptyScans(Arithmetic, 1024, 1, 100) << qint64(16384);
        QTest::newRow("colour baseline of 8192 x 8192")
            << PictureBytes::jpegFrame(8192, 8192, false, {0x22, 0x11, 0x11}) << qint64(1572864);
        QTest::newRow("colour progressive of 8192 x 8192 in ten scans") << tenScans(8192) << qint64(1572864);
        QTest::newRow("grey progressive of 8192 x 8192 in twelve scans")
            << emptyScans(Arithmetic, 8192, 1, 12) << qint64(1048576);
        // At the best quality, with each colour at one sample a pixel: about three bytes of coded
        // data a pixel, which libjpeg decodes in about a second and a half.
        const QByteArray coded(96 << 20, '\x55');
        QTest::newRow("colour baseline of 8192 x 8192 at full sampling, 96 MB of coded data")
            << PictureBytes::jpegFrame(8192, 8192, false, {0x11, 0x11, 0x11}).chopped(2) + coded
                   + QByteArray("\xff\xd9", 2)
            << qint64(3 * 1048576);
        QTest::newRow("CMYK baseline of 8192 x 8192, 64 MB of coded data")
            << PictureBytes::jpegFrame(8192, 8192, false, {0x11, 0x11, 0x11, 0x11}).chopped(2) + coded.left(64 << 20)
                   + QByteArray("\xff\xd9", 2)
            << qint64(4 * 1048576);
        QTest::newRow("progressive, 32 MB of coded data")
            << emptyScans(Huffman, 1024, 1, 2, coded.left(32 << 20)) << qint64(16384);
        QTest::newRow("baseline, 32 MB of coded data")
            << PictureBytes::jpegFrame(1024, 1024, false, {0x11}).chopped(2) + coded.left(32 << 20)
                   + QByteArray("\xff\xd9", 2)
            << qint64(16384);
    }
    void walkRefusesNoCost()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, blocks);
        bool accepted = false;
        QString why;
        const JpegMarkers::Frame frame = walked(bytes, &accepted, &why);
        QVERIFY2(accepted, qPrintable(why));
        QCOMPARE(frame.blocks, blocks);
        QVERIFY(frame.cost > 0);
    }

    // A decode that outlasts its deadline (shortened here) is stopped at the next row of the
    // scan it reads, and refused for it, whether it decodes whole or for a thumbnail.
    void deadlineStopsTheDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("target");
        const QByteArray scans = emptyScans(Arithmetic, 8192, 3, 100);
        QTest::newRow("arithmetic coded progressive, whole") << scans << QSize();
        QTest::newRow("arithmetic coded progressive, thumbnail") << scans << QSize(64, 64);
    }
    void deadlineStopsTheDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, target);
        const double limit = 0.3;
        CpuDeadline::setLimit(limit);
        const auto restore = qScopeGuard([]() { CpuDeadline::setLimit(0); });
        const double userStart = userSeconds();
        QString why;
        QVERIFY(JpegReader::read(bytes, sizeOf(bytes), target, nullptr, &why).isNull());
        const double computed = userSeconds() - userStart;
        QCOMPARE(why, QStringLiteral("it took over 0.3 s to decode"));
        // How soon it stops is weighed on the thumbnail, by the decode's own computing: the
        // whole picture's first touch of its memory, and the kernel's time taking the scans'
        // coefficients into memory, grow with the machine's load.
        if (target.isValid())
            QVERIFY2(computed < 2 * limit, qPrintable(QStringLiteral("%1 s computed").arg(computed)));
    }

    // Each scan is priced by the blocks it walks: one component's alone, several in whole units.
    void costGrowsWithScans()
    {
        bool accepted = false;
        QString why;
        const JpegMarkers::Frame one = walked(emptyScans(Huffman, 2048, 3, 1), &accepted, &why);
        QVERIFY(accepted);
        QCOMPARE(one.blocks, qint64(256 * 256 + 2 * 128 * 128));
        QCOMPARE(one.scanBlocks, one.blocks);
        const JpegMarkers::Frame more = walked(emptyScans(Huffman, 2048, 3, 4), &accepted, &why);
        QVERIFY(accepted);
        // The AC scans take the second, third, then first component.
        QCOMPARE(more.scanBlocks, one.blocks + 2 * 128 * 128 + 256 * 256);
        QVERIFY(more.cost > one.cost);
    }

    // A decode cancelled from another thread once it began stops at the next row of the scan it
    // reads, or the next row it gives, and gives nothing.
    void cancelStopsTheDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("target");
        // Accepted, and seconds of scans to read before the first row.
        const QByteArray scans = emptyScans(Arithmetic, 8192, 1, 30);
        QTest::newRow("progressive, whole") << scans << QSize();
        QTest::newRow("progressive, thumbnail") << scans << QSize(64, 64);
        QTest::newRow("baseline, whole") << PictureBytes::saved(drawn(4096, 4096, false), "jpeg") << QSize();
    }
    void cancelStopsTheDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, target);
        const QSize size = sizeOf(bytes);
        std::atomic<bool> cancelled{false};
        std::atomic<int> steps{0};
        QImage image;
        QString why = QStringLiteral("not done");
        std::unique_ptr<QThread> decode(QThread::create([&] {
            image = JpegReader::read(bytes, size, target, &cancelled, &why, &steps);
        }));
        decode->start();
        // A generous guard against a hang, never a measure of time.
        QDeadlineTimer guard(120000);
        while (steps.load() == 0 && !decode->isFinished() && !guard.hasExpired())
            QThread::yieldCurrentThread();
        cancelled = true;
        const int stepsAtCancel = steps.load();
        QVERIFY(decode->wait(guard));
        QVERIFY(stepsAtCancel > 0);
        QVERIFY(image.isNull());
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(steps.load() - stepsAtCancel <= 2, qPrintable(QStringLiteral("%1 steps after the cancel")
                                                                  .arg(steps.load() - stepsAtCancel)));
    }

    // The decoder holds the coefficients of any picture the gate accepts: a colour one of 6700 x
    // 6700, each component at one sample a pixel, keeps 270 MB of them beside its picture.
    void coefficientsOfAnAcceptedPictureHeld()
    {
        const int side = 6700;
        const QByteArray bytes = emptyScans(Huffman, side, 3, 4, QByteArray(), true);
        bool accepted = false;
        QString why;
        const JpegMarkers::Frame frame = walked(bytes, &accepted, &why);
        QVERIFY2(accepted, qPrintable(why));
        QVERIFY(frame.coefficientBytes > ImageLimits::MaxBytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("wide.jpg"));
        TestSupport::writeFileBytes(path, bytes);
        QVERIFY(ImageLimits::acceptable(path));
        QCOMPARE(ImageLimits::readImage(path, false, &why).size(), QSize(side, side));
        QCOMPARE(why, QString());
    }

    // Bytes of another size than the judged one are refused before anything is set aside for them.
    void otherSizeRefusedBeforeItIsHeld_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("judged");
        QTest::addColumn<QSize>("target");
        const QByteArray huge = PictureBytes::jpegFrame(16000, 16000, true, {0x11, 0x11, 0x11});
        QTest::newRow("larger than judged") << huge << QSize(64, 64) << QSize();
        QTest::newRow("larger than judged, thumbnail") << huge << QSize(64, 64) << QSize(8, 8);
        QTest::newRow("one pixel wider than judged") << huge << QSize(15999, 16000) << QSize();
        const QByteArray small = PictureBytes::saved(drawn(16, 16, false), "jpeg");
        QTest::newRow("smaller than judged") << small << QSize(16000, 16000) << QSize();
        QTest::newRow("thumbnail larger than the picture") << small << QSize(16, 16) << QSize(32, 32);
    }
    void otherSizeRefusedBeforeItIsHeld()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, judged);
        QFETCH(QSize, target);
        const PeakMemory peak;
        QString why;
        QVERIFY(JpegReader::read(bytes, judged, target, nullptr, &why).isNull());
        QCOMPARE(why, QString::fromLatin1(OTHER_SIZE));
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < 8 * 1024, qPrintable(QStringLiteral("%1 kB").arg(peak.growthKb())));
    }

    // Scans the walk cannot see (past bytes between markers that the decoder passes over) are
    // not decoded past the blocks the walk counted, through the gate as through the reader.
    void scansHiddenFromTheWalkAreNotDecoded()
    {
        const QByteArray tables = segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'));
        const QByteArray bytes = emptyScans(Arithmetic, 8192, 1, 100, tables + "junk");
        bool accepted = false;
        QString why;
        const JpegMarkers::Frame frame = walked(bytes, &accepted, &why);
        QVERIFY2(accepted, qPrintable(why));
        QCOMPARE(frame.scans, 1);
        std::atomic<int> steps{0};
        QVERIFY(JpegReader::read(bytes, QSize(8192, 8192), QSize(), nullptr, &why, &steps).isNull());
        QCOMPARE(why, QStringLiteral("it has more scans than its header walk counted"));
        // It stopped at the first row of the second scan.
        QVERIFY2(steps.load() <= 1024 + 2, qPrintable(QString::number(steps.load())));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("hidden.jpg"));
        TestSupport::writeFileBytes(path, bytes);
        QString refusal;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, it has more scans"));
        QVERIFY(ImageLimits::readImage(path, false, &refusal).isNull());
        QCOMPARE(refusal, QStringLiteral("it has more scans than its header walk counted"));
    }
};

QTEST_MAIN(TestJpegReader)
#include "tst_jpegreader.moc"
