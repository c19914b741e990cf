#include <QtTest>

#include <QBuffer>
#include <QImageReader>

#include <atomic>
#include <thread>

#include "document/pictures/imagelimits.h"
#include "document/pictures/pngreader.h"
#include "document/pictures/rowshrinker.h"
#include "support/blankpictures.h"
#include "support/bytesread.h"
#include "support/peakmemory.h"
#include "support/pngencoder.h"
#include "support/testsupport.h"

namespace {

quint32 mixed(int x, int y, int c)
{
    quint32 h = quint32(x) * 73856093u ^ quint32(y) * 19349663u ^ quint32(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// A picture of every sample value by turns; a third of the pixels of a grey or RGB picture with a
// transparency chunk take its colour.
PngEncoder::Picture sampled(const QSize& size, int colourType, int depth, bool interlaced, int paletteSize,
                            const QByteArray& transparency)
{
    PngEncoder::Picture p;
    p.width = size.width();
    p.height = size.height();
    p.colourType = colourType;
    p.depth = depth;
    p.interlaced = interlaced;
    p.transparency = transparency;
    for (int i = 0; i < paletteSize; ++i) {
        for (int c = 0; c < 3; ++c)
            p.palette.append(char(mixed(i, 99, c)));
    }
    const quint32 most = (1u << depth) - 1;
    const bool keyed = !transparency.isEmpty() && colourType != 3;
    p.sample = [=](int x, int y, int c) {
        if (keyed && (x + 2 * y) % 3 == 0)
            return quint16(qFromBigEndian<quint16>(transparency.constData() + 2 * c) & most);
        return quint16(mixed(x, y, c) & most);
    };
    return p;
}

QString written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    TestSupport::writeFileBytes(path, bytes);
    return path;
}

QImage qtRead(const QString& path)
{
    QImageReader reader(path, "png");
    return reader.read();
}

// Where two pictures first differ, in format, colour table or pixels; empty when they agree.
QString difference(const QImage& made, const QImage& expected)
{
    if (made.format() != expected.format() || made.size() != expected.size())
        return QStringLiteral("format %1 %2x%3, not %4 %5x%6")
            .arg(made.format())
            .arg(made.width())
            .arg(made.height())
            .arg(expected.format())
            .arg(expected.width())
            .arg(expected.height());
    if (made.colorTable() != expected.colorTable())
        return QStringLiteral("another colour table");
    const int bits = made.width() * made.depth();
    for (int y = 0; y < made.height(); ++y) {
        QByteArray a(reinterpret_cast<const char*>(made.constScanLine(y)), (bits + 7) / 8);
        QByteArray b(reinterpret_cast<const char*>(expected.constScanLine(y)), (bits + 7) / 8);
        if (bits % 8) {
            // Bits past the last pixel of a one-bit row mean nothing.
            const char mask = char(0xff << (8 - bits % 8));
            a[a.size() - 1] = char(a.back() & mask);
            b[b.size() - 1] = char(b.back() & mask);
        }
        if (a != b)
            return QStringLiteral("row %1: %2, not %3").arg(y).arg(QString::fromLatin1(a.toHex(' ')),
                                                                 QString::fromLatin1(b.toHex(' ')));
    }
    return QString();
}

QImage shrunk(const QImage& picture, const QSize& target)
{
    RowShrinker shrinker(picture.size(), target);
    for (int y = 0; y < picture.height(); ++y)
        shrinker.addRow(picture, y);
    return shrinker.result();
}

// Qt reads 16-bit RGB with a transparent colour from the wrong place: the same picture opaque,
// its transparent colour made clear.
QImage keyedByHand(const QTemporaryDir& folder, PngEncoder::Picture p)
{
    const QByteArray key = p.transparency;
    p.transparency.clear();
    QImage image = qtRead(written(folder, QStringLiteral("opaque.png"), PngEncoder::encode(p)))
                       .convertToFormat(QImage::Format_RGBA64);
    const QRgba64 clear = QRgba64::fromRgba64(qFromBigEndian<quint16>(key.constData()),
                                              qFromBigEndian<quint16>(key.constData() + 2),
                                              qFromBigEndian<quint16>(key.constData() + 4), 0xffff);
    for (int y = 0; y < image.height(); ++y) {
        QRgba64* line = reinterpret_cast<QRgba64*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == clear)
                line[x].setAlpha(0);
        }
    }
    return image;
}

QByteArray bigEndian16(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(char(value >> 8));
        bytes.append(char(value & 0xff));
    }
    return bytes;
}

// The picture as the loader once kept a decode it had in Qt's reader's form: premultiplied in a
// pass of its own, sixteen-bit samples made eight by QImage.
QImage keptAfterwards(QImage image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32:
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qPremultiply(row[x]);
        }
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        return image;
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    default:
        return image;
    }
}

// Large enough that a thumbnail of 100 pixels a side could be made of the first pass alone.
const QSize CHECKER(800, 800);

// A picture of 16384 x 16384 grey pixels in a quarter of a megabyte.
QByteArray largeGrey()
{
    PngEncoder::Picture p;
    p.width = 16384;
    p.height = 16384;
    return PngEncoder::withData(p, BlankPictures::zlibZeros(BlankPictures::rowsBytes(p.width, p.height, 8)));
}

// A file that sets a cancel flag the first time it is read from.
class CancellingFile : public QBuffer
{
public:
    CancellingFile(const QByteArray& bytes, std::atomic<bool>* cancel) : cancel(cancel) { setData(bytes); }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        *cancel = true;
        return QBuffer::readData(data, most);
    }

private:
    std::atomic<bool>* cancel;
};

}

class TestPngReader : public QObject
{
    Q_OBJECT

private slots:
    // The whole picture comes as Qt's reader gives it, in format, colour table and every pixel, for
    // every kind of PNG; its thumbnails are the mean of Qt's pixels, at its size and smaller.
    void agreesWithQt_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("paletteSize");
        QTest::addColumn<QByteArray>("transparency");
        const struct
        {
            int colourType;
            const char* name;
            QVector<int> depths;
        } kinds[] = {{0, "grey", {1, 2, 4, 8, 16}},
                     {2, "RGB", {8, 16}},
                     {3, "palette", {1, 2, 4, 8}},
                     {4, "grey and alpha", {8, 16}},
                     {6, "RGBA", {8, 16}}};
        for (const bool interlaced : {false, true}) {
            for (const auto& kind : kinds) {
                for (const int depth : kind.depths) {
                    const int most = (1 << depth) - 1;
                    const int paletteSize = kind.colourType == 3 ? 1 << depth : 0;
                    QByteArray key;
                    if (kind.colourType == 0)
                        key = bigEndian16({most / 3 + (depth == 1)});
                    else if (kind.colourType == 2)
                        key = bigEndian16({most / 3, most / 2, most / 5});
                    for (int i = 0; kind.colourType == 3 && i < qMax(1, paletteSize / 2); ++i)
                        key.append(char(mixed(i, 7, 3)));
                    const QString name = QStringLiteral("%1 %2-bit%3").arg(kind.name).arg(depth).arg(
                        interlaced ? QStringLiteral(" interlaced") : QString());
                    QTest::newRow(qPrintable(name)) << kind.colourType << depth << interlaced << paletteSize
                                                    << QByteArray();
                    if (!key.isEmpty())
                        QTest::newRow(qPrintable(name + " tRNS"))
                            << kind.colourType << depth << interlaced << paletteSize << key;
                }
            }
        }
        // Indexes past a short palette, transparency that does not fit.
        QTest::newRow("palette 4-bit of 3 colours") << 3 << 4 << false << 3 << QByteArray();
        QTest::newRow("palette 8-bit of 2 colours, interlaced") << 3 << 8 << true << 2 << QByteArray("\x40", 1);
        QTest::newRow("palette 1-bit of 1 colour, tRNS") << 3 << 1 << false << 1 << QByteArray("\x40", 1);
        QTest::newRow("palette tRNS longer than the palette") << 3 << 2 << false << 2 << QByteArray("\1\2\3", 3);
        QTest::newRow("grey 1-bit tRNS black") << 0 << 1 << false << 0 << bigEndian16({0});
        QTest::newRow("grey 2-bit tRNS out of range") << 0 << 2 << false << 0 << bigEndian16({7});
        QTest::newRow("grey 8-bit tRNS out of range") << 0 << 8 << true << 0 << bigEndian16({256});
    }
    void agreesWithQt()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        QFETCH(int, paletteSize);
        QFETCH(QByteArray, transparency);
        QTemporaryDir folder;
        // One pixel, passes left empty, and passes of every width.
        for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(13, 11)}) {
            const PngEncoder::Picture p = sampled(size, colourType, depth, interlaced, paletteSize, transparency);
            const QString path = written(folder, QStringLiteral("x.png"), PngEncoder::encode(p));
            const bool qtWrong = colourType == 2 && depth == 16 && !transparency.isEmpty();
            const QImage expected = qtWrong ? keyedByHand(folder, p) : qtRead(path);
            QVERIFY(!expected.isNull());
            const QString whole = difference(PngReader::read(path, QSize()), expected);
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QVERIFY2(whole.isEmpty(), qPrintable(at + QLatin1Char(' ') + whole));
            for (const QSize target : {size, QSize(qMax(1, size.width() / 3), qMax(1, size.height() / 2))}) {
                const QString thumbnail = difference(PngReader::read(path, target), shrunk(expected, target));
                QVERIFY2(thumbnail.isEmpty(), qPrintable(QStringLiteral("%1 to %2x%3 %4")
                                                             .arg(at)
                                                             .arg(target.width())
                                                             .arg(target.height())
                                                             .arg(thumbnail)));
            }
        }
    }

    // Premultiplied as the rows come, every kind of PNG is what the loader made of Qt's form of it
    // once the decode was done: the same format and every pixel the same, of every alpha.
    void premultipliedInTheRowPass_data() { agreesWithQt_data(); }
    void premultipliedInTheRowPass()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(bool, interlaced);
        QFETCH(int, paletteSize);
        QFETCH(QByteArray, transparency);
        QTemporaryDir folder;
        // Rows long enough for the vector loops of QImage's conversions.
        for (const QSize size : {QSize(1, 1), QSize(13, 11), QSize(301, 9)}) {
            const PngEncoder::Picture p = sampled(size, colourType, depth, interlaced, paletteSize, transparency);
            const QString path = written(folder, QStringLiteral("x.png"), PngEncoder::encode(p));
            const QImage plain = PngReader::read(path, QSize());
            PngReader::setPremultiplied(true);
            const QImage image = PngReader::read(path, QSize());
            // Another thread's decodes are as they were.
            QImage elsewhere;
            std::thread([&]() { elsewhere = PngReader::read(path, QSize()); }).join();
            PngReader::setPremultiplied(false);
            const QString at = QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height());
            QVERIFY2(!plain.isNull(), qPrintable(at));
            const QString whole = difference(image, keptAfterwards(plain));
            QVERIFY2(whole.isEmpty(), qPrintable(at + whole));
            QVERIFY2(difference(elsewhere, plain).isEmpty(), qPrintable(at));
        }
    }

    // Pictures of a few megabytes, laid in memory of every kind of pages, come as Qt gives them too,
    // and stay whole after their decode is gone.
    void largeAgreesWithQt_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QSize>("size");
        QTest::newRow("RGBA 8-bit, 4 MB") << 6 << 8 << QSize(1024, 1024);
        QTest::newRow("grey 16-bit, just 2 MB") << 0 << 16 << QSize(1024, 1024);
    }
    void largeAgreesWithQt()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(QSize, size);
        QTemporaryDir folder;
        const QString path = written(folder, QStringLiteral("large.png"),
                                     PngEncoder::encode(sampled(size, colourType, depth, false, 0, QByteArray())));
        const QImage expected = qtRead(path);
        const PngReader::Pages chosen = PngReader::pages();
        const auto restore = qScopeGuard([chosen]() { PngReader::setPages(chosen); });
        for (const auto pages : {PngReader::Pages::Plain, PngReader::Pages::Prefaulted, PngReader::Pages::Large}) {
            PngReader::setPages(pages);
            QImage image = PngReader::read(path, QSize());
            const QString whole = difference(image, expected);
            QVERIFY2(whole.isEmpty(), qPrintable(QStringLiteral("pages %1: ").arg(int(pages)) + whole));
            // A copy changed is a picture of its own.
            QImage copy = image;
            copy.fill(0);
            QVERIFY(image != copy);
        }
    }

    // Thumbnails whose cells are hundreds of pixels wide and start inside a byte of packed samples,
    // of the brightest colours, and whose cells are whole bytes of packed samples, of any colours,
    // are the mean of Qt's pixels.
    void cellsAgreeWithQt_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("brightest");
        for (const int depth : {1, 2, 4, 8}) {
            for (const QSize target : {QSize(1, 1), QSize(3, 2)})
                QTest::addRow("palette %d-bit, 1101x3 to %dx%d", depth, target.width(), target.height())
                    << 3 << depth << QSize(1101, 3) << target << true;
            QTest::addRow("palette %d-bit, 96x4 to 6x2", depth) << 3 << depth << QSize(96, 4) << QSize(6, 2) << false;
        }
        QTest::newRow("grey 8-bit, 1101x3 to 1x1") << 0 << 8 << QSize(1101, 3) << QSize(1, 1) << true;
        QTest::newRow("grey 2-bit, 96x4 to 12x2") << 0 << 2 << QSize(96, 4) << QSize(12, 2) << false;
    }
    void cellsAgreeWithQt()
    {
        QFETCH(int, colourType);
        QFETCH(int, depth);
        QFETCH(QSize, size);
        QFETCH(QSize, target);
        QFETCH(bool, brightest);
        PngEncoder::Picture p = sampled(size, colourType, depth, false, colourType == 3 ? 1 << depth : 0, QByteArray());
        if (brightest) {
            p.palette.fill('\xff');
            p.sample = [depth](int x, int y, int) { return quint16((1 << depth) - 1 - (x + y) % 2); };
        }
        QTemporaryDir folder;
        const QString path = written(folder, QStringLiteral("cells.png"), PngEncoder::encode(p));
        const QString thumbnail = difference(PngReader::read(path, target), shrunk(qtRead(path), target));
        QVERIFY2(thumbnail.isEmpty(), qPrintable(thumbnail));
    }

    // A thumbnail is the mean of all the pixels it covers: a checker of two-pixel squares comes
    // out as the mean of its colours, from all seven passes of an interlaced picture.
    void fineCheckerIsItsMean_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<bool>("interlaced");
        QTest::newRow("RGB") << 2 << false;
        QTest::newRow("RGB, interlaced") << 2 << true;
        QTest::newRow("palette, interlaced") << 3 << true;
    }
    void fineCheckerIsItsMean()
    {
        QFETCH(int, colourType);
        QFETCH(bool, interlaced);
        PngEncoder::Picture p;
        p.width = CHECKER.width();
        p.height = CHECKER.height();
        p.colourType = colourType;
        p.depth = colourType == 3 ? 1 : 8;
        p.interlaced = interlaced;
        p.palette = QByteArray("\0\0\xff\xff\0\0", 6);
        p.sample = [colourType](int x, int y, int c) {
            const bool red = (x / 2 + y / 2) % 2;
            if (colourType == 3)
                return quint16(red);
            return quint16(c == 0 ? (red ? 255 : 0) : c == 2 ? (red ? 0 : 255) : 0);
        };
        QTemporaryDir folder;
        const QString path = written(folder, QStringLiteral("checker.png"), PngEncoder::encode(p));
        const QImage thumbnail = PngReader::read(path, QSize(100, 100));
        QCOMPARE(thumbnail.size(), QSize(100, 100));
        QCOMPARE(thumbnail.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < thumbnail.height(); ++y) {
            for (int x = 0; x < thumbnail.width(); ++x) {
                const QRgb pixel = thumbnail.pixel(x, y);
                if (pixel != qRgb(127, 0, 127))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2) is #%3").arg(x).arg(y).arg(pixel, 0, 16)));
            }
        }
        // The file list's thumbnails are these.
        QCOMPARE(ImageLimits::readThumbnail(path, 100), thumbnail);
    }

    // Image data that goes on after the last row, a few megabytes that would inflate to 2 GB, is
    // neither inflated nor read: the decode reads the piece its last row is in and stops.
    void stopsAtTheLastRow_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::newRow("whole") << QSize();
        QTest::newRow("thumbnail") << QSize(64, 64);
    }
    void stopsAtTheLastRow()
    {
        QFETCH(QSize, target);
        PngEncoder::Picture p;
        p.width = 1024;
        p.height = 1024;
        const qint64 tail = qint64(2) << 30;
        QTemporaryDir folder;
        const QByteArray bytes
            = PngEncoder::withData(p, BlankPictures::zlibZeros(BlankPictures::rowsBytes(p.width, p.height, 8) + tail));
        const QString path = written(folder, QStringLiteral("tail.png"), bytes);
        const qint64 before = bytesReadSoFar();
        const QImage image = PngReader::read(path, target);
        const qint64 read = bytesReadSoFar() - before;
        QCOMPARE(image.size(), target.isValid() ? target : QSize(1024, 1024));
        QCOMPARE(image.pixel(10, 10), qRgb(0, 0, 0));
        QVERIFY2(read < 256 * 1024, qPrintable(QStringLiteral("%1 bytes of %2 read").arg(read).arg(bytes.size())));
    }

    // Compressed text is passed over unread: two hundred chunks of 8 kB that would each inflate to
    // 7.9 MB cost nothing.
    void textIsNeverInflated_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QSize>("target");
        const QByteArray ztxt("Comment\0\0", 9);
        const QByteArray itxt("Comment\0\1\0\0\0", 12);
        QTest::newRow("zTXt, whole") << QByteArray("zTXt") << ztxt << QSize();
        QTest::newRow("zTXt, thumbnail") << QByteArray("zTXt") << ztxt << QSize(16, 16);
        QTest::newRow("iTXt, whole") << QByteArray("iTXt") << itxt << QSize();
    }
    void textIsNeverInflated()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, head);
        QFETCH(QSize, target);
        const PngEncoder::Picture plain = sampled(QSize(64, 64), 6, 8, false, 0, QByteArray());
        PngEncoder::Picture p = plain;
        const QByteArray text = PngBytes::chunk(type.constData(), head + BlankPictures::zlibZeros(7900 * 1000));
        for (int i = 0; i < 200; ++i)
            p.beforeData += text;
        QTemporaryDir folder;
        const QString path = written(folder, QStringLiteral("text.png"), PngEncoder::encode(p));
        const QImage expected
            = PngReader::read(written(folder, QStringLiteral("plain.png"), PngEncoder::encode(plain)), target);
        const PeakMemory peak;
        const QImage image = PngReader::read(path, target);
        const qint64 growth = peak.growthKb();
        QVERIFY(!image.isNull());
        QCOMPARE(image, expected);
        if (growth >= 0)
            QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("%1 kB more at the peak").arg(growth)));
    }

    // A cancelled decode gives nothing and stops, whether the flag is set before it starts or from
    // another thread while it runs.
    void cancelled_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::addColumn<QSize>("target");
        QTest::newRow("before, whole") << false << QSize();
        QTest::newRow("before, thumbnail") << false << QSize(64, 64);
        QTest::newRow("while running, thumbnail") << true << QSize(64, 64);
    }
    void cancelled()
    {
        QFETCH(bool, whileRunning);
        QFETCH(QSize, target);
        QTemporaryDir folder;
        const QByteArray bytes = largeGrey();
        const QString path = written(folder, QStringLiteral("large.png"), bytes);
        const qint64 reader = currentThreadId();
        const qint64 before = bytesReadByThread(reader);
        std::atomic<bool> cancel(!whileRunning);
        std::atomic<bool> sawReading(false);
        // Once the decode has read its first piece; a ceiling in case it never does.
        std::thread canceller([&]() {
            if (!whileRunning)
                return;
            QDeadlineTimer ceiling(60 * 1000);
            while (bytesReadByThread(reader) - before < 4096 && !ceiling.hasExpired())
                QThread::msleep(1);
            sawReading = bytesReadByThread(reader) - before >= 4096;
            cancel = true;
        });
        const QImage image = PngReader::read(path, target, &cancel);
        const qint64 read = bytesReadByThread(reader) - before;
        canceller.join();
        QVERIFY(image.isNull());
        QCOMPARE(sawReading.load(), whileRunning);
        QVERIFY2(read < bytes.size(), qPrintable(QStringLiteral("%1 bytes of %2 read").arg(read).arg(bytes.size())));
    }

    // A picture whose image data all comes in the first piece read stops at the flag all the same:
    // its rows are not all decoded, and nothing is made of them. The whole picture's rows are
    // seen in the memory they would fill.
    void cancelledWithinOnePiece_data()
    {
        QTest::addColumn<QSize>("target");
        QTest::newRow("whole") << QSize();
        QTest::newRow("thumbnail") << QSize(64, 64);
    }
    void cancelledWithinOnePiece()
    {
        QFETCH(QSize, target);
        PngEncoder::Picture p;
        p.width = 6144;
        p.height = 6144;
        const QByteArray bytes
            = PngEncoder::withData(p, BlankPictures::zlibZeros(BlankPictures::rowsBytes(p.width, p.height, 8)));
        QVERIFY(bytes.size() < 48 * 1024);
        std::atomic<bool> cancel(false);
        CancellingFile file(bytes, &cancel);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PeakMemory peak;
        const QImage image = PngReader::read(&file, QSize(p.width, p.height), target, &cancel);
        const qint64 growth = peak.growthKb();
        QVERIFY(cancel.load());
        QVERIFY(image.isNull());
        const qint64 pixelsKb = qint64(p.width) * p.height / 1024;
        if (growth >= 0 && !target.isValid())
            QVERIFY2(growth < pixelsKb / 4, qPrintable(QStringLiteral("%1 kB more at the peak").arg(growth)));
    }
    // A picture whose header gives another size than the judged one, by its height alone or its
    // width alone, is refused before anything is set aside for it: a whole decode of 64 MB takes
    // no more memory than a few rows would.
    void refusesAnotherSizeThanJudged_data()
    {
        QTest::addColumn<QSize>("judged");
        QTest::addColumn<QSize>("target");
        const QSize sizes[] = {QSize(4096, 4096), QSize(4096, 4097), QSize(4096, 4095), QSize(4097, 4096),
                               QSize(4095, 4096)};
        for (const QSize& judged : sizes) {
            const QString name = QStringLiteral("judged %1 x %2").arg(judged.width()).arg(judged.height());
            QTest::newRow(qPrintable(name + ", whole")) << judged << QSize();
            QTest::newRow(qPrintable(name + ", thumbnail")) << judged << QSize(64, 64);
        }
    }
    void refusesAnotherSizeThanJudged()
    {
        QFETCH(QSize, judged);
        QFETCH(QSize, target);
        const QSize size(4096, 4096);
        QBuffer buffer;
        buffer.setData(BlankPictures::png(size.width(), size.height(), 6, 8));
        buffer.open(QIODevice::ReadOnly);
        const PeakMemory peak;
        const QImage image = PngReader::read(&buffer, judged, target);
        const qint64 growth = peak.growthKb();
        QCOMPARE(image.size(), judged != size ? QSize(0, 0) : target.isValid() ? target : size);
        if (judged != size && growth >= 0)
            QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("%1 kB more at the peak").arg(growth)));
    }
};

QTEST_MAIN(TestPngReader)
#include "tst_pngreader.moc"
