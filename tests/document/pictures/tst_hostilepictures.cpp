#include <QtTest>

#include <QBuffer>
#include <QImageReader>

#include <atomic>
#include <cstdio>
#include <memory>

#include "document/pictures/imagelimits.h"
#include "support/blankpictures.h"
#include "support/bytesread.h"
#include "support/fifoguard.h"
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

// A grey arithmetic-coded progressive JPEG of side x side whose scans hold no data: each of them
// walks every block all the same.
QByteArray emptyScans(int side, int scans)
{
    const auto segment = [](int code, const QByteArray& body) {
        const int length = body.size() + 2;
        return QByteArray(1, '\xff') + char(code) + char(length >> 8) + char(length & 0xff) + body;
    };
    const QByteArray sides = QByteArray(1, char(side >> 8)) + char(side & 0xff);
    QByteArray jpeg = QByteArray("\xff\xd8", 2) + segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'))
        + segment(0xca, QByteArray(1, '\x08') + sides + sides + QByteArray("\x01\x01\x11\x00", 4))
        + segment(0xda, QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    for (int s = 1; s < scans; ++s)
        jpeg += segment(0xda, QByteArray("\x01\x01\x00\x01\x3f\x00", 6));
    return jpeg + QByteArray("\xff\xd9", 2);
}

// An icon whose one PNG's entry claims length bytes: the icon reader sets them aside before it reads.
QByteArray claimingIcon(quint32 length)
{
    QByteArray bytes = PictureBytes::icon(BlankPictures::png(16, 16, 6, 8), 1, 16);
    qToLittleEndian<quint32>(length, bytes.data() + 6 + 8);
    return bytes;
}

// What happens to a file between its check and its decode.
enum Change {
    // Its bytes rewritten, in the file that was checked.
    RewrittenInPlace,
    // Its name given to another file.
    NameTaken,
    // Its name given to a pipe.
    NameMadePipe
};

// The change the judged hook makes, and to what.
Change change = RewrittenInPlace;
QByteArray changedBytes;
std::unique_ptr<FifoGuard> madePipe;
std::atomic<bool> cancelled{false};

void changeFile(const QString& path)
{
    switch (change) {
    case RewrittenInPlace: {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
            file.write(changedBytes);
            // Its time moved on as a later write's would: the file system's clock may not have.
            file.setFileTime(written.addSecs(1), QFileDevice::FileModificationTime);
        }
        break;
    }
    case NameTaken:
        TestSupport::writeFileBytes(path + ".new", changedBytes);
        std::rename(qPrintable(path + ".new"), qPrintable(path));
        break;
    case NameMadePipe:
        QFile::remove(path);
        madePipe.reset(new FifoGuard(path));
        break;
    }
}

void cancelDecode(const QString&)
{
    cancelled = true;
}

// An icon listing the pictures in their order, each with a directory size of 0 (256).
QByteArray iconOf(const QVector<QByteArray>& pictures)
{
    QByteArray bytes(6, '\0');
    qToLittleEndian<quint16>(1, bytes.data() + 2);
    qToLittleEndian<quint16>(quint16(pictures.size()), bytes.data() + 4);
    quint32 offset = quint32(6 + 16 * pictures.size());
    for (const QByteArray& picture : pictures) {
        QByteArray entry(16, '\0');
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(quint32(picture.size()), entry.data() + 8);
        qToLittleEndian<quint32>(offset, entry.data() + 12);
        bytes += entry;
        offset += quint32(picture.size());
    }
    for (const QByteArray& picture : pictures)
        bytes += picture;
    return bytes;
}

// The one picture of an icon Qt writes: a bitmap of its size.
QByteArray iconBitmap(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    const QByteArray icon = PictureBytes::saved(picture, "ico");
    return icon.mid(qFromLittleEndian<quint32>(icon.constData() + 18), qFromLittleEndian<quint32>(icon.constData() + 14));
}

// A PNG of width x height whose image data holds extra more zero bytes past its last row.
QByteArray pngWithExtraData(int width, int height, qint64 extra)
{
    return BlankPictures::rgbaPngOf(width, height,
                                    BlankPictures::zlibZeros(BlankPictures::rowsBytes(width, height, 32) + extra));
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
        // Our own PNG reader passes texts over unread, in a PNG file and in an icon alike; Qt's
        // would inflate them.
        const QByteArray zTXtBombs = pngWith(16, 16, textBomb("zTXt", 8000000).repeated(200));
        QTest::newRow("zTXt bombs") << "x.png" << zTXtBombs << true << "" << QSize(16, 16) << true;
        QTest::newRow("iTXt bombs") << "x.png" << pngWith(16, 16, textBomb("iTXt", 8000000).repeated(200)) << true
                                    << "" << QSize(16, 16) << true;
        QTest::newRow("icon of a PNG of zTXt bombs")
            << "x.ico" << PictureBytes::icon(zTXtBombs, 1, 16) << true << "" << QSize(16, 16) << true;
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
        // Its coefficients count against the image budget, not against the limit on one picture.
        QTest::newRow("progressive JPEG over the limits")
            << "x.jpg" << PictureBytes::jpegFrame(8200, 8200, true, {0x11, 0x11, 0x11}) << false
            << "too large to load \\(8200 ?x ?8200" << QSize() << true;
        QTest::newRow("baseline JPEG of its size")
            << "x.jpg" << PictureBytes::jpegFrame(6000, 5000, false, {0x11, 0x11, 0x11}) << true << "" << QSize()
            << false;
        QTest::newRow("JPEG of too many scans") << "x.jpg" << manyScans(150) << true << "it has more than 100 scans"
                                                << QSize() << true;
        // Seconds of scans over 8192 x 8192 blocks in a kilobyte, which libjpeg reads within the
        // decode's deadline: accepted, as nothing proves it cannot be in time (a decode past it is
        // stopped, as the JPEG reader's tests show).
        QTest::newRow("JPEG of empty scans that take seconds")
            << "x.jpg" << emptyScans(8192, 100) << true << "" << QSize() << false;
        // Text pictures whose length cannot be that of their pixels: a decode would spend its
        // time on text that makes no pixel, or set aside a picture for bytes that are not there.
        const QByteArray xpmStart = "/* XPM */\nstatic char *x[] = {\n";
        QTest::newRow("XPM of a colour line far longer than its pixels")
            << "x.xpm" << xpmStart + "\"1 1 1 1\",\n\"a c #" + QByteArray(2 << 20, 'f') + "\",\n\"a\"};\n" << false
            << "it holds far more text than its 1 x 1 pixels need" << QSize() << true;
        QTest::newRow("XPM shorter than its pixels")
            << "x.xpm" << xpmStart + "\"16384 4096 2 1\",\n\"a c #000000\",\n\"b c #ffffff\",\n\"ab\"};\n" << false
            << "it is shorter than its 16384 x 4096 pixels need" << QSize() << true;
        QTest::newRow("XBM far longer than its pixels")
            << "x.xbm"
            << "#define x_width 8\n#define x_height 1\n/* " + QByteArray(2 << 20, ' ')
                   + "*/\nstatic char x_bits[] = {\n0x00};\n"
            << false << "it holds far more text than its 8 x 1 pixels need" << QSize() << true;
        QTest::newRow("plain PGM far longer than its pixels")
            << "x.pgm" << "P2 1 1 255\n" + QByteArray(2 << 20, ' ') + "0\n" << false
            << "it holds far more text than its 1 x 1 pixels need" << QSize() << true;
        QTest::newRow("binary PPM shorter than its pixels")
            << "x.ppm" << "P6 8000 8000 255\n" + QByteArray(100, '\1') << false
            << "it is shorter than its 8000 x 8000 pixels need" << QSize() << true;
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

    // A file changed after its check is decoded from the bytes that were checked, as they were
    // then or not at all: never at a size its check did not see, never from a pipe.
    void changedAfterItsCheck_data()
    {
        QTest::addColumn<QByteArray>("checked");
        QTest::addColumn<int>("change");
        QTest::addColumn<QByteArray>("changed");
        // The judged size the decode makes; none where it is refused for the change.
        QTest::addColumn<QSize>("decoded");

        using PictureBytes::gif;
        using PictureBytes::gifFrame;
        const QByteArray smallGif = gif(64, 64, gifFrame(0, 0, 1, 1));
        const QByteArray hugeGif = gif(16000, 16000, gifFrame(0, 0, 1, 1));
        const QByteArray smallPng = BlankPictures::png(16, 16, 6, 16);
        const QByteArray hugePng = BlankPictures::png(16384, 16383, 6, 16);
        QImage bitmap(8, 8, QImage::Format_RGB32);
        bitmap.fill(Qt::blue);
        const QByteArray smallBmp = PictureBytes::saved(bitmap, "bmp");
        QByteArray hugeBmp = smallBmp;
        char side[4];
        qToLittleEndian<qint32>(16000, side);
        hugeBmp.replace(18, 4, side, 4);
        hugeBmp.replace(22, 4, side, 4);

        // Only its time tells a file written again at its length, with the same header.
        bitmap.fill(Qt::red);
        QTest::newRow("BMP pixels rewritten in place at its length")
            << smallBmp << int(RewrittenInPlace) << PictureBytes::saved(bitmap, "bmp") << QSize();
        QTest::newRow("GIF screen rewritten in place to 16000 x 16000")
            << smallGif << int(RewrittenInPlace) << hugeGif << QSize();
        QTest::newRow("BMP header rewritten in place to 16000 x 16000")
            << smallBmp << int(RewrittenInPlace) << hugeBmp << QSize();
        QTest::newRow("16-bit PNG rewritten in place to 16384 x 16383")
            << smallPng << int(RewrittenInPlace) << hugePng << QSize();
        QTest::newRow("GIF's name given to a larger GIF") << smallGif << int(NameTaken) << hugeGif << QSize(64, 64);
        QTest::newRow("PNG's name given to a larger PNG") << smallPng << int(NameTaken) << hugePng << QSize(16, 16);
        QTest::newRow("GIF's name given to a pipe") << smallGif << int(NameMadePipe) << QByteArray() << QSize(64, 64);
        QTest::newRow("PNG's name given to a pipe") << smallPng << int(NameMadePipe) << QByteArray() << QSize(16, 16);
    }
    void changedAfterItsCheck()
    {
        QFETCH(QByteArray, checked);
        QFETCH(int, change);
        QFETCH(QByteArray, changed);
        QFETCH(QSize, decoded);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.pic"));
        ::change = Change(change);
        changedBytes = changed;
        ImageLimits::setJudgedHook(changeFile);
        const auto restore = qScopeGuard([] {
            ImageLimits::setJudgedHook(nullptr);
            madePipe.reset();
        });
        const auto fresh = [&] {
            madePipe.reset();
            QFile::remove(path);
            TestSupport::writeFileBytes(path, checked);
        };

        const PeakMemory peak;
        fresh();
        QString refusal;
        if (!decoded.isValid())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, the file changed while it was read"));
        const QImage image = ImageLimits::readImage(path, false, &refusal);
        QCOMPARE(image.size(), decoded.isValid() ? decoded : QSize(0, 0));
        QCOMPARE(refusal, decoded.isValid() ? QString() : QStringLiteral("the file changed while it was read"));
        fresh();
        QCOMPARE(ImageLimits::readThumbnail(path, 8).isNull(), !decoded.isValid());
        if (madePipe)
            QVERIFY2(!madePipe->readerRead(), "the pipe was read");
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < PEAK_ALLOWANCE_KB,
                     qPrintable(QStringLiteral("%1 kB more at the peak").arg(peak.growthKb())));
    }

    // An icon's PNG is decoded by our own reader, which stops at its last row and makes a
    // thumbnail at its size; the icon reader would decode it whole and inflate all its data.
    void iconPngDecodedToItsLastRow()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.ico"));
        // 64 MB decoded, with 256 MB of zeros past its last row.
        TestSupport::writeFileBytes(path, BlankPictures::ico(pngWithExtraData(4096, 4096, qint64(256) << 20), 0, 0));
        const PeakMemory peak;
        QCOMPARE(ImageLimits::readThumbnail(path, 16).size(), QSize(16, 16));
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < 16 * 1024,
                     qPrintable(QStringLiteral("%1 kB more at the peak").arg(peak.growthKb())));
    }

    // An icon decodes its first picture, as the icon reader does, whatever kind it is.
    void iconDecodesItsFirstPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("decoded");
        const QByteArray png = BlankPictures::png(32, 24, 6, 8);
        QTest::newRow("bitmap before a PNG") << iconOf({iconBitmap(16), png}) << QSize(16, 16);
        QTest::newRow("PNG before a bitmap") << iconOf({png, iconBitmap(16)}) << QSize(32, 24);
        QTest::newRow("bitmap before a larger bitmap") << iconOf({iconBitmap(16), iconBitmap(48)}) << QSize(16, 16);
    }
    void iconDecodesItsFirstPicture()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, decoded);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.ico"));
        TestSupport::writeFileBytes(path, content);
        QCOMPARE(QImageReader(path, "ico").read().size(), decoded);
        QCOMPARE(ImageLimits::readImage(path).size(), decoded);
        QCOMPARE(ImageLimits::readThumbnail(path, 8).size(), decoded.scaled(8, 8, Qt::KeepAspectRatio));
    }

    // A decode the caller no longer wants stops, in the decoders of Qt too.
    void decodeCancelled_data()
    {
        QTest::addColumn<QByteArray>("content");
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QTest::newRow("GIF") << PictureBytes::gif(64, 64, PictureBytes::gifFrame(0, 0, 1, 1));
        QTest::newRow("BMP") << PictureBytes::saved(picture, "bmp");
        QTest::newRow("JPEG") << PictureBytes::saved(picture, "jpeg");
        QTest::newRow("XPM") << PictureBytes::saved(picture, "xpm");
        QTest::newRow("PNG") << PictureBytes::saved(picture, "png");
        QTest::newRow("icon") << PictureBytes::saved(picture, "ico");
    }
    void decodeCancelled()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.pic"));
        TestSupport::writeFileBytes(path, content);
        QCOMPARE(ImageLimits::readImage(path).size(), QSize(64, 64));
        cancelled = false;
        ImageLimits::setJudgedHook(cancelDecode);
        const auto restore = qScopeGuard([] { ImageLimits::setJudgedHook(nullptr); });
        QString refusal;
        QVERIFY(ImageLimits::readImage(path, false, &refusal, &cancelled).isNull());
        QCOMPARE(refusal, QString());
    }
};

QTEST_MAIN(TestHostilePictures)
#include "tst_hostilepictures.moc"
