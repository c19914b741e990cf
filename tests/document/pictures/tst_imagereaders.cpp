#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <atomic>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/cpudeadline.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/svgdrawing.h"
#include "document/pictures/svgsource.h"
#include "support/blankpictures.h"
#include "support/bytesread.h"
#include "support/fifoguard.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

namespace {

const char* const REFUSAL = "Image refused, too large to load";

// The decodes begun, each once its file is judged.
std::atomic<int> decodesBegun{0};

void countDecode(const QString&)
{
    ++decodesBegun;
}

// The file at path written again with its own bytes, its time moved on by seconds.
void writtenAgain(const QString& path, int seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    const QByteArray bytes = file.readAll();
    file.seek(0);
    file.write(bytes);
    QVERIFY(file.setFileTime(written.addSecs(seconds), QFileDevice::FileModificationTime));
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow of the memory a picture's decode touches takes an eighth of it more.
const double SHADOW = 0.125;
#else
const double SHADOW = 0;
#endif

QByteArray saved(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A gzip file around a zlib stream's deflate data, for a text of length bytes.
QByteArray gzip(const QByteArray& zlib, const QByteArray& text, qint64 length)
{
    QByteArray tail(8, '\0');
    qToLittleEndian<quint32>(crc32(text), tail.data());
    qToLittleEndian<quint32>(quint32(length), tail.data() + 4);
    return QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) + zlib.mid(2).chopped(4) + tail;
}

QByteArray svg(const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"40\" height=\"20\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// The SVG reader's own decode of text at a size.
QImage readerDecode(QByteArray text, const QSize& size)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(size);
    return reader.read();
}

// The most two images of one size and format differ by in any channel of any pixel.
int levelsApart(const QImage& one, const QImage& other)
{
    int most = 0;
    for (int y = 0; y < one.height(); ++y) {
        const uchar* a = one.constScanLine(y);
        const uchar* b = other.constScanLine(y);
        for (int x = 0; x < one.bytesPerLine(); ++x)
            most = qMax(most, qAbs(int(a[x]) - int(b[x])));
    }
    return most;
}

// A bitmap's headers alone, for a picture stored bottom up without compression.
QByteArray bmpHeader(int width, int height, int bits)
{
    const auto le32 = [](qint64 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(quint32(value), bytes.data());
        return bytes;
    };
    const qint64 pixels = qint64((width * bits + 31) / 32 * 4) * height;
    return "BM" + le32(54 + pixels) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height)
        + PictureBytes::le16(1) + PictureBytes::le16(bits) + le32(0) + le32(pixels) + le32(2835) + le32(2835)
        + le32(0) + le32(0);
}

QString growth(const PeakMemory& peak)
{
    return QStringLiteral("%1 kB more at the peak").arg(peak.growthKb());
}

}

class TestImageReaders : public QObject
{
    Q_OBJECT

private slots:
    // The SVG reader loads every picture an SVG names, from a file or a data: address, with no
    // limits; an SVG is read within a size, inflated within it, walked within a number of
    // elements, and refused when it names a picture outside it. The check of a file reads only the start
    // of its text: what lies further is refused before a decode.
    void svgWithinLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("refusal");
        const QByteArray plain = svg(QStringLiteral("<rect width=\"40\" height=\"20\" fill=\"red\"/>"));
        QTest::newRow("plain") << "s.svg" << plain << true << "";
        QTest::newRow("compressed") << "s.svgz" << gzip(qCompress(plain).mid(4), plain, plain.size()) << true << "";
        // A picture named outside the text is never read, a pipe least of all; one held in it is
        // judged and drawn.
        const QString outside = QStringLiteral("it names a picture outside it, which is not read");
        QTest::newRow("naming a pipe")
            << "s.svg" << svg(QStringLiteral("<image xlink:href=\"pipe\" width=\"4\" height=\"4\"/>")) << false
            << outside;
        QImage red(40, 20, QImage::Format_RGB32);
        red.fill(Qt::red);
        QTest::newRow("data address")
            << "s.svg"
            << svg(QStringLiteral("<g><image xlink:href=\"data:image/png;base64,%1\" width=\"40\" height=\"20\"/></g>")
                       .arg(QString::fromLatin1(saved(red, "PNG").toBase64())))
            << true << "";
        // The SVG reader draws an image element by its local name, whatever prefix it has.
        QTest::newRow("prefixed with the SVG namespace")
            << "s.svg"
            << svg(QStringLiteral("<s:image xmlns:s=\"http://www.w3.org/2000/svg\" xlink:href=\"pipe\" "
                                  "width=\"4\" height=\"4\"/>"))
            << false << outside;
        QTest::newRow("picture past the start")
            << "s.svg"
            << svg(QStringLiteral("<desc>%1</desc><image xlink:href=\"pipe\" width=\"4\" height=\"4\"/>")
                       .arg(QString(80 * 1024, QLatin1Char('x'))))
            << true << outside;
        QTest::newRow("more elements than walked")
            << "s.svg" << svg(QStringLiteral("<g/>").repeated(250001)) << true << "it has more than 250000 elements";
        // 17 MB of text in a few kB: given up at 16 MB.
        const QByteArray spaces = svg(QString(17 << 20, QLatin1Char(' ')));
        QTest::newRow("inflating past the limit") << "s.svgz" << gzip(qCompress(spaces).mid(4), spaces, spaces.size())
                                                  << true << "it inflates to more than 16 MB";
        // 64 MB of zeros in 64 kB: no text at all.
        const qint64 huge = qint64(64) << 20;
        QTest::newRow("inflating to no text")
            << "s.svgz" << gzip(BlankPictures::zlibZeros(huge), QByteArray(), huge) << false << "";
        QTest::newRow("cut short") << "s.svgz" << gzip(qCompress(plain).mid(4), plain, plain.size()).left(40) << false
                                   << "it cannot be inflated";
    }
    void svgWithinLimits()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, checked);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        FifoGuard pipe(folder.filePath(QStringLiteral("pipe")));
        QVERIFY(pipe.isMade());

        const QRegularExpression message(QRegularExpression::escape("Image refused, " + refusal) + ".*" + name);
        if (!checked && !refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, message);
        QCOMPARE(ImageLimits::acceptable(path), checked);
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, message);
        const QImage image = ImageLimits::readImage(path);
        const QImage thumbnail = ImageLimits::readThumbnail(path, 10);
        const bool decodes = checked && refusal.isEmpty();
        QCOMPARE(image.isNull(), !decodes);
        QCOMPARE(thumbnail.isNull(), !decodes);
        if (decodes) {
            QCOMPARE(image.size(), QSize(40, 20));
            QCOMPARE(image.pixel(20, 10), qRgb(255, 0, 0));
            QCOMPARE(thumbnail.size(), QSize(10, 5));
        }
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
    }

    // An SVG is drawn by us, in bands where it costs enough, to the very pixels the SVG reader
    // draws, whole and as a thumbnail; but for a gradient's colour, which a band's own rows may
    // round to the next level.
    void svgDrawnAsTheReaderDraws_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("banded");
        QTest::addColumn<int>("levels");
        QTest::newRow("shapes and pens")
            << svg(QStringLiteral("<rect x=\"2\" y=\"1\" width=\"30\" height=\"15\" fill=\"teal\" opacity=\"0.6\"/>"
                                  "<circle cx=\"20\" cy=\"10\" r=\"8\" fill=\"none\" stroke=\"navy\" "
                                  "stroke-width=\"2.5\"/>"
                                  "<polyline points=\"0,0 13,19 27,3 39,17\" fill=\"none\" stroke=\"red\" "
                                  "stroke-dasharray=\"3 1.5\"/><ellipse cx=\"30\" cy=\"5\" rx=\"9\" ry=\"3\"/>"))
            << false << 0;
        QTest::newRow("gradients")
            << svg(QStringLiteral("<defs><linearGradient id=\"l\"><stop offset=\"0\" stop-color=\"red\"/>"
                                  "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient><radialGradient id=\"r\">"
                                  "<stop offset=\"0\" stop-color=\"yellow\"/><stop offset=\"1\" stop-color=\"green\" "
                                  "stop-opacity=\"0.2\"/></radialGradient></defs><rect width=\"40\" height=\"20\" "
                                  "fill=\"url(#l)\"/><circle cx=\"25\" cy=\"10\" r=\"9\" fill=\"url(#r)\"/>"))
            << false << 0;
        QTest::newRow("text")
            << svg(QStringLiteral("<text x=\"1\" y=\"15\" font-size=\"14\" fill=\"purple\">Kel</text>")) << false
            << 0;
        QTest::newRow("curves in a viewBox")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\" "
                          "viewBox=\"0 0 30 20\">"
                          "<path d=\"M2 18 C 5 -4 20 30 28 2 Q 29 19 2 18 z\" fill=\"orange\" stroke=\"black\" "
                          "stroke-width=\"0.7\" stroke-linejoin=\"round\"/></svg>")
            << false << 0;
        QTest::newRow("long edges, drawn in bands") << PictureBytes::randomEdges(200, 1000) << true << 0;
        QTest::newRow("gradient and text across bands")
            << PictureBytes::randomEdges(200, 1000, QStringLiteral("url(#g)"),
                           QStringLiteral("<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0.3\" y2=\"1\">"
                                          "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" "
                                          "stop-color=\"blue\" stop-opacity=\"0.5\"/></linearGradient></defs>"
                                          "<text x=\"10\" y=\"520\" font-size=\"90\" fill=\"green\">Kelvane</text>"))
            << true << 1;
    }
    void svgDrawnAsTheReaderDraws()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, banded);
        QFETCH(int, levels);
        const SvgDrawing drawing(content);
        QCOMPARE(drawing.plan(drawing.size()).bandEnds.size() > 1, banded);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.svg"));
        TestSupport::writeFileBytes(path, content);
        const QImage image = ImageLimits::readImage(path);
        const QImage before = readerDecode(content, image.size());
        QCOMPARE(image.size(), before.size());
        QCOMPARE(image.format(), before.format());
        const int apart = levelsApart(image, before);
        QVERIFY2(apart <= levels, qPrintable(QStringLiteral("%1 levels apart").arg(apart)));
        const QImage thumbnail = ImageLimits::readThumbnail(path, 64);
        QVERIFY(!thumbnail.isNull());
        QCOMPARE(thumbnail, readerDecode(content, thumbnail.size()));
    }

    // A path of a thousand long edges across a large drawing passes every check of its text, then
    // would take many seconds to rasterize: it is stopped at its deadline (shortened here) and
    // refused for it at its size, and drawn as a thumbnail.
    void svgTooCostlyRefused()
    {
        CpuDeadline::setLimit(0.5);
        const auto restore = qScopeGuard([]() { CpuDeadline::setLimit(0); });
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.svg"));
        const QByteArray content = PictureBytes::randomEdges(1000, 2000);
        TestSupport::writeFileBytes(path, content);
        QVERIFY(ImageLimits::acceptable(path));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, it took over 0.5 s to draw: .*s\\.svg"));
        QString refusal;
        QVERIFY(ImageLimits::readImage(path, false, &refusal).isNull());
        QCOMPARE(refusal, QStringLiteral("it took over 0.5 s to draw"));
        const QImage thumbnail = ImageLimits::readThumbnail(path, 64);
        QCOMPARE(thumbnail.size(), QSize(64, 64));
        QCOMPARE(thumbnail, readerDecode(content, thumbnail.size()));
    }

    // A refusal by cost stands for the file as it is: its whole decode is refused at once, not
    // begun, until the file is written again; its thumbnail, which costs less, is tried; one
    // refused as a thumbnail is refused at once both ways.
    void costlyRefusalRemembered()
    {
        CpuDeadline::setLimit(0.5);
        ImageLimits::setJudgedHook(countDecode);
        const auto restore = qScopeGuard([]() {
            CpuDeadline::setLimit(0);
            ImageLimits::setJudgedHook(nullptr);
        });
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.svg"));
        TestSupport::writeFileBytes(path, PictureBytes::randomEdges(1000, 2000));
        const QRegularExpression late("Image refused, it took over 0.5 s to draw: .*s\\.svg");
        decodesBegun = 0;
        for (int request = 0; request < 2; ++request) {
            QTest::ignoreMessage(QtWarningMsg, late);
            QString refusal;
            QVERIFY(ImageLimits::readImage(path, false, &refusal).isNull());
            QCOMPARE(refusal, QStringLiteral("it took over 0.5 s to draw"));
            QCOMPARE(decodesBegun.load(), 1);
        }
        QCOMPARE(ImageLimits::readThumbnail(path, 64).size(), QSize(64, 64));
        QCOMPARE(decodesBegun.load(), 2);
        writtenAgain(path, 1);
        QTest::ignoreMessage(QtWarningMsg, late);
        QVERIFY(ImageLimits::readImage(path).isNull());
        QCOMPARE(decodesBegun.load(), 3);

        CpuDeadline::setLimit(1e-6);
        writtenAgain(path, 2);
        QVERIFY(ImageLimits::readThumbnail(path, 64).isNull());
        QCOMPARE(decodesBegun.load(), 4);
        QVERIFY(ImageLimits::readThumbnail(path, 64).isNull());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Image refused, it took over 1e-06 s to draw: .*s\\.svg"));
        QVERIFY(ImageLimits::readImage(path).isNull());
        QCOMPARE(decodesBegun.load(), 4);
    }

    // A cancel is asked between bands: raised while the first band is drawn, nothing more is.
    void svgCancelledBetweenBands()
    {
        const SvgDrawing drawing(PictureBytes::randomEdges(200, 1000));
        const QVector<int> bandEnds = drawing.plan(drawing.size()).bandEnds;
        QVERIFY(bandEnds.size() > 1);
        std::atomic<bool> cancelled(false);
        QVector<int> drawn;
        QString why;
        QVERIFY(drawing.draw(drawing.size(), &why, &cancelled, [&](int row) {
                           drawn.append(row);
                           cancelled = true;
                       }).isNull());
        QCOMPARE(drawn, bandEnds.mid(0, 1));
        QVERIFY(why.isEmpty());

        // Each band after the first as long as what the ones before really took allows.
        cancelled = false;
        drawn.clear();
        QVERIFY(!drawing.draw(drawing.size(), &why, &cancelled, [&](int row) { drawn.append(row); }).isNull());
        QVERIFY(drawn.size() > 1);
        QCOMPARE(drawn.first(), bandEnds.first());
        QVERIFY(std::is_sorted(drawn.begin(), drawn.end()));
        QCOMPARE(drawn.last(), 1000);
    }

    // An icon's directory gives sizes that its pictures need not have: each picture is judged by
    // its own header, whatever the file is called.
    void iconsByTheirPictures()
    {
        QTemporaryDir folder;
        const QString lying = folder.filePath(QStringLiteral("lying.ico"));
        TestSupport::writeFileBytes(lying, BlankPictures::ico(BlankPictures::png(1024, 1024, 6, 8), 16, 16));
        const qint64 limit = ImageBudget::limit();
        const auto restore = qScopeGuard([limit]() { ImageBudget::setLimit(limit); });
        // Its PNG is decoded at the thumbnail's size, as a PNG file is: within little of the budget.
        ImageBudget::setLimit(ImageBudget::used() + (1 << 20));
        QCOMPARE(ImageLimits::readThumbnail(lying, 16).size(), QSize(16, 16));
        ImageBudget::setLimit(limit);
        QCOMPARE(ImageLimits::readImage(lying).size(), QSize(1024, 1024));

        // A picture over the limits behind a directory of 256 x 256, in a file named as a PNG.
        const QString huge = folder.filePath(QStringLiteral("x.png"));
        TestSupport::writeFileBytes(huge, BlankPictures::ico(BlankPictures::png(16384, 16384, 0, 1), 0, 0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString(REFUSAL) + ".*16384x16384.*x\\.png"));
        QVERIFY(!ImageLimits::acceptable(huge));
        QVERIFY(ImageLimits::readThumbnail(huge, 16).isNull());

        const QString honest = folder.filePath(QStringLiteral("honest.ico"));
        TestSupport::writeFileBytes(honest, BlankPictures::ico(saved(QImage(24, 24, QImage::Format_ARGB32), "PNG"), 24, 24));
        QVERIFY(ImageLimits::acceptable(honest));
        QCOMPARE(ImageLimits::readThumbnail(honest, 16).size(), QSize(16, 16));
    }

    // A 16-bit RGBA picture is judged at the four bytes a pixel it is kept at, and accepted up to
    // the size of an 8-bit one; over the limit it would pass as read, its decode makes it as it
    // is kept, row by row, its peak the picture and a few rows. Blank pictures: large in pixels,
    // cheap to make.
    void sixteenBitsJudgedAsKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The decode of one of these takes seconds in the sanitized build: the others are judged alone.
        QTest::addColumn<bool>("decoded");
        using BlankPictures::png;
        QTest::newRow("PNG just over the limit at 8 bytes a pixel") << "x.png" << png(5793, 5793, 6, 16) << true;
        QTest::newRow("PNG of 8192 x 8192") << "x.png" << png(8192, 8192, 6, 16) << false;
        QTest::newRow("interlaced PNG of 8192 x 8192") << "x.png" << png(8192, 8192, 6, 16, true) << false;
        QTest::newRow("RGB PNG of 8192 x 8192") << "x.png" << png(8192, 8192, 2, 16) << false;
        QTest::newRow("icon of a PNG of 8192 x 4097")
            << "x.ico" << BlankPictures::ico(png(8192, 4097, 6, 16), 0, 0) << true;
    }
    void sixteenBitsJudgedAsKept()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, decoded);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        content.clear();
        content.squeeze();
        QString why;
        QVERIFY(ImageLimits::acceptable(path, &why));
        QCOMPARE(why, QString());
        const QSize size = ImageLimits::judgedSize(path);
        QVERIFY(size.isValid());
        if (!decoded)
            return;
        const qint64 kept = qint64(size.width()) * size.height() * 4;
        const PeakMemory peak;
        const QImage image = ImageLimits::readImage(path, false, &why);
        const qint64 grown = peak.growthKb();
        QCOMPARE(why, QString());
        QCOMPARE(image.size(), size);
        QCOMPARE(image.sizeInBytes(), kept);
        QCOMPARE(image.pixel(size.width() - 1, size.height() - 1), 0u);
        if (grown >= 0)
            QVERIFY2(grown * 1024 <= kept * (1.1 + SHADOW), qPrintable(growth(peak)));
    }

    // A picture is judged by its own size, whatever its format: the decoder's work counts
    // against the image budget alone, and a refusal tells the
    // picture's true size. The files are as long as their pictures need, their pixels left
    // unwritten: only their headers are read.
    void judgedByItsOwnSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("refusal");
        using PictureBytes::jpegFrame;
        const qint64 megabyte = 1 << 20;
        const QString limits = QStringLiteral("; at most 16384 pixels a side and 256 MB)");
        QTest::newRow("baseline colour JPEG of 8192 x 8192")
            << "x.jpg" << jpegFrame(8192, 8192, false, {0x22, 0x11, 0x11}) << 42 * megabyte << QSize(8192, 8192) << "";
        QTest::newRow("progressive colour JPEG of 8000 x 8000")
            << "x.jpg" << jpegFrame(8000, 8000, true, {0x22, 0x11, 0x11}) << 30 * megabyte << QSize(8000, 8000) << "";
        QTest::newRow("progressive colour JPEG of 7000 x 7000")
            << "x.jpg" << jpegFrame(7000, 7000, true, {0x11, 0x11, 0x11}) << 40 * megabyte << QSize(7000, 7000) << "";
        QTest::newRow("24-bit BMP of 8192 x 8192")
            << "x.bmp" << bmpHeader(8192, 8192, 24) << 54 + qint64(8192) * 8192 * 3 << QSize(8192, 8192) << "";
        QTest::newRow("plain PPM of 7300 x 7300")
            << "x.ppm" << QByteArray("P3\n7300 7300\n1\n") << 15 + qint64(7300) * 7300 * 3 * 2 << QSize(7300, 7300)
            << "";
        QTest::newRow("PNG of 8192 x 8192") << "x.png" << BlankPictures::png(8192, 8192, 6, 8) << qint64(0)
                                            << QSize(8192, 8192) << "";
        QTest::newRow("icon of a PNG of 8192 x 8192")
            << "x.ico" << BlankPictures::ico(BlankPictures::png(8192, 8192, 6, 8), 0, 0) << qint64(0)
            << QSize(8192, 8192) << "";
        QTest::newRow("JPEG a row over")
            << "x.jpg" << jpegFrame(8192, 8193, false, {0x11}) << 20 * megabyte << QSize()
            << "too large to load (8192x8193, 257 MB at 4 bytes a pixel" + limits;
        QTest::newRow("grey JPEG of 9000 x 9000")
            << "x.jpg" << jpegFrame(9000, 9000, false, {0x11}) << 20 * megabyte << QSize()
            << "too large to load (9000x9000, 309 MB at 4 bytes a pixel" + limits;
        QTest::newRow("BMP a pixel too wide")
            << "x.bmp" << bmpHeader(16385, 1, 24) << 54 + qint64(16385 * 3 + 1) << QSize()
            << "too large to load (16385x1, 65 kB at 4 bytes a pixel" + limits;
        // A 16-bit RGBA PNG is kept, and judged, at four bytes a pixel.
        QTest::newRow("16-bit PNG of 8192 x 8192")
            << "x.png" << BlankPictures::png(8192, 8192, 6, 16) << qint64(0) << QSize(8192, 8192) << "";
        QTest::newRow("16-bit PNG a row over")
            << "x.png" << BlankPictures::png(8192, 8193, 6, 16) << qint64(0) << QSize()
            << "too large to load (8192x8193, 257 MB at 4 bytes a pixel" + limits;
        QTest::newRow("icon of a 16-bit PNG of 8192 x 8192")
            << "x.ico" << BlankPictures::ico(BlankPictures::png(8192, 8192, 6, 16), 0, 0) << qint64(0)
            << QSize(8192, 8192) << "";
        QTest::newRow("icon of a 16-bit PNG a row over")
            << "x.ico" << BlankPictures::ico(BlankPictures::png(8192, 8193, 6, 16), 0, 0) << qint64(0) << QSize()
            << "too large to load (8192x8193, 257 MB at 4 bytes a pixel" + limits;
    }
    void judgedByItsOwnSize()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(qint64, length);
        QFETCH(QSize, size);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, head);
        if (length > head.size()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(length));
        }
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(refusal)));
        QString why;
        QCOMPARE(ImageLimits::acceptable(path, &why), refusal.isEmpty());
        QCOMPARE(why, refusal);
        QCOMPARE(ImageLimits::judgedSize(path), size);
    }

    // A thumbnail is made at its size from every kind of PNG, and from the formats that cannot
    // decode smaller, at the cost of their decode alone.
    void thumbnailsAtTheirSize_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("decodedKb");
        QTest::newRow("grey") << BlankPictures::png(2048, 2048, 0, 8) << 0;
        QTest::newRow("16-bit grey") << BlankPictures::png(2048, 2048, 0, 16) << 0;
        QTest::newRow("palette") << BlankPictures::png(2048, 2048, 3, 8) << 0;
        QTest::newRow("16-bit RGBA") << BlankPictures::png(2048, 2048, 6, 16) << 0;
        QTest::newRow("interlaced") << BlankPictures::png(2048, 2048, 6, 8, true) << 0;
        QTest::newRow("small interlaced") << BlankPictures::png(300, 300, 4, 8, true) << 0;
        QImage indexed(2048, 2048, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(16, 32, 48)});
        indexed.fill(0);
        // Their decode, and the file's bytes it reads from memory.
        QTest::newRow("BMP") << saved(indexed, "BMP") << 2 * 4096;
        QImage grey(2048, 2048, QImage::Format_Grayscale8);
        grey.fill(Qt::black);
        QTest::newRow("PGM") << saved(grey, "PGM") << 2 * 4096;
    }
    void thumbnailsAtTheirSize()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, decodedKb);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.picture"));
        TestSupport::writeFileBytes(path, content);
        const PeakMemory peak;
        const QImage thumbnail = ImageLimits::readThumbnail(path, 128);
        QCOMPARE(thumbnail.size(), QSize(128, 128));
        QCOMPARE(qAlpha(thumbnail.pixel(64, 64)) == 0, content.startsWith("\x89PNG") && content.at(25) >= 4);
        if (peak.growthKb() >= 0)
            QVERIFY2(peak.growthKb() < decodedKb + 3 * 1024, qPrintable(growth(peak)));
    }

    // A shrunk picture keeps its colours: each pixel is the mean of those it covers.
    void thumbnailColours()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.png"));
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int y = 0; y < 20; ++y) {
            for (int x = 20; x < 40; x += 2) {
                picture.setPixel(x, y, qRgb(0, 0, 255));
                picture.setPixel(x + 1, y, qRgb(0, 0, 0));
            }
        }
        TestSupport::writeFileBytes(path, saved(picture.convertToFormat(QImage::Format_Indexed8), "PNG"));
        const QImage thumbnail = ImageLimits::readThumbnail(path, 10);
        QCOMPARE(thumbnail.size(), QSize(10, 5));
        QCOMPARE(QColor(thumbnail.pixel(2, 2)), QColor(255, 0, 0));
        QCOMPARE(QColor(thumbnail.pixel(7, 2)), QColor(0, 0, 127));
    }

    // A thumbnail asked for by a worker that is closing is given up before the file is read.
    void thumbnailCancelled()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.png"));
        const QByteArray text = PngBytes::chunk("tEXt", "k" + QByteArray(1, '\0') + QByteArray(64 * 1024, 'a'));
        const QByteArray plain = BlankPictures::png(64, 64, 6, 8);
        TestSupport::writeFileBytes(path, plain.left(8 + 25) + text + plain.mid(8 + 25));
        std::atomic<bool> cancelled(true);
        const qint64 before = bytesReadSoFar();
        QVERIFY(ImageLimits::readThumbnail(path, 16, &cancelled).isNull());
        if (before >= 0)
            QVERIFY2(bytesReadSoFar() - before < 4096, qPrintable(QString::number(bytesReadSoFar() - before)));
        cancelled = false;
        QCOMPARE(ImageLimits::readThumbnail(path, 16, &cancelled).size(), QSize(16, 16));
    }

    // Whether a path names a picture is told from its header, as the file list tells it, without
    // decoding it: a picture whose pixels are cut short is a picture all the same, shown as missing.
    void fileTypeFromTheHeader()
    {
        QTemporaryDir folder;
        KelxData document;
        document.setFilePath(folder.path());
        document.appendFolder(new Folder(QStringLiteral(".")));
        TestSupport::writeFileBytes(folder.filePath(QStringLiteral("cut.png")),
                                    BlankPictures::png(64, 64, 6, 8).left(8 + 25 + 8 + 10));
        TestSupport::writeFileBytes(folder.filePath(QStringLiteral("text.png")), "not a picture");
        TestSupport::writeFileBytes(folder.filePath(QStringLiteral("s.svg")),
                                    svg(QStringLiteral("<image xlink:href=\"pipe\" width=\"4\" height=\"4\"/>")));
        FifoGuard pipe(folder.filePath(QStringLiteral("pipe")));
        QVERIFY(pipe.isMade());

        File* cut = document.file(QStringLiteral("cut.png"), true);
        QVERIFY(cut);
        QVERIFY(cut->isImage());
        QVERIFY(!document.file(QStringLiteral("text.png"), true));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, it names a picture outside it.*s\\.svg"));
        QVERIFY(!document.file(QStringLiteral("s.svg"), true));
        QVERIFY2(!pipe.readerRead(), "the pipe was read");
    }
};

QTEST_MAIN(TestImageReaders)
#include "tst_imagereaders.moc"
