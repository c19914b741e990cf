#include <QtTest>

#include <QBuffer>
#include <QImageReader>

#include "document/pictures/imagelimits.h"
#include "document/pictures/pnmreader.h"
#include "support/testsupport.h"

namespace {

// A picture of width x height whose pixel at x, y is black where bit(x, y) is set, as a PBM is
// read: one bit a pixel, white first.
template <typename Bit>
QImage bitmap(int width, int height, Bit bit)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, bit(x, y) ? 1 : 0);
    }
    return image;
}

// The digits of a plain PBM of that picture, each row cut into lines of perLine digits, parted
// by separator.
template <typename Bit>
QByteArray plainDigits(int width, int height, Bit bit, int perLine, const QByteArray& separator)
{
    QByteArray text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            text += bit(x, y) ? '1' : '0';
            if (x + 1 < width && (x + 1) % perLine == 0)
                text += '\n';
            else if (x + 1 < width)
                text += separator;
        }
        text += '\n';
    }
    return text;
}

bool checkerBit(int x, int y)
{
    return (x * 3 + y * 5) % 7 < 3;
}

QImage readByQt(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

QByteArray sampleText(int value)
{
    return QByteArray::number(value);
}

// The bytes of a raw sample of a file whose largest value is largest.
QByteArray rawSample(int value, int largest)
{
    if (largest <= 255)
        return QByteArray(1, char(value));
    return QByteArray(1, char(value >> 8)) + char(value & 0xff);
}

// A PGM (channels 1) or PPM (channels 3) of width x 2 whose samples run through every level from
// nought to largest, as plain text or raw bytes.
QByteArray levelsPicture(bool plain, int channels, int width, int largest)
{
    const char kind = char('0' + (plain ? 0 : 3) + (channels == 1 ? 2 : 3));
    QByteArray bytes = QByteArray("P") + kind + '\n' + QByteArray::number(width) + " 2\n"
        + QByteArray::number(largest) + '\n';
    for (int i = 0; i < width * 2 * channels; ++i) {
        const int value = int(qint64(i) * 7919 % (largest + 1));
        bytes += plain ? sampleText(value) + (i % 17 == 16 ? '\n' : ' ') : rawSample(value, largest);
    }
    return bytes;
}

}

class TestPnmReader : public QObject
{
    Q_OBJECT

private slots:
    // A plain PBM's digits may come with or without white space between them: every way of
    // writing them gives the same picture, through the whole gate; a file that lacks a digit or
    // holds something else than digits, white space and comments is refused.
    void plainBitmapsPackedOrSpaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QImage>("expected");
        const QImage three = bitmap(3, 2, [](int x, int y) { return (x + y) % 2 == 1; });
        QTest::newRow("spaced") << QByteArray("P1\n3 2\n0 1 0\n1 0 1\n") << three;
        QTest::newRow("packed, a line a row") << QByteArray("P1\n3 2\n010\n101\n") << three;
        QTest::newRow("packed in one run") << QByteArray("P1 3 2 010101") << three;
        QTest::newRow("packed, rows across lines") << QByteArray("P1\n3 2\n01\n0101\n") << three;
        QTest::newRow("comments among the digits") << QByteArray("P1\n3 2\n01# one\n01# two\n01") << three;
        QTest::newRow("tabs and returns") << QByteArray("P1\r\n3 2\r\n0\t10\r\n1\t0 1\r\n") << three;
        const auto bits = checkerBit;
        QTest::newRow("37 x 23 packed")
            << "P1\n37 23\n" + plainDigits(37, 23, bits, 70, "") << bitmap(37, 23, bits);
        QTest::newRow("37 x 23 spaced")
            << "P1\n37 23\n" + plainDigits(37, 23, bits, 35, " ") << bitmap(37, 23, bits);
        QTest::newRow("1200 x 700 packed in lines of 70")
            << "P1\n1200 700\n" + plainDigits(1200, 700, bits, 70, "") << bitmap(1200, 700, bits);
        QTest::newRow("a digit short") << QByteArray("P1\n3 2\n01010") << QImage();
        QTest::newRow("a digit two") << QByteArray("P1\n3 2\n010201") << QImage();
        QTest::newRow("a letter among them") << QByteArray("P1\n3 2\n010x101") << QImage();
    }
    void plainBitmapsPackedOrSpaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QImage, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.pbm"));
        TestSupport::writeFileBytes(path, content);
        QVERIFY(ImageLimits::acceptable(path));
        QString why;
        if (expected.isNull())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged or cut short")));
        const QImage image = ImageLimits::readImage(path, false, &why);
        QCOMPARE(image, expected);
        QCOMPARE(why, expected.isNull() ? QStringLiteral("its picture data is damaged or cut short") : QString());
    }

    // Where Qt's reader reads a file, ours gives the very same picture: format, colour table and
    // every pixel, for every kind and every largest value, raw samples of two bytes included.
    void agreesWithQtsReader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("format");
        const auto bits = [](int x, int y) { return (x ^ y) % 3 == 0; };
        QTest::newRow("plain PBM") << "P1\n19 5\n" + plainDigits(19, 5, bits, 19, " ") << QByteArray("pbm");
        QByteArray packedBits;
        for (int y = 0; y < 5; ++y)
            packedBits += QByteArray("\x5a\xc3\x81", 3);
        QTest::newRow("raw PBM, its last byte padded") << "P4\n19 5\n" + packedBits << QByteArray("pbm");
        QTest::newRow("raw PBM with a comment") << "P4\n# a comment\n19 5\n" + packedBits << QByteArray("pbm");
        for (const int largest : {1, 7, 100, 254, 255, 256, 1000, 65534, 65535}) {
            const QByteArray of = " of " + QByteArray::number(largest);
            for (const bool plain : {true, false}) {
                const QByteArray form = plain ? "plain " : "raw ";
                QTest::newRow(form + "PGM" + of) << levelsPicture(plain, 1, 97, largest) << QByteArray("pgm");
                QTest::newRow(form + "PPM" + of) << levelsPicture(plain, 3, 97, largest) << QByteArray("ppm");
            }
        }
    }
    void agreesWithQtsReader()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, format);
        const QImage qt = readByQt(content, format.constData());
        QVERIFY(!qt.isNull());
        QBuffer buffer;
        buffer.setData(content);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(PnmReader::read(&buffer, format, qt.size()), qt);
    }

    // The reader reads the picture it was judged to be or none: another size or format is refused
    // before the picture is set aside; so is a file that ends before its last sample.
    void readsOnlyWhatWasJudged_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("judged");
        QTest::addColumn<bool>("read");
        const QByteArray grey = "P5\n4 3\n255\n" + QByteArray(12, '\x40');
        QTest::newRow("as judged") << grey << QByteArray("pgm") << QSize(4, 3) << true;
        QTest::newRow("a pixel wider than judged") << grey << QByteArray("pgm") << QSize(3, 3) << false;
        QTest::newRow("a row shorter than judged") << grey << QByteArray("pgm") << QSize(4, 4) << false;
        QTest::newRow("judged a PPM") << grey << QByteArray("ppm") << QSize(4, 3) << false;
        QTest::newRow("a byte short") << grey.left(grey.size() - 1) << QByteArray("pgm") << QSize(4, 3) << false;
        QTest::newRow("no white space past its header")
            << "P5\n4 3\n255" + QByteArray(12, '\x40') << QByteArray("pgm") << QSize(4, 3) << false;
        QTest::newRow("over the largest side")
            << QByteArray("P4\n16385 1\n") + QByteArray(2049, '\0') << QByteArray("pbm") << QSize(16385, 1) << false;
    }
    void readsOnlyWhatWasJudged()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, format);
        QFETCH(QSize, judged);
        QFETCH(bool, read);
        QBuffer buffer;
        buffer.setData(content);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(!PnmReader::read(&buffer, format, judged).isNull(), read);
    }

    // A cancel stops the read.
    void cancelled()
    {
        QBuffer buffer;
        buffer.setData("P2\n2 2\n255\n1 2 3 4\n");
        buffer.open(QIODevice::ReadOnly);
        const std::atomic<bool> stop{true};
        QVERIFY(PnmReader::read(&buffer, "pgm", QSize(2, 2), &stop).isNull());
    }
};

QTEST_MAIN(TestPnmReader)
#include "tst_pnmreader.moc"
