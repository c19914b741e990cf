#include <QtTest>

#include <QtEndian>

#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pngchunkcheck.h"
#include "support/blankpictures.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

namespace {

const QByteArray SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// A chunk that claims length bytes and holds data (checksums are not looked at).
QByteArray chunk(const char* type, const QByteArray& data, quint32 length)
{
    char header[4];
    qToBigEndian(length, header);
    return QByteArray(header, 4) + type + data + QByteArray(4, '\0');
}

QByteArray chunk(const char* type, const QByteArray& data = QByteArray())
{
    return chunk(type, data, quint32(data.size()));
}

const QByteArray HEAD = SIGNATURE + chunk("IHDR", QByteArray(13, '\1'));

// A PNG of 100 x 100 RGBA whose image data is bytes of zeros, stored as they are.
QByteArray storedRows(qint64 bytes, bool interlaced = false)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(100, header.data());
    qToBigEndian<quint32>(100, header.data() + 4);
    header[8] = 8;
    header[9] = 6;
    header[12] = interlaced ? 1 : 0;
    return SIGNATURE + chunk("IHDR", header) + chunk("IDAT", qCompress(QByteArray(int(bytes), '\0'), 0).mid(4))
        + chunk("IEND");
}

// A PNG whose header gives the largest sides and 64 bits a pixel: its rows would take 2^70 bytes.
QByteArray largestSides(bool interlaced)
{
    QByteArray header(13, '\xff');
    header[8] = 16;
    header[9] = 6;
    header[10] = header[11] = 0;
    header[12] = interlaced ? 1 : 0;
    return SIGNATURE + chunk("IHDR", header) + chunk("IDAT", QByteArray(20, 'x')) + chunk("IEND");
}

// The rows of that picture, a filter byte each.
const qint64 ROWS = 100 * (1 + 100 * 4);

// The most image data the rows of that picture take compressed: an eighth more and 4 kB. The
// seven passes of an interlaced one have 88 more bytes: their rows' filter bytes and padding.
const qint64 MOST_DATA = ROWS + ROWS / 8 + 4096;
const qint64 MOST_INTERLACED_DATA = (ROWS + 88) + (ROWS + 88) / 8 + 4096;
// The least that makes them, inflated at deflate's best: 258 bytes for each two bits.
const qint64 LEAST_DATA = ROWS / 1032;

// That picture with bytes of image data that are no deflate stream, in two chunks.
QByteArray imageData(qint64 bytes, bool interlaced)
{
    const QByteArray stored = storedRows(0, interlaced);
    const QByteArray head = stored.left(8 + 25);
    const int first = int(bytes / 2);
    return head + chunk("IDAT", QByteArray(first, 'x')) + chunk("IDAT", QByteArray(int(bytes) - first, 'y'))
        + chunk("IEND");
}

}

class TestPngChunkCheck : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        const QByteArray image = chunk("IDAT", QByteArray(20, 'x'));
        QTest::newRow("whole") << HEAD + image + chunk("IEND") << true;
        QTest::newRow("bytes after the end chunk") << HEAD + image + chunk("IEND") + "junk" << true;
        QTest::newRow("text claiming past the end") << HEAD + chunk("tEXt", "ab", 0x40000000u) << false;
        QTest::newRow("text one byte past the end") << HEAD + chunk("tEXt", "abc", 4) << false;
        QTest::newRow("over the format's limit") << HEAD + chunk("IDAT", "ab", 0x80000000u) << false;
        QTest::newRow("image data cut short") << HEAD + chunk("IDAT", QByteArray(20, 'x')).left(30) << true;
        QTest::newRow("cut in a chunk header") << HEAD + QByteArray("\0\0", 2) << true;
        QTest::newRow("no PNG") << QByteArray("GIF89a\xff\xff\xff\xff", 10) << true;
        QTest::newRow("rows stored") << storedRows(ROWS) << true;
        // The seven passes have more rows, each with its filter byte.
        QTest::newRow("interlaced rows stored") << storedRows(ROWS + 2 * 100, true) << true;
        QTest::newRow("data past the last row") << storedRows(ROWS * 2) << false;
        QTest::newRow("data in many chunks past the last row")
            << storedRows(ROWS).replace("IEND", "IDAT") + chunk("IDAT", QByteArray(int(ROWS), 'x')) << false;
        // Every chunk counts, the header and the end among them.
        const QByteArray empty = chunk("pRiV");
        QTest::newRow("chunks at the cap") << HEAD + empty.repeated(65533) + image + chunk("IEND") << true;
        QTest::newRow("a chunk past the cap") << HEAD + empty.repeated(65534) + image + chunk("IEND") << false;
        QTest::newRow("chunks beside the picture past 32 MB")
            << HEAD + chunk("pRiV", QByteArray((32 << 20) - 8, 'p')) + chunk("tEXt", QByteArray(9, 't')) + image
                   + chunk("IEND")
            << false;
        QTest::newRow("image data at its bound") << imageData(MOST_DATA, false) << true;
        QTest::newRow("image data a byte past its bound") << imageData(MOST_DATA + 1, false) << false;
        QTest::newRow("interlaced image data at its bound") << imageData(MOST_INTERLACED_DATA, true) << true;
        QTest::newRow("interlaced image data a byte past its bound")
            << imageData(MOST_INTERLACED_DATA + 1, true) << false;
        QTest::newRow("image data at its least") << imageData(LEAST_DATA, false) << true;
        QTest::newRow("image data a byte under its least") << imageData(LEAST_DATA - 1, false) << false;
        // A file cut short is a picture all the same, for its decode to refuse.
        QTest::newRow("image data under its least, cut short before the end")
            << imageData(LEAST_DATA - 1, false).chopped(12) << true;
        // Counted without overflow; the picture's size is for the image limits to refuse.
        QTest::newRow("largest sides") << largestSides(false) << true;
        QTest::newRow("largest sides, interlaced") << largestSides(true) << true;
    }
    void lengths()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.png"));
        TestSupport::writeFileBytes(path, bytes);
        QCOMPARE(PngChunkCheck::lengthsFit(path), fits);
    }

    // The image gate every project image passes refuses such a file before
    // the decoder sees it, and still reads a whole one.
    void imageGate()
    {
        QTemporaryDir folder;
        const QString claiming = folder.filePath(QStringLiteral("claiming.png"));
        const QString longer = folder.filePath(QStringLiteral("longer.png"));
        const QString whole = folder.filePath(QStringLiteral("whole.png"));
        TestSupport::writeFileBytes(claiming, HEAD + chunk("tEXt", "ab", 0x40000000u));
        TestSupport::writeFileBytes(longer, storedRows(ROWS * 2));
        QImage picture(3, 2, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(whole));
        QVERIFY(!ImageLimits::readable(claiming));
        QVERIFY(ImageLimits::readImage(claiming).isNull());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, its image data is longer.*longer\\.png"));
        QVERIFY(ImageLimits::readImage(longer).isNull());
        QVERIFY(ImageLimits::readThumbnail(longer, 10).isNull());
        QVERIFY(ImageLimits::readable(whole));
        QCOMPARE(ImageLimits::readImage(whole).size(), QSize(3, 2));
    }

    // A PNG cut short before its end chunk stays a picture in a list, and one with all its rows
    // is read; one whose image data cannot make its rows at deflate's best is refused for it
    // before anything is set aside for its picture, as our decoder would refuse it at its end.
    // One cut short with data enough is set aside for and refused by the decoder. The same for
    // the PNG of an icon, within the length its directory gives it.
    void cutShortJudgedAsFarAsItGoes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("setAside");
        const QByteArray blank = BlankPictures::png(3000, 3000, 6, 8);
        const QByteArray noise = PictureBytes::saved(PictureBytes::noise(300, 300, QImage::Format_ARGB32), "png");
        const QString damaged = QStringLiteral("its picture data is damaged or cut short");
        const QString tooShort = QStringLiteral("its image data is shorter than its rows need");
        const QList<QPair<const char*, QByteArray>> cases = {
            {"blank, cut in its data", blank.left(blank.size() / 3)},
            {"blank, without its end chunk", blank.chopped(12)},
            {"blank, bytes past its end chunk", blank + QByteArray(20, 'x')},
            {"noise, cut in its data", noise.left(noise.size() / 2)},
            {"noise, without its end chunk", noise.chopped(12)},
        };
        const QStringList refusals = {tooShort, QString(), QString(), damaged, QString()};
        for (int i = 0; i < cases.size(); ++i) {
            const bool refusedUnread = refusals.at(i) == tooShort;
            QTest::addRow("%s", cases.at(i).first) << "a.png" << cases.at(i).second << refusals.at(i) << !refusedUnread;
            // The icon's directory gives the PNG its length; a picture follows it in the file.
            QByteArray icon = PictureBytes::icon(cases.at(i).second, 1, 0);
            QTest::addRow("icon, %s", cases.at(i).first) << "a.ico" << icon << refusals.at(i) << !refusedUnread;
            icon += PictureBytes::saved(PictureBytes::noise(16, 16, QImage::Format_ARGB32), "png");
            QTest::addRow("icon, %s, a picture after it", cases.at(i).first)
                << "a.ico" << icon << refusals.at(i) << !refusedUnread;
        }
    }
    void cutShortJudgedAsFarAsItGoes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(bool, setAside);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, bytes);
        QVERIFY(ImageLimits::readable(path));
        QVERIFY(PngChunkCheck::lengthsFit(path));
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Image refused, %1: %2").arg(refusal, path)));
        const qint64 before = ImageBudget::reserved();
        ImageBudget::resetPeak();
        QString why;
        qint64 reserved = 0;
        const QImage image = ImageLimits::readImage(path, false, &why, nullptr, &reserved);
        ImageBudget::release(reserved);
        QCOMPARE(why, refusal);
        QCOMPARE(image.isNull(), !refusal.isEmpty());
        QCOMPARE(ImageBudget::peakReserved() > before, setAside);
    }
};

QTEST_MAIN(TestPngChunkCheck)
#include "tst_pngchunkcheck.moc"
