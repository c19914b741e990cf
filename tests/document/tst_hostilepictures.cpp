#include <QtTest>

#include <QBuffer>
#include <QImageReader>

#include "document/imagelimits.h"
#include "support/blankpictures.h"
#include "support/bytesread.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/pngbytes.h"
#include "support/testsupport.h"

namespace {

// What the three calls on a file of a few MB may add to the peak, decodes included.
const qint64 PEAK_ALLOWANCE_KB = 64 * 1024;

QByteArray empties(int count)
{
    return PngBytes::chunk("pRiV", QByteArray()).repeated(count);
}

// A progressive JPEG of 16 x 16 with scans more added before its end.
QByteArray manyScans(int more)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QByteArray jpeg = PictureBytes::saved(picture, "jpeg", true);
    // One component's first DC scan again, with a byte of data.
    const QByteArray scan = QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00\x00", 11);
    return jpeg.chopped(2) + scan.repeated(more) + jpeg.right(2);
}

// An icon whose one PNG's entry claims length bytes: the icon reader sets them aside before it reads.
QByteArray claimingIcon(quint32 length)
{
    QByteArray bytes = PictureBytes::icon(BlankPictures::png(16, 16, 6, 8), 1, 16);
    qToLittleEndian<quint32>(length, bytes.data() + 6 + 8);
    return bytes;
}

}

// Files that claim one thing in their header and cost far more to decode,
// each through the image gate as a file list, a thumbnail and a project
// read it: accepted cheaply or refused with a reason, but never inflated,
// walked or decoded beyond the gate's caps.
class TestHostilePictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureBytes::loadImagePlugins(); }

    void gate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // Whether the check of a file in a list accepts it.
        QTest::addColumn<bool>("checked");
        // The refusal the gate gives, at that check or before a decode.
        QTest::addColumn<QString>("refusal");
        // The decoded size; none where nothing is decoded.
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<bool>("decodes");

        using PictureBytes::pngWith;
        using PictureBytes::textBomb;
        // Our own PNG reader passes texts over unread; Qt's, which reads the PNG in an icon, would
        // inflate them.
        const QByteArray zTXtBombs = pngWith(16, 16, textBomb("zTXt", 8000000).repeated(200));
        QTest::newRow("zTXt bombs") << "x.png" << zTXtBombs << true << "" << QSize(16, 16) << true;
        QTest::newRow("iTXt bombs") << "x.png" << pngWith(16, 16, textBomb("iTXt", 8000000).repeated(200)) << true
                                    << "" << QSize(16, 16) << true;
        QTest::newRow("icon of a PNG of zTXt bombs")
            << "x.ico" << PictureBytes::icon(zTXtBombs, 1, 16) << true
            << "the texts of its pictures could inflate to more than 32 MB" << QSize() << true;
        const QByteArray text = PngBytes::chunk("tEXt", "k" + QByteArray(1, '\0') + QByteArray(4 << 20, 'a'));
        QTest::newRow("large tEXt") << "x.png" << pngWith(16, 16, text) << true << "" << QSize(16, 16) << true;
        QTest::newRow("chunk flood") << "x.png" << pngWith(16, 16, empties(70000)) << true
                                     << "it has more than 65536 chunks" << QSize() << true;
        // Judged once for all its entries.
        QTest::newRow("icon entries sharing a PNG of many chunks")
            << "x.ico" << PictureBytes::icon(pngWith(16, 16, empties(60000)), 256, 16) << true << "" << QSize(16, 16)
            << true;
        QTest::newRow("icon of too many entries")
            << "x.ico" << PictureBytes::icon(BlankPictures::png(16, 16, 6, 8), 65535, 16) << false
            << "its directory lists more than 256 pictures" << QSize() << true;
        QTest::newRow("icon entry claiming 2 GB") << "x.ico" << claimingIcon(0x80000000u) << false
                                                  << "a picture lies past its end" << QSize() << true;
        QTest::newRow("icon of a PNG whose chunk lies")
            << "x.ico"
            << BlankPictures::ico(BlankPictures::png(16, 16, 6, 8).left(8 + 25) + QByteArray("\x40\0\0\0tEXtab", 10),
                                  16, 16)
            << false << "a chunk claims more bytes than the file holds" << QSize() << true;
        using PictureBytes::gif;
        using PictureBytes::gifFrame;
        QTest::newRow("GIF screen larger than its frame")
            << "x.gif" << gif(64, 48, gifFrame(0, 0, 1, 1)) << true << "" << QSize(64, 48) << true;
        QTest::newRow("GIF screen over the limits") << "x.gif" << gif(16000, 16000, gifFrame(0, 0, 1, 1)) << false
                                                    << "too large to load \\(16000 ?x ?16000" << QSize() << true;
        QTest::newRow("GIF of a broken signature")
            << "x.gif" << gif(16000, 16000, gifFrame(0, 0, 1, 1), "GIF8xa") << false << "" << QSize() << true;
        // 64 kB of codes of 4091 pixels each: the decoder would draw them all past the frame.
        const QByteArray codes = PictureBytes::gifCodes(2, PictureBytes::gifGrowingCodes(40000));
        QTest::newRow("GIF whose codes draw past its frame")
            << "x.gif" << gif(64, 64, gifFrame(0, 0, 64, 64, -1, codes)) << true
            << "a frame's codes draw more pixels than its 64 x 64" << QSize() << true;
        // Colour at one sample a pixel in each component: six bytes a pixel of coefficients beside
        // four of picture make 300 MB, where a baseline one takes 120 MB.
        QTest::newRow("progressive JPEG at the limit")
            << "x.jpg" << PictureBytes::jpegFrame(6000, 5000, true, {0x11, 0x11, 0x11}) << false
            << "too large to load \\(6000 ?x ?5000" << QSize() << true;
        QTest::newRow("baseline JPEG of its size")
            << "x.jpg" << PictureBytes::jpegFrame(6000, 5000, false, {0x11, 0x11, 0x11}) << true << "" << QSize()
            << false;
        QTest::newRow("JPEG of too many scans") << "x.jpg" << manyScans(150) << true << "it has more than 100 scans"
                                                << QSize() << true;
        QTest::newRow("a format not read") << "x.tif" << QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(64, '\0')
                                           << false << "it is a TIFF picture, a format this program does not read"
                                           << QSize() << true;
    }
    void gate()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, checked);
        QFETCH(QString, refusal);
        QFETCH(QSize, decoded);
        QFETCH(bool, decodes);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        const QRegularExpression message("Image refused, " + refusal + ".*" + QRegularExpression::escape(name));

        const qint64 readBefore = bytesReadSoFar();
        const PeakMemory peak;
        if (!checked && !refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, message);
        QCOMPARE(ImageLimits::acceptable(path), checked);
        if (decodes) {
            if (!refusal.isEmpty())
                QTest::ignoreMessage(QtWarningMsg, message);
            const QImage image = ImageLimits::readImage(path);
            QCOMPARE(image.size(), decoded.isValid() ? decoded : QSize(0, 0));
            QCOMPARE(ImageLimits::readThumbnail(path, 8).isNull(), !decoded.isValid());
        }
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < PEAK_ALLOWANCE_KB,
                     qPrintable(QStringLiteral("%1 kB more at the peak").arg(peak.growthKb())));
        // Each walk reads a file once at most: the three calls read it a few times over.
        const qint64 read = bytesReadSoFar() - readBefore;
        if (readBefore >= 0)
            QVERIFY2(read < 4 * content.size() + (1 << 20), qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    }
};

QTEST_MAIN(TestHostilePictures)
#include "tst_hostilepictures.moc"
