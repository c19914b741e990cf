#include <QtTest>

#include <malloc.h>

#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureheader.h"
#include "document/pictures/pictureloader.h"
#include "support/jpegencoder.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/projectfolderfixture.h"

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks are given back at once, as they are without the sanitizer: kept aside, every
// block a decode ever freed would count in its peak.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "quarantine_size_mb=0";
}
// The sanitizer's shadow of memory mapped outside its allocator (a large PNG's picture) takes
// an eighth of what its code touches there.
const double SHADOW = 0.125;
#else
const double SHADOW = 0;
#endif

namespace {

// The most the peak and what the loader set aside may differ by, either way.
const double WITHIN = 1.1;
// What the readers hold beside what is counted (rows, tables, a codec's state), in kB.
const qint64 SLACK_KB = 2048;

// A picture of the size whose pixels vary, so that no encoder takes a shortcut.
QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba(x * 7, y * 3, (x ^ y) & 0xff, 255);
    }
    return image.convertToFormat(format);
}

// A blank PNG whose transparency chunk keys grey level zero.
QByteArray keyedGreyPng(int width, int height, int depth)
{
    const QByteArray plain = BlankPictures::png(width, height, 0, depth);
    // The signature and the header chunk come first.
    const int afterHeader = 8 + 12 + 13;
    return plain.left(afterHeader) + PngBytes::chunk("tRNS", PictureBytes::be16(0)) + plain.mid(afterHeader);
}

QByteArray pnm(const char* kind, int width, int height, const char* largest, const QByteArray& pixels)
{
    return QByteArray(kind) + '\n' + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n'
        + (largest ? QByteArray(largest) + '\n' : QByteArray()) + pixels;
}

// Text of count values, a line of twelve at a time.
QByteArray values(qint64 count, const QByteArray& value)
{
    QByteArray line;
    for (int i = 0; i < 12; ++i)
        line += value;
    line += '\n';
    QByteArray text = line.repeated(int(count / 12));
    return text + value.repeated(int(count % 12));
}

QByteArray xbm(int width, int height)
{
    return "#define x_width " + QByteArray::number(width) + "\n#define x_height " + QByteArray::number(height)
        + "\nstatic char x_bits[] = {\n" + values(qint64(width + 7) / 8 * height, "0x5a, ") + "};\n";
}

QByteArray xpm(int width, int height)
{
    const QByteArray row = '"' + QByteArray(width, 'a') + "\",\n";
    return "/* XPM */\nstatic char *x[] = {\n\"" + QByteArray::number(width) + ' ' + QByteArray::number(height)
        + " 2 1\",\n\"a c #102030\",\n\"b c #ffffff\",\n" + row.repeated(height) + "};\n";
}

QByteArray svg(int width, int height)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"#336699\"/></svg>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A side x side drawing of count texts of characters each, taken in turn from glyphs, on lines
// spread down the drawing; at sizes from smallest up, a step more each line, over a cycle of sizes.
QByteArray textSvg(int side, int count, int characters, const QString& glyphs, int smallest, int sizes,
                   bool grouped = false)
{
    QString body;
    for (int i = 0; i < count; ++i) {
        QString line;
        for (int c = 0; c < characters; ++c)
            line += glyphs.at((i * 7 + c) % glyphs.size());
        body += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"%3\">%4</text>")
                    .arg(-(i * 13) % 200)
                    .arg(10 + qint64(i) * (side - 10) / count)
                    .arg(smallest + i % sizes)
                    .arg(line.toHtmlEscaped());
    }
    if (grouped)
        body = QStringLiteral("<g fill=\"#203040\">%1</g>").arg(body);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\">%2</svg>")
        .arg(side)
        .arg(body)
        .toUtf8();
}

// content written to path, then let go of, so that no peak counts it.
bool writtenAndLetGo(const QString& path, QByteArray& content)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    content.clear();
    content.squeeze();
    return written;
}

File* fileIn(Folder* folder, const QString& name)
{
    File* file = new File(QStringLiteral("pics/") + name);
    folder->appendFile(file);
    return file;
}

// The project's pics/name, not requested yet, once the loader's worker has read a first picture
// (pics/first.png, written here), so that its start counts in no figure; null where that failed.
File* afterAFirstPicture(ProjectFolderFixture& project, const QString& name)
{
    project.writeImage(QStringLiteral("pics/first.png"), ProjectFolderFixture::solid(64, 64, 0xff00ff00));
    KelxData& document = project.document;
    PictureLoader* loader = document.pictureLoader();
    Folder* folder = new Folder(QStringLiteral("pics"));
    document.appendFolder(folder);
    File* first = fileIn(folder, QStringLiteral("first.png"));
    loader->request(first);
    loader->waitForAll();
    return first->pictureLoaded() ? fileIn(folder, name) : nullptr;
}

}

class TestLoadPeak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PictureBytes::loadImagePlugins();
#if defined(__GLIBC__)
        // Large blocks mapped on their own and unmapped when freed: one kept for reuse would
        // hide the next picture's peak.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
        // The font database is read once for the process, as the window does when it first
        // draws text: no decode's peak holds it.
        QImage text(64, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&text);
        painter.drawText(0, 12, QStringLiteral("Kelvane"));
    }

    // What the loader sets aside for a picture is what its decode and the copy that keeps it
    // at its own depth take at their peak, within a tenth either way, in every format read:
    // the process's peak against the most the image budget had set aside. An SVG of much text
    // holds its text's layouts, glyph caches and fonts beside its picture.
    void loadPeakWithinItsReservation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        using BlankPictures::png;
        using PictureBytes::saved;
        QTest::newRow("PNG of colour") << "x.png" << png(3000, 3000, 6, 8);
        QTest::newRow("PNG of grey") << "x.png" << png(6000, 6000, 0, 8);
        QTest::newRow("PNG of a palette") << "x.png" << png(6000, 6000, 3, 8);
        QTest::newRow("PNG of one bit") << "x.png" << png(8000, 8000, 0, 1);
        QTest::newRow("PNG of 16-bit grey") << "x.png" << png(4000, 4000, 0, 16);
        QTest::newRow("PNG of keyed 16-bit grey") << "x.png" << keyedGreyPng(2000, 2000, 16);
        QTest::newRow("PNG of 16-bit colour") << "x.png" << png(2000, 2000, 6, 16);
        QTest::newRow("JPEG of colour") << "x.jpg" << saved(pattern(3000, 3000, QImage::Format_RGB32), "jpeg");
        QTest::newRow("JPEG of grey") << "x.jpg" << saved(pattern(5000, 5000, QImage::Format_Grayscale8), "jpeg");
        QTest::newRow("progressive JPEG")
            << "x.jpg" << saved(pattern(2500, 2500, QImage::Format_RGB32), "jpeg", true);
        QTest::newRow("BMP of 24 bits") << "x.bmp" << saved(pattern(3000, 3000, QImage::Format_RGB32), "bmp");
        QTest::newRow("BMP of one bit") << "x.bmp" << saved(pattern(8000, 8000, QImage::Format_Mono), "bmp");
        // Codes that set every pixel: the pages of those none sets are never touched.
        QTest::newRow("BMP of runs of 8")
            << "x.bmp" << PictureBytes::RunCodedBmp{8, 40, 0}.bytes(5000, 5000, false, 1, false);
        QTest::newRow("BMP of runs of 4")
            << "x.bmp" << PictureBytes::RunCodedBmp{4, 40, 0}.bytes(6000, 5000, false, 2, false);
        QTest::newRow("raw PBM") << "x.pbm" << pnm("P4", 8000, 8000, nullptr, QByteArray(1000 * 8000, '\x5a'));
        QTest::newRow("raw PGM") << "x.pgm" << pnm("P5", 5000, 5000, "255", QByteArray(5000 * 5000, '\x80'));
        QTest::newRow("raw PGM of 16 bits")
            << "x.pgm" << pnm("P5", 3000, 3000, "65535", QByteArray(3000 * 3000 * 2, '\x12'));
        QTest::newRow("raw PPM") << "x.ppm" << pnm("P6", 3000, 3000, "255", QByteArray(3000 * 3000 * 3, '\x41'));
        QTest::newRow("plain PBM") << "x.pbm" << pnm("P1", 5000, 5000, nullptr, values(5000 * 5000, "1 "));
        QTest::newRow("plain PBM packed")
            << "x.pbm" << pnm("P1", 5000, 5000, nullptr, QByteArray("0110").repeated(5000 * 5000 / 4));
        QTest::newRow("plain PGM") << "x.pgm" << pnm("P2", 3000, 3000, "255", values(3000 * 3000, "7 "));
        QTest::newRow("plain PPM") << "x.ppm" << pnm("P3", 2000, 2000, "255", values(2000 * 2000 * 3, "9 "));
        QTest::newRow("XBM") << "x.xbm" << xbm(6000, 6000);
        QTest::newRow("XPM") << "x.xpm" << xpm(4000, 4000);
        QTest::newRow("GIF") << "x.gif" << PictureBytes::gif(3000, 3000, PictureBytes::gifFrame(0, 0, 3000, 3000));
        QTest::newRow("GIF of noise") << "x.gif" << PictureBytes::gifOfNoise(2500, 2500);
        QTest::newRow("icon of a PNG of noise")
            << "x.ico" << PictureBytes::icon(saved(PictureBytes::noise(2000, 2000, QImage::Format_ARGB32), "png"), 1, 0);
        QTest::newRow("SVG") << "x.svg" << svg(3000, 3000);
        // Text-heavy drawings: the text's layouts, outlines, glyph caches and font engines.
        const QString latin = QStringLiteral("Kelvane draws cut-out figures, 0123456789 ");
        QString many;
        for (ushort c = 0x21; c < 0x7f; ++c)
            many += QChar(c);
        for (ushort c = 0xc0; c < 0x180; ++c)
            many += QChar(c);
        for (ushort c = 0x391; c < 0x3ca; ++c)
            many += QChar(c);
        for (ushort c = 0x410; c < 0x450; ++c)
            many += QChar(c);
        QTest::newRow("SVG of small text") << "x.svg" << textSvg(800, 150, 200, latin, 5, 1);
        QTest::newRow("SVG of captions") << "x.svg" << textSvg(800, 225, 100, latin, 12, 1);
        QTest::newRow("SVG of captions in a group") << "x.svg" << textSvg(800, 225, 100, latin, 12, 1, true);
        QTest::newRow("SVG of text at many sizes") << "x.svg" << textSvg(800, 150, 200, latin, 6, 40);
        QTest::newRow("SVG of many glyphs") << "x.svg" << textSvg(800, 150, 200, many, 8, 4);
        QTest::newRow("SVG of many glyphs at many sizes") << "x.svg" << textSvg(800, 120, 250, many, 6, 50);
        QTest::newRow("SVG of large text") << "x.svg" << textSvg(800, 40, 60, latin, 64, 30);
        QTest::newRow("SVG of a little text") << "x.svg" << textSvg(800, 100, 150, many, 10, 10);
    }
    void loadPeakWithinItsReservation()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        ProjectFolderFixture project;
        project.writeBytes(QStringLiteral("pics/") + name, content);
        content.clear();
        content.squeeze();
        const PictureHeader header = PictureHeader::read(project.path(QStringLiteral("pics/") + name),
                                                         PictureHeader::Whole);
        QCOMPARE(header.verdict, PictureHeader::Accepted);
        File* file = afterAFirstPicture(project, name);
        QVERIFY(file);
        PictureLoader* loader = project.document.pictureLoader();

        const qint64 reserved = ImageBudget::reserved();
        ImageBudget::resetPeak();
        const PeakMemory peak;
        loader->request(file);
        loader->waitForAll();
        const qint64 growth = peak.growthKb();
        const qint64 setAside = (ImageBudget::peakReserved() - reserved) / 1024;
        QVERIFY(file->pictureLoaded());
        QCOMPARE(file->pixmap().size(), header.size);
        QCOMPARE(ImageBudget::reserved(), reserved);
        if (growth < 0)
            QSKIP("the system keeps no peak");
        const QString figures = QStringLiteral("%1 kB at the peak, %2 kB set aside").arg(growth).arg(setAside);
        QVERIFY2(growth <= setAside * (WITHIN + SHADOW) + SLACK_KB, qPrintable(figures));
        QVERIFY2(setAside <= growth * WITHIN + SLACK_KB, qPrintable(figures));
    }

    // The pixels of a run-coded picture that no code sets are never written: a picture ended at
    // once costs next to nothing, in memory and in time.
    void skippedPixelsCostNothing()
    {
        ProjectFolderFixture project;
        project.writeBytes(QStringLiteral("pics/x.bmp"),
                           PictureBytes::RunCodedBmp{8, 40, 0}.bytes(8000, 8000, false, QByteArray("\0\1", 2)));
        File* file = afterAFirstPicture(project, QStringLiteral("x.bmp"));
        QVERIFY(file);
        PictureLoader* loader = project.document.pictureLoader();
        const PeakMemory peak;
        loader->request(file);
        loader->waitForAll();
        const qint64 growth = peak.growthKb();
        QVERIFY(file->pictureLoaded());
        QCOMPARE(file->pixmap().size(), QSize(8000, 8000));
        if (growth < 0)
            QSKIP("the system keeps no peak");
        QVERIFY2(growth < 8000 * 8000 / 1024 / 10, qPrintable(QStringLiteral("%1 kB at the peak").arg(growth)));
    }

    // A format read as it streams holds the picture and a few rows, not its file beside them:
    // its decode's peak is within a tenth of the picture, whatever the file's length.
    void streamedPeakWithinThePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        using PictureBytes::saved;
        QTest::newRow("BMP of 24 bits") << "x.bmp" << saved(pattern(3000, 3000, QImage::Format_RGB32), "bmp");
        QTest::newRow("BMP of 32 bits") << "x.bmp" << saved(pattern(2500, 2500, QImage::Format_ARGB32), "bmp");
        QTest::newRow("BMP of 8 bits") << "x.bmp" << saved(pattern(5000, 5000, QImage::Format_Indexed8), "bmp");
        QTest::newRow("BMP of 32 bits with alpha")
            << "x.bmp"
            << PictureBytes::StoredBmp{32, 3, 108, {0xff0000, 0xff00, 0xff, 0xff000000}, 0}.bytes(2500, 2500, true, 5);
        QTest::newRow("BMP of runs of 8") << "x.bmp" << PictureBytes::RunCodedBmp{8, 40, 0}.bytes(5000, 5000, false, 6);
        QTest::newRow("BMP of runs of 4, top down")
            << "x.bmp" << PictureBytes::RunCodedBmp{4, 40, 0}.bytes(6000, 5000, true, 7);
        QTest::newRow("raw PPM") << "x.ppm" << pnm("P6", 3000, 3000, "255", QByteArray(3000 * 3000 * 3, '\x41'));
        QTest::newRow("raw PPM of 16 bits")
            << "x.ppm" << pnm("P6", 2000, 2000, "65535", QByteArray(2000 * 2000 * 6, '\x41'));
        QTest::newRow("raw PGM") << "x.pgm" << pnm("P5", 5000, 5000, "255", QByteArray(5000 * 5000, '\x80'));
        QTest::newRow("plain PPM") << "x.ppm" << pnm("P3", 1500, 1500, "255", values(1500 * 1500 * 3, "9 "));
        QTest::newRow("plain PBM packed")
            << "x.pbm" << pnm("P1", 4000, 4000, nullptr, QByteArray("01").repeated(4000 * 2000));
        QTest::newRow("XBM") << "x.xbm" << xbm(4000, 4000);
        QTest::newRow("XPM") << "x.xpm" << xpm(3000, 3000);
        QTest::newRow("GIF of noise") << "x.gif" << PictureBytes::gifOfNoise(3000, 3000);
        QTest::newRow("icon of a PNG of noise")
            << "x.ico" << PictureBytes::icon(saved(PictureBytes::noise(2000, 2000, QImage::Format_ARGB32), "png"), 1, 0);
        QTest::newRow("JPEG of colour at full sampling, best quality") << "x.jpg" << JpegEncoder::best(2000, 3);
        QTest::newRow("CMYK JPEG at best quality") << "x.jpg" << JpegEncoder::best(2000, 4);
    }
    void streamedPeakWithinThePicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QVERIFY(writtenAndLetGo(path, content));
        const PeakMemory peak;
        const QImage image = ImageLimits::readImage(path);
        const qint64 growth = peak.growthKb();
        QVERIFY(!image.isNull());
        if (growth < 0)
            QSKIP("the system keeps no peak");
        const qint64 picture = image.sizeInBytes() / 1024;
        const QString figures = QStringLiteral("%1 kB at the peak, a picture of %2 kB").arg(growth).arg(picture);
        QVERIFY2(growth <= picture * (WITHIN + SHADOW) + SLACK_KB, qPrintable(figures));
    }

    // A thumbnail of a format our own readers read as it streams (PBM, PGM, PPM, an icon's PNG,
    // JPEG, a BMP stored plainly at any depth or run-length coded) is made as the rows come: its peak is that of the thumbnail and a few rows, never the
    // picture nor its file.
    void thumbnailPeakWithoutThePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("raw PPM") << "x.ppm" << pnm("P6", 3000, 3000, "255", QByteArray(3000 * 3000 * 3, '\x41'));
        QTest::newRow("raw PPM of 16 bits")
            << "x.ppm" << pnm("P6", 2000, 2000, "65535", QByteArray(2000 * 2000 * 6, '\x41'));
        QTest::newRow("raw PGM") << "x.pgm" << pnm("P5", 5000, 5000, "255", QByteArray(5000 * 5000, '\x80'));
        QTest::newRow("raw PBM") << "x.pbm" << pnm("P4", 8000, 8000, nullptr, QByteArray(1000 * 8000, '\x5a'));
        QTest::newRow("plain PGM") << "x.pgm" << pnm("P2", 3000, 3000, "255", values(3000 * 3000, "7 "));
        QTest::newRow("plain PBM packed")
            << "x.pbm" << pnm("P1", 4000, 4000, nullptr, QByteArray("01").repeated(4000 * 2000));
        QTest::newRow("icon of a PNG of noise")
            << "x.ico"
            << PictureBytes::icon(PictureBytes::saved(PictureBytes::noise(2000, 2000, QImage::Format_ARGB32), "png"), 1, 0);
        QTest::newRow("JPEG of colour at full sampling, best quality") << "x.jpg" << JpegEncoder::best(2000, 3);
        QTest::newRow("CMYK JPEG at best quality") << "x.jpg" << JpegEncoder::best(2000, 4);
        using PictureBytes::StoredBmp;
        QTest::newRow("BMP of 8 bits") << "x.bmp" << StoredBmp{8, 0, 40, {}, 0}.bytes(6000, 5000, false, 1);
        QTest::newRow("BMP of 4 bits") << "x.bmp" << StoredBmp{4, 0, 40, {}, 0}.bytes(8000, 6000, false, 2);
        QTest::newRow("BMP of 16 bits") << "x.bmp" << StoredBmp{16, 0, 40, {}, 0}.bytes(3000, 3000, true, 3);
        QTest::newRow("BMP of 32 bits with alpha")
            << "x.bmp" << StoredBmp{32, 3, 124, {0xff0000, 0xff00, 0xff, 0xff000000}, 0}.bytes(3000, 2500, false, 4);
        using PictureBytes::RunCodedBmp;
        QTest::newRow("BMP of runs of 8") << "x.bmp" << RunCodedBmp{8, 40, 0}.bytes(6000, 5000, false, 5);
        QTest::newRow("BMP of runs of 4") << "x.bmp" << RunCodedBmp{4, 40, 0}.bytes(8000, 6000, false, 6);
        QTest::newRow("BMP of runs of 8, top down") << "x.bmp" << RunCodedBmp{8, 124, 50}.bytes(6000, 5000, true, 7);
    }
    void thumbnailPeakWithoutThePicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QVERIFY(writtenAndLetGo(path, content));
        const QSize size = ImageLimits::judgedSize(path);
        const PeakMemory peak;
        const QImage thumbnail = ImageLimits::readThumbnail(path, 128);
        const qint64 growth = peak.growthKb();
        QCOMPARE(thumbnail.size(), size.scaled(128, 128, Qt::KeepAspectRatio));
        if (growth < 0)
            QSKIP("the system keeps no peak");
        const qint64 picture = qint64(size.width()) * size.height() * 4 / 1024;
        const QString figures = QStringLiteral("%1 kB at the peak, a picture of %2 kB").arg(growth).arg(picture);
        QVERIFY2(growth <= SLACK_KB, qPrintable(figures));
    }
};

QTEST_MAIN(TestLoadPeak)
#include "tst_loadpeak.moc"
