#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include "document/pictures/bmpreader.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/rowshrinker.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

namespace {

// A 24-bit BMP as Qt writes it: a 40-byte header, rows bottom up.
QByteArray bmp24(int width, int height)
{
    return PictureBytes::saved(PictureBytes::noise(width, height, QImage::Format_RGB32), "bmp");
}

// The same picture stored top down: a negative height, its rows the other way.
QByteArray topDown(const QByteArray& bottomUp)
{
    const qint32 width = qFromLittleEndian<qint32>(bottomUp.constData() + 18);
    const qint32 height = qFromLittleEndian<qint32>(bottomUp.constData() + 22);
    const qint64 start = qFromLittleEndian<quint32>(bottomUp.constData() + 10);
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    QByteArray bytes = bottomUp.left(int(start));
    char stored[4];
    qToLittleEndian<qint32>(-height, stored);
    bytes.replace(22, 4, stored, 4);
    for (int row = height - 1; row >= 0; --row)
        bytes += bottomUp.mid(int(start + qint64(row) * rowBytes), rowBytes);
    return bytes;
}

// The same picture behind a header of headerBytes, its rows gap bytes further on.
QByteArray longerHeader(const QByteArray& plain, quint32 headerBytes, int gap = 0)
{
    const int extra = int(headerBytes) - 40;
    QByteArray bytes = plain.left(54) + QByteArray(extra + gap, '\0') + plain.mid(54);
    qToLittleEndian<quint32>(headerBytes, bytes.data() + 14);
    qToLittleEndian<quint32>(quint32(54 + extra + gap), bytes.data() + 10);
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 2);
    return bytes;
}

// Two pictures alike in format, colour table and every pixel: an index past the table counts
// as Qt converts it.
void comparePictures(const QImage& image, const QImage& expected)
{
    QCOMPARE(image.format(), expected.format());
    QCOMPARE(image.colorTable(), expected.colorTable());
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

// Qt's picture, read into a cleared picture of a byte a pixel: its reader leaves the pixels no
// run sets as they were in a picture of the form and size it reads (others it makes anew).
QImage qtDecode(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    const QSize size = reader.size();
    QImage image(qAbs(size.width()), qAbs(size.height()), QImage::Format_Indexed8);
    image.fill(0);
    return reader.read(&image) ? image : QImage();
}

// How a damaged run-length coded picture comes: as Qt's reader gives it; as it gives it with a
// last byte of 0 where it leaves pixels of no value for the one the codes lack; refused; or as
// Qt's reader gives it but for its thumbnail.
enum RunsOutcome { AsQt, AsQtWithALastZero, Refused, ThumbnailRefused };

QImage shrunk(const QImage& image, const QSize& size)
{
    RowShrinker shrinker(image.size(), size);
    for (int y = 0; y < image.height(); ++y)
        shrinker.addRow(image, y);
    return shrinker.result();
}

}

class TestBmpReader : public QObject
{
    Q_OBJECT

private slots:
    // A 24-bit BMP read by our own reader as it streams comes as Qt's reader gives it, pixel for
    // pixel, and its thumbnail as Qt's picture shrunk: rows of every padding, bottom up and top
    // down, in pieces of rows and across them, behind every header of the same fields, its rows
    // where the header says. Others go to Qt's reader all the same.
    void readAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("ours");
        for (const int width : {1, 2, 3, 5, 8})
            QTest::addRow("%d x 7", width) << bmp24(width, 7) << true;
        QTest::newRow("a piece of rows and more") << bmp24(1000, 70) << true;
        QTest::newRow("a piece of one row") << bmp24(16000, 3) << true;
        QTest::newRow("top down") << topDown(bmp24(37, 41)) << true;
        QTest::newRow("top down across pieces") << topDown(bmp24(1000, 70)) << true;
        QTest::newRow("header of 108 bytes") << longerHeader(bmp24(13, 9), 108) << true;
        QTest::newRow("header of 124 bytes, rows further on") << longerHeader(bmp24(13, 9), 124, 10) << true;
        QTest::newRow("8 bits") << PictureBytes::saved(PictureBytes::noise(33, 17, QImage::Format_Indexed8), "bmp")
                                << true;
        QTest::newRow("1 bit") << PictureBytes::saved(PictureBytes::noise(33, 17, QImage::Format_Mono), "bmp")
                               << true;
        // Every stored kind at widths of every padding and of an odd last byte, both ways up.
        const QVector<QPair<const char*, PictureBytes::StoredBmp>> kinds = {
            {"1 bit", {1, 0, 40, {}, 0}},
            {"1 bit of one colour", {1, 0, 40, {}, 1}},
            {"1 bit of 40 colours", {1, 0, 124, {}, 40}},
            {"4 bits", {4, 0, 40, {}, 0}},
            {"4 bits of 5 colours", {4, 0, 108, {}, 5}},
            {"8 bits", {8, 0, 40, {}, 0}},
            {"8 bits of 100 colours", {8, 0, 124, {}, 100}},
            {"16 bits", {16, 0, 40, {}, 0}},
            {"16 bits, masks 565", {16, 3, 40, {0xf800, 0x7e0, 0x1f}, 0}},
            {"16 bits, masks 4444 with alpha", {16, 3, 108, {0xf00, 0xf0, 0xf, 0xf000}, 0}},
            {"16 bits, masks 1555 without alpha", {16, 3, 108, {0x7c00, 0x3e0, 0x1f, 0}, 0}},
            {"24 bits, header of 124 bytes", {24, 0, 124, {}, 0}},
            {"32 bits", {32, 0, 40, {}, 0}},
            {"32 bits, header with an alpha mask", {32, 0, 124, {0xff0000, 0xff00, 0xff, 0xff000000}, 0}},
            {"32 bits, masks", {32, 3, 40, {0xff0000, 0xff00, 0xff}, 0}},
            {"32 bits, masks the other way", {32, 3, 40, {0xff, 0xff00, 0xff0000}, 0}},
            {"32 bits, masks with alpha", {32, 3, 108, {0xff0000, 0xff00, 0xff, 0xff000000}, 0}},
            {"32 bits, masks with alpha first", {32, 3, 124, {0xff000000, 0xff0000, 0xff00, 0xff}, 0}},
            {"32 bits, masks of 5 bits with alpha", {32, 3, 124, {0x1f0000, 0x1f00, 0x1f, 0x3000000}, 0}},
            {"32 bits, masks without alpha", {32, 3, 108, {0xff0000, 0xff00, 0xff, 0}, 0}},
        };
        quint32 seed = 1;
        for (const auto& kind : kinds) {
            for (const int width : {1, 2, 3, 5, 9, 33}) {
                for (const bool topDown : {false, true}) {
                    QTest::addRow("%s, %d x 7%s", kind.first, width, topDown ? ", top down" : "")
                        << kind.second.bytes(width, 7, topDown, seed++) << true;
                }
            }
            QTest::addRow("%s, pieces of rows", kind.first) << kind.second.bytes(2001, 300, false, seed++) << true;
            QTest::addRow("%s, top down, pieces of rows", kind.first)
                << kind.second.bytes(2003, 400, true, seed++) << true;
        }
        // Run-length coded at every width and padding, both ways up: runs, literal runs of odd and
        // even lengths and their padding, moves, rows ended early; codes ended early, by an end
        // code or cut short at a row; runs past their row's end; over pieces of codes and rows.
        const QVector<QPair<const char*, PictureBytes::RunCodedBmp>> runKinds = {
            {"runs of 8", {8, 40, 0}},
            {"runs of 8 of 100 colours", {8, 124, 100}},
            {"runs of 4", {4, 40, 0}},
            {"runs of 4 of 5 colours", {4, 108, 5}},
        };
        for (const auto& kind : runKinds) {
            const PictureBytes::RunCodedBmp& runs = kind.second;
            for (int width = 1; width <= 33; ++width) {
                QTest::addRow("%s, %d x 7", kind.first, width) << runs.bytes(width, 7, false, seed++) << true;
                if (width % 4 == 1)
                    QTest::addRow("%s, %d x 7, top down", kind.first, width)
                        << runs.bytes(width, 7, true, seed++) << true;
            }
            for (const int width : {1, 6, 33}) {
                QTest::addRow("%s, %d x 9 ended at row 4", kind.first, width)
                    << runs.bytes(width, 9, false, runs.codes(width, 9, seed++, 4)) << true;
                QTest::addRow("%s, %d x 9 cut short at row 4", kind.first, width)
                    << runs.bytes(width, 9, false, runs.codes(width, 9, seed++, 4).chopped(2)) << true;
                QTest::addRow("%s, %d x 9, runs past their row's end", kind.first, width)
                    << runs.bytes(width, 9, false, runs.codes(width, 9, seed++, 9, true)) << true;
            }
            QTest::addRow("%s, pieces of codes", kind.first) << runs.bytes(2001, 300, false, seed++) << true;
            QTest::addRow("%s, top down, pieces of codes", kind.first) << runs.bytes(2003, 400, true, seed++) << true;
            QTest::addRow("%s, pieces of codes, runs past their row's end", kind.first)
                << runs.bytes(1999, 300, false, runs.codes(1999, 300, seed++, 300, true)) << true;
        }
        // Left to Qt's reader: masks Qt scales its own way, other headers.
        QTest::newRow("masks of 10 bits") << PictureBytes::StoredBmp{32, 3, 108, {0x3ff00000, 0xffc00, 0x3ff, 0xc0000000}, 0}
                                                 .bytes(9, 7, false, seed++)
                                          << false;
        QTest::newRow("masks of a gap")
            << PictureBytes::StoredBmp{16, 3, 40, {0x5, 0x3e0, 0x1f}, 0}.bytes(9, 7, false, seed++) << false;
    }
    void readAsQtReadsIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ours);
        QCOMPARE(BmpReader::reads(content.left(BmpReader::HeadBytes)), ours);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.bmp"));
        TestSupport::writeFileBytes(path, content);
        const QImage expected = qtDecode(content);
        QVERIFY(!expected.isNull());
        const QImage image = ImageLimits::readImage(path);
        comparePictures(image, expected);
        const QImage thumbnail = ImageLimits::readThumbnail(path, 4);
        QVERIFY(!thumbnail.isNull());
        QCOMPARE(thumbnail, shrunk(expected, thumbnail.size()));
        if (ours) {
            QBuffer buffer(&content);
            buffer.open(QIODevice::ReadOnly);
            const QSize small(qMax(1, expected.width() / 3), qMax(1, expected.height() / 2));
            QCOMPARE(BmpReader::read(&buffer, expected.size(), small), shrunk(expected, small));
        }
    }

    // Run data that runs past its rows or is cut short comes as Qt's reader gives it: a run past
    // its row's end goes on into the padding and the row stored before, never past the end of
    // the first row stored, throwing the codes after it out of step where it is literal; a move
    // stops at the last column and row. Where Qt's reader gives pixels of no value (cut before a
    // run's value of 8 bits, or an odd literal run's last pixel of 4 bits) they are 0; where it
    // gives nothing (cut in a literal run of 8 bits) the picture is refused; so is a thumbnail
    // whose runs go on past more rows than are held for it.
    void damagedRunsAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("outcome");
        struct Damaged
        {
            const char* name;
            int bits;
            int width;
            int height;
            bool topDown;
            const char* codes;
            RunsOutcome outcome;
        };
        const Damaged damaged[] = {
            {"8 bits, a run past the first row's end", 8, 4, 3, false, "0607 0108 0000 0209 0001", AsQt},
            {"8 bits, a run past a row's end", 8, 4, 3, false, "0201 0000 0607 0108 0001", AsQt},
            {"8 bits, runs on past two rows", 8, 4, 3, false, "0201 0000 0202 0000 0607 0608 0609 0001", AsQt},
            {"8 bits, a run past a row's end into its padding", 8, 5, 3, false, "0201 0000 0a02 0000 0203 0001", AsQt},
            {"8 bits, top down, a run past a row's end", 8, 5, 3, true, "0201 0000 0a02 0000 0203 0001", AsQt},
            {"8 bits, a literal run past the first row's end", 8, 4, 3, false, "0007 01020304050607 00 0203 0001",
             AsQt},
            {"8 bits, a literal run past a row's end", 8, 4, 3, false, "0201 0000 0007 01020304050607 00 0203 0001",
             AsQt},
            {"8 bits, a move past the last column and row", 8, 6, 4, false, "0201 0002 0909 0303 0001", AsQt},
            {"8 bits, rows past the last", 8, 3, 2, false, "0301 0000 0302 0000 0303 0000 0304", AsQt},
            {"4 bits, a literal run past the first row's end", 4, 4, 2, false, "0007 12345670 0312 0001", AsQt},
            {"4 bits, a run past a row's end", 4, 4, 3, false, "0211 0000 0712 0000 0001", AsQt},
            {"8 bits, cut in an escape", 8, 4, 2, false, "0201 0000 00", AsQt},
            {"8 bits, cut in a move", 8, 4, 2, false, "0201 0002 01", AsQt},
            {"8 bits, cut in a literal run", 8, 4, 2, false, "0201 0000 0004 0102", Refused},
            {"8 bits, cut before a run's value", 8, 4, 2, false, "0201 0000 03", AsQtWithALastZero},
            {"8 bits, cut before a run's value past the first row's end", 8, 4, 2, false, "0401 04", AsQt},
            {"8 bits, cut before a run's value back over a row", 8, 4, 2, false, "0203 0000 06", AsQtWithALastZero},
            {"4 bits, cut before a run's value", 4, 6, 2, false, "0211 0000 05", AsQt},
            {"4 bits, cut in a literal run", 4, 6, 2, false, "0211 0000 0006 12", AsQt},
            {"4 bits, cut before an odd literal run's last pixel", 4, 6, 2, false, "0211 0000 0005 1234",
             AsQtWithALastZero},
        };
        for (const Damaged& runs : damaged) {
            const QByteArray codes = QByteArray::fromHex(runs.codes);
            QTest::newRow(runs.name) << PictureBytes::RunCodedBmp{runs.bits, 40, 0}.bytes(runs.width, runs.height,
                                                                                          runs.topDown, codes)
                                     << int(runs.outcome);
        }
        const PictureBytes::RunCodedBmp eight{8, 40, 0};
        const auto codes = [](const char* hex) { return QByteArray::fromHex(hex); };
        // Runs from the last row of a picture eight pixels wide back over 9,562 of its rows, past
        // 64 kB of them.
        const QByteArray farBack = QByteArray(2 * 16383, '\0') + codes("ff05").repeated(300) + codes("0001");
        QTest::newRow("8 bits, runs back past the rows held for a thumbnail")
            << eight.bytes(8, 16384, false, farBack) << int(ThumbnailRefused);
        const QByteArray lessFarBack = QByteArray(2 * 16383, '\0') + codes("ff05").repeated(200) + codes("0001");
        QTest::newRow("8 bits, runs back within the rows held for a thumbnail")
            << eight.bytes(8, 16384, false, lessFarBack) << int(AsQt);
    }
    void damagedRunsAsQtReadsThem()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, outcome);
        QVERIFY(BmpReader::reads(content.left(BmpReader::HeadBytes)));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.bmp"));
        TestSupport::writeFileBytes(path, content);
        const QImage expected = qtDecode(outcome == AsQtWithALastZero ? content + '\0' : content);
        const QString damaged = QStringLiteral("its picture data is damaged or cut short");
        if (outcome == Refused)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Image refused, %1: %2").arg(damaged, path)));
        QString why;
        const QImage image = ImageLimits::readImage(path, false, &why);
        const QImage thumbnail = ImageLimits::readThumbnail(path, 2);
        if (outcome == Refused) {
            QVERIFY(image.isNull());
            QCOMPARE(why, damaged);
            QVERIFY(thumbnail.isNull());
            return;
        }
        QVERIFY(!expected.isNull());
        comparePictures(image, expected);
        if (outcome == ThumbnailRefused)
            QVERIFY(thumbnail.isNull());
        else
            QCOMPARE(thumbnail, shrunk(expected, thumbnail.size()));
    }

    // A file cut short in its rows, or of another size than judged, is refused.
    void refusedWhereNotAsJudged()
    {
        const QByteArray content = bmp24(20, 10);
        QBuffer cut;
        cut.setData(content.chopped(1));
        cut.open(QIODevice::ReadOnly);
        QVERIFY(BmpReader::read(&cut, QSize(20, 10), QSize()).isNull());
        QBuffer whole;
        whole.setData(content);
        whole.open(QIODevice::ReadOnly);
        QVERIFY(BmpReader::read(&whole, QSize(20, 11), QSize()).isNull());
        QCOMPARE(BmpReader::read(&whole, QSize(20, 10), QSize()).size(), QSize(20, 10));
        QCOMPARE(BmpReader::read(&whole, QSize(20, 10), QSize(5, 3)).size(), QSize(5, 3));
        QVERIFY(BmpReader::read(&whole, QSize(20, 10), QSize(21, 3)).isNull());
    }
};

QTEST_MAIN(TestBmpReader)
#include "tst_bmpreader.moc"
