#include <QtTest>

#include <QBuffer>
#include <QImageReader>

#include "document/pictures/filewindow.h"
#include "document/pictures/gifblocks.h"
#include "document/pictures/imagebudget.h"
#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureheader.h"
#include "document/pictures/pngreader.h"
#include "document/pictures/svgheader.h"
#include "support/blankpictures.h"
#include "support/peakmemory.h"
#include "support/picturebytes.h"
#include "support/testsupport.h"

using PictureBytes::saved;

namespace {

QImage filled(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (format == QImage::Format_Indexed8) {
        image.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
        image.fill(1);
    } else if (format == QImage::Format_Mono) {
        image.fill(1);
    } else {
        image.fill(QColor(30, 140, 200, 180));
    }
    return image;
}

// An XPM of width x height with colours colours of two characters each.
QByteArray xpm(int width, int height, int colours)
{
    QByteArray text = "/* XPM */\nstatic char *x[] = {\n\"" + QByteArray::number(width) + ' '
        + QByteArray::number(height) + ' ' + QByteArray::number(colours) + " 2\",\n";
    const auto key = [](int i) { return QByteArray(1, char('0' + i / 75)) + char('0' + i % 75); };
    for (int i = 0; i < colours; ++i)
        text += '"' + key(i) + " c #" + QByteArray::number(0x100000 + i * 37, 16) + "\",\n";
    for (int y = 0; y < height; ++y)
        text += '"' + key(y % colours).repeated(width) + (y + 1 < height ? "\",\n" : "\"};\n");
    return text;
}

// A bitmap of width x height at 24 bits, stored top down, or with the old OS/2 header.
QByteArray bmp(int width, int height, bool topDown, bool os2)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const int header = os2 ? 12 : 40;
    QByteArray bytes = "BM" + QByteArray(12, '\0');
    qToLittleEndian<quint32>(quint32(14 + header), bytes.data() + 10);
    QByteArray info(header, '\0');
    qToLittleEndian<quint32>(quint32(header), info.data());
    if (os2) {
        qToLittleEndian<quint16>(quint16(width), info.data() + 4);
        qToLittleEndian<quint16>(quint16(height), info.data() + 6);
        qToLittleEndian<quint16>(1, info.data() + 8);
        qToLittleEndian<quint16>(24, info.data() + 10);
    } else {
        qToLittleEndian<qint32>(width, info.data() + 4);
        qToLittleEndian<qint32>(topDown ? -height : height, info.data() + 8);
        qToLittleEndian<quint16>(1, info.data() + 12);
        qToLittleEndian<quint16>(24, info.data() + 14);
    }
    bytes += info + QByteArray(row * height, '\x40');
    qToLittleEndian<quint32>(quint32(bytes.size()), bytes.data() + 2);
    return bytes;
}

// count pixels of colour indices below colours, noise from a fixed seed; one colour makes one run.
QVector<int> gifPixels(int count, int colours)
{
    QVector<int> pixels;
    quint32 seed = 1;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels << int((seed >> 16) % quint32(colours));
    }
    return pixels;
}

// A GIF of width x height around one frame of the same size whose codes, from an encoder of
// minimumBits, draw count pixels.
QByteArray gifDrawing(int width, int height, int minimumBits, int count, int colours, bool deferClear = false)
{
    using namespace PictureBytes;
    const QByteArray codes = gifCodes(minimumBits, gifLzw(minimumBits, gifPixels(count, colours), deferClear));
    return gif(width, height, gifFrame(0, 0, width, height, -1, codes), "GIF89a", minimumBits);
}

// Codes from two bits in which a code past the table, 511 where the table ends at 300, has
// the decoder link the next entry, 301, to entry 511, which comes to hold 410 pixels; then uses
// codes of entry 301. All before them draw 84,553 pixels.
QVector<int> gifLinkedPastTheTable(int uses)
{
    QVector<int> codes{4, 0};
    for (int code = 6; code < 206; ++code)
        codes << code;
    while (codes.size() + 4 < 300)
        codes << 0;
    codes << 511 << 0 << 205;
    for (int code = 303; code < 512; ++code)
        codes << code;
    return codes + QVector<int>(uses, 301) + QVector<int>{5};
}

// The decoded picture of a text picture written as content, in the format Qt's reader makes.
QImage decodedText(const QByteArray& content, const char* format)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).read();
}

// A text picture as written with no padding, in the form the check allows the most of, and
// the most bytes the check takes for it: that text and as many bytes again as its decoded
// picture holds.
struct UnpaddedText
{
    QByteArray head;
    QByteArray tail;
    qint64 most = 0;
};

// A plain PBM, PGM or PPM (kind 1 to 3) of width x height, each sample written with all the
// digits of the largest and a space before it.
UnpaddedText plainPnm(int kind, int width, int height, int largest)
{
    static const char* const formats[] = {"pbm", "pgm", "ppm"};
    UnpaddedText text;
    text.head = 'P' + QByteArray::number(kind) + ' ' + QByteArray::number(width) + ' ' + QByteArray::number(height);
    if (kind != 1)
        text.head += ' ' + QByteArray::number(largest);
    const int samples = width * height * (kind == 3 ? 3 : 1);
    text.head += (' ' + QByteArray::number(largest)).repeated(samples);
    text.tail = "\n";
    text.most = text.head.size() + decodedText(text.head + text.tail, formats[kind - 1]).sizeInBytes();
    return text;
}

// An XBM of width x height, each byte written 0xNN with a comma and a space, its defines and
// declaration within the frame a text picture may have.
UnpaddedText xbmText(int width, int height)
{
    UnpaddedText text;
    text.head = "#define x_width " + QByteArray::number(width) + "\n#define x_height " + QByteArray::number(height)
        + "\nstatic char x_bits[] = {\n" + QByteArray("0x5a, ").repeated((width + 7) / 8 * height);
    text.tail = "};\n";
    text.most = PictureHeader::TextFrameBytes + text.head.size() - text.head.indexOf("0x")
        + decodedText(text.head + text.tail, "xbm").sizeInBytes();
    return text;
}

// An XPM of width x height in colours colours of two characters each, each colour's line as long
// as the check allows, each row written in quotes with a comma and a line's end of two bytes.
UnpaddedText xpmText(int width, int height, int colours)
{
    const auto key = [](int i) { return QByteArray(1, char('0' + i / 75)) + char('0' + i % 75); };
    UnpaddedText text;
    text.head = "/* XPM */\nstatic char *x[] = {\n\"" + QByteArray::number(width) + ' ' + QByteArray::number(height)
        + ' ' + QByteArray::number(colours) + " 2\",\n";
    const int values = text.head.size();
    for (int i = 0; i < colours; ++i) {
        const QByteArray line = '"' + key(i) + " c #" + QByteArray::number(0x100000 + i * 37, 16) + "\",";
        text.head += line + QByteArray(2 + 256 - line.size(), ' ');
    }
    for (int y = 0; y < height; ++y)
        text.head += '"' + key(y % colours).repeated(width) + "\",\r\n";
    text.tail = "};\n";
    text.most = PictureHeader::TextFrameBytes + text.head.size() - values
        + decodedText(text.head + text.tail, "xpm").sizeInBytes();
    return text;
}

// A GIF of the given screen around one frame of one pixel's codes.
QByteArray gifOfOneFrame(const QSize& screen, const QRect& frame)
{
    return PictureBytes::gif(screen.width(), screen.height(),
                             PictureBytes::gifFrame(frame.x(), frame.y(), frame.width(), frame.height()));
}

// A GIF of frames frames of one pixel whose codes take bytes bytes in all, shared out evenly:
// clears alone, codes of nine bits that draw nothing.
QByteArray gifOfCodes(int frames, qint64 bytes)
{
    // Eight clear codes of nine bits, the lowest bit first.
    const QByteArray clears("\x00\x01\x02\x04\x08\x10\x20\x40\x80", 9);
    QByteArray all;
    all.reserve(int(bytes + bytes / 255 + frames * 32));
    for (int i = 0; i < frames; ++i) {
        const qint64 length = bytes / frames + (i < bytes % frames ? 1 : 0);
        const QByteArray codes = clears.repeated(int(length / 9 + 1)).left(int(length));
        QByteArray data("\x08", 1);
        for (int at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            data += char(block.size()) + block;
        }
        all += PictureBytes::gifFrame(0, 0, 1, 1, -1, data + '\0');
    }
    return PictureBytes::gif(1, 1, all, "GIF89a", 8);
}

// A blank PNG whose transparency chunk keys the colour of samples key.
QByteArray keyedPng(int width, int height, int colourType, int depth, const QByteArray& key)
{
    const QByteArray plain = BlankPictures::png(width, height, colourType, depth);
    // The signature and the header chunk come first.
    const int afterHeader = 8 + 12 + 13;
    return plain.left(afterHeader) + PngBytes::chunk("tRNS", key) + plain.mid(afterHeader);
}

QByteArray svg(const QByteArray& attributes)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes
        + "><rect x=\"1\" y=\"2\" width=\"7\" height=\"3\" fill=\"red\"/></svg>";
}

}

class TestPictureHeader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureBytes::loadImagePlugins(); }

    // The size the header reader gives is the size the image reader decodes, and the bytes it
    // counts cover what the decoded picture holds, for every format it reads; a file's check
    // and the walk before a decode agree.
    void agreesWithTheDecoder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Indexed8,
                                          QImage::Format_Grayscale8, QImage::Format_Mono, QImage::Format_RGBA64,
                                          QImage::Format_Grayscale16};
        for (const QImage::Format format : formats) {
            const QByteArray kind = QByteArray::number(int(format));
            QTest::newRow("png " + kind) << "x.png" << saved(filled(37, 21, format), "png");
            if (format != QImage::Format_RGBA64 && format != QImage::Format_Grayscale16)
                QTest::newRow("bmp " + kind) << "x.bmp" << saved(filled(37, 21, format), "bmp");
        }
        QTest::newRow("png interlaced 16-bit") << "x.png" << BlankPictures::png(300, 7, 6, 16, true);
        QTest::newRow("png palette of 2 bits") << "x.png" << BlankPictures::png(33, 5, 3, 2);
        QTest::newRow("bmp top down") << "x.bmp" << bmp(13, 6, true, false);
        QTest::newRow("bmp with an OS/2 header") << "x.bmp" << bmp(13, 6, false, true);
        for (const bool progressive : {false, true}) {
            const QByteArray kind = progressive ? "progressive" : "baseline";
            QTest::newRow("jpeg colour " + kind)
                << "x.jpg" << saved(filled(37, 21, QImage::Format_RGB32), "jpeg", progressive);
            QTest::newRow("jpeg grey " + kind)
                << "x.jpg" << saved(filled(37, 21, QImage::Format_Grayscale8), "jpeg", progressive);
        }
        using PictureBytes::gif;
        using PictureBytes::gifFrame;
        QTest::newRow("gif frame inside") << "x.gif" << gif(40, 30, gifFrame(2, 3, 5, 5));
        QTest::newRow("gif frame over the edge") << "x.gif" << gif(40, 30, gifFrame(38, 0, 9, 9, 3));
        QTest::newRow("gif frame larger than the screen") << "x.gif" << gif(4, 4, gifFrame(0, 0, 200, 200, 3));
        QTest::newRow("gif frame far outside") << "x.gif" << gif(10, 10, gifFrame(100, 100, 5, 5));
        QTest::newRow("gif screen of no size") << "x.gif" << gif(0, 0, gifFrame(0, 0, 7, 9) + gifFrame(0, 0, 80, 80));
        QTest::newRow("gif screen of no width") << "x.gif" << gif(0, 10, gifFrame(0, 0, 7, 9));
        QTest::newRow("gif screen of no size, a frame off its corner")
            << "x.gif" << gif(0, 0, gifFrame(10, 20, 5, 5, 3));
        QTest::newRow("gif 87a") << "x.gif" << gif(6, 5, gifFrame(0, 0, 6, 5), "GIF87a");
        // Codes that fill the table many times over, cleared or kept full; one run, where each
        // code names the entry it makes; a frame of one bit codes.
        QTest::newRow("gif codes, table cleared") << "x.gif" << gifDrawing(150, 100, 8, 15000, 256);
        QTest::newRow("gif codes, full table kept") << "x.gif" << gifDrawing(150, 100, 8, 15000, 256, true);
        QTest::newRow("gif codes of one run") << "x.gif" << gifDrawing(300, 200, 2, 60000, 1);
        QTest::newRow("gif codes of one bit") << "x.gif" << gifDrawing(33, 17, 1, 33 * 17, 2);
        QTest::newRow("gif written by ImageMagick")
            << "x.gif" << TestSupport::fileBytes(TestSupport::fixturePath(QStringLiteral("pictures/plasma_two_frames.gif")));
        QTest::newRow("ico") << "x.ico" << saved(filled(32, 24, QImage::Format_ARGB32), "ico");
        QTest::newRow("ico of a png")
            << "x.ico" << BlankPictures::ico(saved(filled(30, 40, QImage::Format_ARGB32), "png"), 20, 8);
        QTest::newRow("cur") << "x.cur"
                             << PictureBytes::icon(saved(filled(16, 16, QImage::Format_ARGB32), "png"), 1, 16, 2);
        QTest::newRow("pbm") << "x.pbm" << saved(filled(37, 21, QImage::Format_Mono), "pbm");
        QTest::newRow("pgm") << "x.pgm" << saved(filled(37, 21, QImage::Format_Grayscale8), "pgm");
        QTest::newRow("ppm") << "x.ppm" << saved(filled(37, 21, QImage::Format_RGB32), "ppm");
        QTest::newRow("pbm as text") << "x.pbm" << QByteArray("P1\n# a comment\n3 2\n1 0 1\n0 1 0\n");
        QTest::newRow("pgm as text") << "x.pgm" << QByteArray("P2 3 2 9\n1 0 1 0 1 0\n");
        QTest::newRow("ppm as text") << "x.ppm" << QByteArray("P3 2 1 255 1 2 3 4 5 6\n");
        QTest::newRow("pgm of 16 bits") << "x.pgm" << QByteArray("P5 3 2 65535\n") + QByteArray(12, '\1');
        QTest::newRow("xbm") << "x.xbm" << saved(filled(37, 21, QImage::Format_Mono), "xbm");
        QTest::newRow("xpm") << "x.xpm" << saved(filled(37, 21, QImage::Format_Indexed8), "xpm");
        QTest::newRow("xpm of 300 colours") << "x.xpm" << xpm(5, 4, 300);
        QTest::newRow("svg") << "x.svg" << svg("width=\"40\" height=\"20\"");
        QTest::newRow("svg of a viewBox") << "x.svg" << svg("viewBox=\"0 0 30.5 60\"");
        QTest::newRow("svg in percent") << "x.svg" << svg("width=\"50%\" height=\"20\" viewBox=\"0 0 31 60\"");
        QTest::newRow("svg with a prolog") << "x.svg"
                                           << "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
                                                  "<!DOCTYPE svg>\n"
                + svg("width=\"3in\" height=\"1cm\"");
        QTest::newRow("svgz") << "x.svgz" << PictureBytes::gzip(svg("width=\"12\" height=\"34\""));
    }
    void agreesWithTheDecoder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        const PictureHeader header = PictureHeader::read(path, PictureHeader::Whole);
        QCOMPARE(header.verdict, PictureHeader::Accepted);
        QImageReader reader(path, header.format);
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(header.size, image.size());
        // The gate decodes the same picture from the bytes it judged.
        QCOMPARE(ImageLimits::readImage(path).size(), image.size());
        QVERIFY2(header.decodeBytes() >= image.sizeInBytes(),
                 qPrintable(QStringLiteral("%1 counted, %2 held").arg(header.decodeBytes()).arg(image.sizeInBytes())));

        const PictureHeader checked = PictureHeader::read(path, PictureHeader::HeaderOnly);
        QCOMPARE(checked.verdict, PictureHeader::Accepted);
        QCOMPARE(checked.format, header.format);
        QCOMPARE(checked.size, header.size);
    }

    // The decoder goes on drawing while a frame's codes last: a frame is refused when its codes
    // draw more than the frame, clipped to the screen, holds and one code more; what comes after
    // the end code draws nothing.
    void gifCodesDrawWithinTheFrame_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        using namespace PictureBytes;
        const QString past = QStringLiteral("a frame's codes draw more pixels than its %1");
        const int more = 4096;
        struct Coding
        {
            const char* name;
            int minimumBits;
            int colours;
            bool deferClear;
        };
        const Coding codings[] = {
            {"noise, table cleared", 8, 256, false},
            {"noise, full table kept", 8, 256, true},
            {"one run", 2, 1, false},
            {"one bit noise", 1, 2, false},
        };
        for (const Coding& coding : codings) {
            const auto drawing = [&](int count) {
                return gifDrawing(100, 60, coding.minimumBits, count, coding.colours, coding.deferClear);
            };
            QTest::newRow(QByteArray(coding.name) + " to one code past") << drawing(6000 + more) << "";
            QTest::newRow(QByteArray(coding.name) + " to a pixel more") << drawing(6000 + more + 1) << past.arg("100 x 60");
        }
        // The frame is clipped to the screen before it is drawn.
        const QByteArray run = gifCodes(2, gifLzw(2, gifPixels(100 + more + 1, 1)));
        QTest::newRow("frame over the screen") << gif(10, 10, gifFrame(0, 0, 500, 500, -1, run)) << past.arg("10 x 10");
        const QVector<int> growing = gifGrowingCodes(64);
        QTest::newRow("codes of 4091 pixels")
            << gif(64, 64, gifFrame(0, 0, 64, 64, -1, gifCodes(2, growing + QVector<int>{5}))) << past.arg("64 x 64");
        QTest::newRow("codes of 4091 pixels after the end")
            << gif(64, 64, gifFrame(0, 0, 64, 64, -1, gifCodes(2, QVector<int>{4, 0, 5} + growing))) << "";
        // 40 codes of 411 pixels take the decoder past the frame and one code.
        QTest::newRow("an entry linked past the table")
            << gif(300, 300, gifFrame(0, 0, 300, 300, -1, gifCodes(2, gifLinkedPastTheTable(40)))) << past.arg("300 x 300");
        QTest::newRow("a second frame past")
            << gif(64, 64, gifFrame(0, 0, 64, 64) + gifFrame(0, 0, 64, 64, -1, gifCodes(2, growing)))
            << past.arg("64 x 64");
        // Cut short: a frame drawn in part is a picture still.
        QTest::newRow("codes cut short") << gifDrawing(100, 100, 8, 10000, 256).left(3000) << "";
        for (const int bits : {0, 9, 12, 255}) {
            QByteArray codes = gifOnePixel();
            codes[0] = char(bits);
            QTest::newRow(qPrintable(QStringLiteral("codes from %1 bits").arg(bits)))
                << gif(4, 4, gifFrame(0, 0, 4, 4, -1, codes))
                << QStringLiteral("a frame's codes start at a size of %1 bits").arg(bits);
        }
    }
    void gifCodesDrawWithinTheFrame()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.gif"));
        TestSupport::writeFileBytes(path, content);
        const PictureHeader header = PictureHeader::read(path, PictureHeader::Whole);
        QCOMPARE(header.refusal, refusal);
        QCOMPARE(header.verdict, refusal.isEmpty() ? PictureHeader::Accepted : PictureHeader::Refused);
    }

    // A frame restored once it is shown has what lies under it kept beside the screen: at
    // 6000 x 6000 that copy takes the decode past the limit on one picture, yet it is the
    // decoder's work, counted against the image budget alone. The disposal is bits 2 to 4 of
    // the control block's flags; 4 to 7 are undefined and restore nothing.
    void gifKeepsWhatItRestores_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("restores");
        const QList<QPair<int, bool>> rows = {
            {0 << 2, false}, {1 << 2, false}, {2 << 2, false}, {3 << 2, true},
            {4 << 2, false}, {7 << 2, false},
            // Transparency, user input and the reserved bits beside the disposal.
            {3 << 2 | 0xe3, true}, {0xe3, false}, {2 << 2 | 0x03, false},
        };
        for (const auto& row : rows)
            QTest::newRow(qPrintable(QStringLiteral("flags 0x%1").arg(row.first, 2, 16, QLatin1Char('0'))))
                << row.first << row.second;
    }
    void gifKeepsWhatItRestores()
    {
        QFETCH(int, flags);
        QFETCH(bool, restores);
        using namespace PictureBytes;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.gif"));
        const QByteArray content = gif(6000, 6000, gifControl(flags) + gifFrame(0, 0, 6000, 6000));
        TestSupport::writeFileBytes(path, content);
        const qint64 screen = qint64(6000) * 6000 * 4;
        // Read as it streams: the file is not held beside them.
        const qint64 bytes = restores ? 2 * screen : screen;
        for (const PictureHeader::Reach reach : {PictureHeader::HeaderOnly, PictureHeader::Whole})
            QCOMPARE(PictureHeader::read(path, reach).decodeBytes(), bytes);
        QCOMPARE(bytes > ImageLimits::MaxBytes, restores);
        QVERIFY(ImageLimits::acceptable(path));
    }

    // An SVG's size is that the SVG reader gives from the root element's width, height and
    // viewBox; where it would take its drawing's, or the attributes are of a form not judged
    // here, the header gives none and the size is asked once the text is checked whole.
    void svgSizesAsTheReaderGivesThem_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<bool>("judged");
        const QList<QPair<const char*, bool>> rows = {
            {"width=\"40\" height=\"20\"", true},
            {"width=\"40.9\" height=\"20.5\"", true},
            {"width=\" 40px \" height=\"20 px\"", true},
            {"width=\"10pt\" height=\"10pc\"", true},
            {"width=\"10mm\" height=\"1.9mm\"", true},
            {"width=\"10cm\" height=\"1.2in\"", true},
            {"width=\"+40\" height=\".5e2\"", true},
            {"width=\"4e1px\" height=\"1E1\"", true},
            {"width=\"40\" height=\"20\" viewBox=\"0 0 1000 1000\"", true},
            {"width=\"40\" height=\"20\" viewBox=\"0 0 -1 5\"", true},
            {"width=\"50%\" height=\"25%\" viewBox=\"0 0 200 100\"", true},
            {"width=\"50%\" height=\"20\" viewBox=\"0 0 31 60\"", true},
            {"width=\"150%\" height=\"20\" viewBox=\"0 0 31 60\"", true},
            {"width=\"67%\" height=\"20\" viewBox=\"0 0 101 60\"", true},
            {"width=\"50.9%\" height=\"20\" viewBox=\"0 0 100 60\"", true},
            {"width=\"50%\" height=\"50%\"", true},
            {"width=\"200%\" height=\"20.8\"", true},
            {"width=\"0.5%\" height=\"20\" viewBox=\"0 0 1000 60\"", true},
            {"viewBox=\"0 0 30 60\"", true},
            {"viewBox=\"-5,-5 30.5, 60.49\"", true},
            {"viewBox=\"0 0 16384.6 2\"", true},
            {"width=\"40\" viewBox=\"0 0 30 60\"", true},
            {"width=\"0\" height=\"20\" viewBox=\"0 0 30 60\"", true},
            {"width=\"100000\" height=\"10\"", true},
            // The drawing's size.
            {"", false},
            {"width=\"40\"", false},
            {"width=\"0\" height=\"20\"", false},
            {"viewBox=\"0 0 30\"", false},
            {"viewBox=\"0 0 30 60 70\"", false},
            {"width=\"1e308\" height=\"20\"", false},
            // Forms left to the reader.
            {"width=\"10em\" height=\"20\"", false},
            {"width=\"40abc\" height=\"20\"", false},
            {"width=\"10MM\" height=\"5\"", false},
            {"width=\"0.6\" height=\"20\"", false},
            {"width=\"-40\" height=\"20\"", false},
            {"viewBox=\"0 0 30px 60\"", false},
            {"viewBox=\"0 0 0.4 60\"", false},
            {"width=\"50%\" height=\"20\" viewBox=\"0 0 0 60\"", false},
            {"width=\"3e9\" height=\"10\"", false},
        };
        for (const auto& row : rows)
            QTest::newRow(*row.first ? row.first : "nothing") << QByteArray(row.first) << row.second;
    }
    void svgSizesAsTheReaderGivesThem()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(bool, judged);
        const QByteArray text = svg(attributes);
        QSize size;
        bool holdsPicture = true;
        QCOMPARE(SvgHeader::read(text, &size, &holdsPicture), SvgHeader::Found);
        QVERIFY(!holdsPicture);
        QCOMPARE(size.isValid(), judged);
        if (!judged)
            return;
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        QCOMPARE(size, QImageReader(&buffer, "svg").size());
    }

    // What is no picture this reads is passed over, whatever it is called; a picture of a
    // format it does not read is refused with its name, so that no other image plug-in is
    // handed it unjudged.
    void formatsByContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("refusal");
        const QByteArray png = saved(filled(3, 2, QImage::Format_RGB32), "png");
        QTest::newRow("png called jpg") << "x.jpg" << png << QByteArray("png") << "";
        QTest::newRow("gif called png") << "x.png" << PictureBytes::gif(4, 4, PictureBytes::gifFrame(0, 0, 4, 4))
                                        << QByteArray("gif") << "";
        QTest::newRow("svgz called svg") << "x.svg" << PictureBytes::gzip(svg("width=\"4\" height=\"4\""))
                                         << QByteArray() << "";
        // Bytes that start as a JPEG are one, damaged where no frame and scan can be reached.
        const QString damagedJpeg = QStringLiteral("its JPEG header is damaged or cut short");
        const QByteArray jpeg = saved(filled(8, 8, QImage::Format_RGB32), "jpeg");
        QTest::newRow("jpeg called png") << "x.png" << jpeg << QByteArray("jpeg") << "";
        QTest::newRow("jpeg cut after its start") << "x.jpg" << jpeg.left(3) << QByteArray() << damagedJpeg;
        QTest::newRow("jpeg cut before its first scan")
            << "x.jpg" << jpeg.left(jpeg.indexOf("\xff\xda")) << QByteArray() << damagedJpeg;
        QTest::newRow("jpeg of a broken marker") << "x.jpg" << QByteArray("\xff\xd8\xff\x00", 4) + jpeg.mid(4)
                                                 << QByteArray() << damagedJpeg;
        QTest::newRow("gif of a broken signature") << "x.gif" << QByteArray("GIF8xa\x10\0\x10\0\0\0\0,\0\0", 16)
                                                   << QByteArray() << "";
        QTest::newRow("text") << "x.png" << QByteArray("hello") << QByteArray() << "";
        // An XBM's size is its first two lines, each "#define", a name and a number of nine digits
        // at most, with blanks between and white space after.
        const QByteArray xbmBits = "static char x_bits[] = {\n0x01, 0x02, };\n";
        QTest::newRow("xbm of tabs and line ends of two bytes")
            << "x.xbm" << "#define\tx.w\t3\r\n#define x_h  2 \t\r\n" + xbmBits << QByteArray("xbm") << "";
        QTest::newRow("xbm of nine digits") << "x.xbm" << "#define x_width 000000003\n#define x_height 2\n" + xbmBits
                                            << QByteArray("xbm") << "";
        QTest::newRow("xbm of ten digits") << "x.xbm" << "#define x_width 0000000003\n#define x_height 2\n" + xbmBits
                                           << QByteArray() << "";
        QTest::newRow("xbm of no name") << "x.xbm" << "#define 3\n#define x_height 2\n" + xbmBits << QByteArray() << "";
        QTest::newRow("xbm of a name of a dash") << "x.xbm" << "#define x-w 3\n#define x_height 2\n" + xbmBits
                                                 << QByteArray() << "";
        QTest::newRow("xbm of words after its height")
            << "x.xbm" << "#define x_width 3\n#define x_height 2 rows\n" + xbmBits << QByteArray() << "";
        QTest::newRow("xbm of a sign") << "x.xbm" << "#define x_width +3\n#define x_height 2\n" + xbmBits
                                       << QByteArray() << "";
        QTest::newRow("xml of another root") << "x.svg" << QByteArray("<html><svg/></html>") << QByteArray() << "";
        QTest::newRow("empty") << "x.png" << QByteArray() << QByteArray() << "";
        QTest::newRow("tiff") << "x.tif" << QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(64, '\0') << QByteArray()
                              << "it is a TIFF picture, a format this program does not read";
        QTest::newRow("webp") << "x.png" << QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16) + QByteArray(32, '\0')
                              << QByteArray() << "it is a WebP picture, a format this program does not read";
        // An uncompressed colour TGA with no name and no palette begins as a cursor does.
        const QString tga = QStringLiteral("it is a TGA picture, a format this program does not read");
        const auto tgaHeader = [](int type, int width, int height, int depth) {
            return QByteArray(2, '\0') + char(type) + QByteArray(9, '\0') + PictureBytes::le16(width)
                + PictureBytes::le16(height) + char(depth) + char(0x20);
        };
        QTest::newRow("tga of colour") << "x.tga" << tgaHeader(2, 4, 3, 24) + QByteArray(4 * 3 * 3, '\x40')
                                       << QByteArray() << tga;
        QTest::newRow("tga of colour called cur") << "x.cur" << tgaHeader(2, 5, 2, 32) + QByteArray(5 * 2 * 4, '\x40')
                                                  << QByteArray() << tga;
        QTest::newRow("tga of version 2")
            << "x.tga"
            << tgaHeader(3, 4, 3, 8) + QByteArray(4 * 3, '\x40') + QByteArray(8, '\0')
                   + QByteArray("TRUEVISION-XFILE.\0", 18)
            << QByteArray() << tga;
        QTest::newRow("cursor listing no picture") << "x.cur" << QByteArray("\0\0\2\0\0\0", 6) + QByteArray(32, '\0')
                                                   << QByteArray() << "its directory is cut short";
    }
    void formatsByContent()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, format);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        const PictureHeader header = PictureHeader::read(path, PictureHeader::HeaderOnly);
        const PictureHeader::Verdict verdict = !format.isEmpty() ? PictureHeader::Accepted
            : refusal.isEmpty()                                  ? PictureHeader::NotPicture
                                                                 : PictureHeader::Refused;
        QCOMPARE(header.verdict, verdict);
        QCOMPARE(header.refusal, refusal);
        if (!format.isEmpty())
            QCOMPARE(header.format, format);
    }
    // A picture written as text may hold its pixels written without padding and padding as long
    // as its decoded picture, no more: one byte more is refused as too long for its pixels.
    // Fifteen spaces after each sample, as a file made to cost time would have, are far over.
    void textPaddingWithinItsPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("it holds far more text than its %1 x %2 pixels need");
        struct Row
        {
            const char* name;
            const char* file;
            UnpaddedText text;
            QSize size;
        };
        const Row rows[] = {
            {"plain pbm", "x.pbm", plainPnm(1, 61, 7, 1), QSize(61, 7)},
            {"plain pgm", "x.pgm", plainPnm(2, 13, 5, 255), QSize(13, 5)},
            {"plain pgm of 16 bits", "x.pgm", plainPnm(2, 13, 5, 65535), QSize(13, 5)},
            {"plain ppm", "x.ppm", plainPnm(3, 9, 4, 7), QSize(9, 4)},
            {"xbm", "x.xbm", xbmText(21, 6), QSize(21, 6)},
            {"xpm", "x.xpm", xpmText(17, 5, 3), QSize(17, 5)},
            {"xpm of 300 colours", "x.xpm", xpmText(6, 4, 300), QSize(6, 4)},
        };
        for (const Row& row : rows) {
            const qint64 padding = row.text.most - row.text.head.size() - row.text.tail.size();
            const auto padded = [&](qint64 spaces) {
                return row.text.head + QByteArray(int(spaces), ' ') + row.text.tail;
            };
            QTest::newRow(qPrintable(QStringLiteral("%1 unpadded").arg(row.name)))
                << row.file << row.text.head + row.text.tail << "";
            QTest::newRow(qPrintable(QStringLiteral("%1 at its length").arg(row.name)))
                << row.file << padded(padding) << "";
            QTest::newRow(qPrintable(QStringLiteral("%1 a byte longer").arg(row.name)))
                << row.file << padded(padding + 1) << tooLong.arg(row.size.width()).arg(row.size.height());
        }
        QByteArray spaced = "P1 64 64\n";
        for (int i = 0; i < 64 * 64; ++i)
            spaced += (i % 3 ? '0' : '1') + QByteArray(15, ' ');
        QTest::newRow("plain pbm of fifteen spaces a sample") << "x.pbm" << spaced << tooLong.arg(64).arg(64);
    }
    void textPaddingWithinItsPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        for (const PictureHeader::Reach reach : {PictureHeader::HeaderOnly, PictureHeader::Whole}) {
            const PictureHeader header = PictureHeader::read(path, reach);
            QCOMPARE(header.verdict, refusal.isEmpty() ? PictureHeader::Accepted : PictureHeader::Refused);
            QCOMPARE(header.refusal, refusal);
        }
        if (!refusal.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, " + refusal));
        QString why;
        const QImage image = ImageLimits::readImage(path, false, &why);
        QCOMPARE(why, refusal);
        QCOMPARE(image.isNull(), !refusal.isEmpty());
    }

    // A raw PBM's row is its width's bits packed in whole bytes: a file of exactly its rows is
    // read, one a byte shorter refused.
    void rawPbmRowsAreWholeBytes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("missing");
        for (const int width : {1, 7, 8, 9, 15, 16, 17}) {
            for (const int missing : {0, 1})
                QTest::newRow(qPrintable(QStringLiteral("width %1, %2 bytes missing").arg(width).arg(missing)))
                    << width << missing;
        }
    }
    void rawPbmRowsAreWholeBytes()
    {
        QFETCH(int, width);
        QFETCH(int, missing);
        const int height = 3;
        const int row = (width + 7) / 8;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.pbm"));
        const QByteArray head = "P4\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n';
        TestSupport::writeFileBytes(path, head + QByteArray(row * height - missing, '\x55'));
        const PictureHeader header = PictureHeader::read(path, PictureHeader::Whole);
        const QString shorter = QStringLiteral("it is shorter than its %1 x %2 pixels need").arg(width).arg(height);
        QCOMPARE(header.refusal, missing ? shorter : QString());
        if (missing)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Image refused, " + shorter));
        const QImage image = ImageLimits::readImage(path);
        QCOMPARE(image.size(), missing ? QSize(0, 0) : QSize(width, height));
        if (!missing)
            QCOMPARE(image.pixelIndex(width - 1, height - 1), (0x55 >> (7 - (width - 1) % 8)) & 1);
    }

    // The GIF reader decodes the whole screen, but tells a side of its first frame's far edge
    // where the screen's is over ten times the frame's and 200 pixels: the judge tells both,
    // and the gate reads such a picture at its screen's size.
    void gifsReadAtTheirScreen_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("told");
        QTest::addColumn<QSize>("screen");
        const auto row = [](const char* name, const QSize& screen, const QRect& frame, const QSize& told) {
            QTest::newRow(name) << gifOfOneFrame(screen, frame) << told << screen;
        };
        row("a pixel in a screen of 8000 x 8000", QSize(8000, 8000), QRect(0, 0, 1, 1), QSize(1, 1));
        row("a frame as large as its screen", QSize(300, 200), QRect(0, 0, 300, 200), QSize(300, 200));
        row("a frame partly off its screen", QSize(40, 30), QRect(38, 0, 9, 9), QSize(40, 30));
        row("a frame off its screen's corner", QSize(100, 100), QRect(90, 90, 20, 20), QSize(100, 100));
        row("a pixel, a screen ten times 200 and 9", QSize(2009, 5), QRect(0, 0, 1, 1), QSize(2009, 5));
        row("a pixel, a screen ten times 201", QSize(2010, 5), QRect(0, 0, 1, 1), QSize(1, 5));
        row("a frame a tenth of its screen", QSize(2010, 2010), QRect(0, 0, 201, 201), QSize(2010, 2010));
        row("a frame under a tenth of its screen", QSize(2010, 2010), QRect(0, 0, 200, 200), QSize(200, 200));
        row("a small frame far into a large screen", QSize(3000, 3000), QRect(2500, 2900, 3, 3), QSize(2503, 2903));
        row("a pixel past a large screen's edge", QSize(2500, 2500), QRect(2600, 7, 1, 1), QSize(2601, 8));
    }
    void gifsReadAtTheirScreen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, told);
        QFETCH(QSize, screen);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("x.gif"));
        TestSupport::writeFileBytes(path, content);
        QImageReader reader(path, "gif");
        QCOMPARE(reader.size(), told);
        QCOMPARE(reader.read().size(), screen);
        for (const PictureHeader::Reach reach : {PictureHeader::HeaderOnly, PictureHeader::Whole}) {
            const PictureHeader header = PictureHeader::read(path, reach);
            QCOMPARE(header.size, screen);
            QCOMPARE(header.toldSize, told);
            QVERIFY(header.decodeBytes() >= qint64(screen.width()) * screen.height() * 4);
        }
        QString refusal;
        QCOMPARE(ImageLimits::readImage(path, false, &refusal).size(), screen);
        QCOMPARE(refusal, QString());
    }

    // The most codes a walk runs are counted over all the frames together: frames each far
    // under the cap are refused once together they pass it. A cap of a few kB stands for the
    // 128 MB one, which takes as long to reach.
    void gifCodesCountedOverAllFrames_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<qint64>("bytes");
        for (const int frames : {1, 8, 40}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 frames at the cap").arg(frames))) << frames << qint64(10000);
            QTest::newRow(qPrintable(QStringLiteral("%1 frames a byte over").arg(frames))) << frames << qint64(10001);
        }
    }
    void gifCodesCountedOverAllFrames()
    {
        QFETCH(int, frames);
        QFETCH(qint64, bytes);
        const qint64 cap = 10000;
        QBuffer buffer;
        buffer.setData(gifOfCodes(frames, bytes));
        buffer.open(QIODevice::ReadOnly);
        FileWindow file(&buffer);
        GifBlocks::Screen screen;
        QString why;
        QCOMPARE(GifBlocks::walk(file, true, &screen, &why, cap), bytes <= cap);
        QCOMPARE(why, bytes <= cap ? QString() : QStringLiteral("its frames hold more than 10000 bytes of codes"));
        // The check of a file in a list runs no codes.
        QVERIFY(GifBlocks::walk(file, false, &screen, &why, cap));
        QCOMPARE(screen.size, QSize(1, 1));
    }
    // A PNG's picture is priced at the bytes our reader makes of it in each form, as read and
    // as kept, and the decode sets aside what a load in that form holds.
    void pngPricedInEachForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        using BlankPictures::png;
        const QByteArray grey16 = PictureBytes::be16(0);
        const QByteArray rgb16 = grey16 + grey16 + grey16;
        const struct
        {
            int colourType;
            QVector<int> depths;
        } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
        for (const auto& kind : kinds) {
            for (const int depth : kind.depths) {
                const QByteArray row = "type " + QByteArray::number(kind.colourType) + " of " + QByteArray::number(depth);
                QTest::newRow(row) << "x.png" << png(37, 21, kind.colourType, depth);
            }
        }
        QTest::newRow("keyed grey of 8") << "x.png" << keyedPng(37, 21, 0, 8, grey16);
        QTest::newRow("keyed grey of 16") << "x.png" << keyedPng(37, 21, 0, 16, grey16);
        QTest::newRow("keyed rgb of 8") << "x.png" << keyedPng(37, 21, 2, 8, rgb16);
        QTest::newRow("keyed rgb of 16") << "x.png" << keyedPng(37, 21, 2, 16, rgb16);
        QTest::newRow("interlaced type 6 of 16") << "x.png" << png(300, 7, 6, 16, true);
        QTest::newRow("ico of a png of 16") << "x.ico" << BlankPictures::ico(png(30, 40, 6, 16), 30, 40);
        QTest::newRow("ico of a png of 8") << "x.ico" << BlankPictures::ico(png(30, 40, 6, 8), 30, 40);
    }
    void pngPricedInEachForm()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        const PictureHeader header = PictureHeader::read(path, PictureHeader::Whole);
        QCOMPARE(header.verdict, PictureHeader::Accepted);
        const auto plain = qScopeGuard([]() { PngReader::setPremultiplied(false); });
        for (const PictureHeader::Form form : {PictureHeader::AsRead, PictureHeader::AsKept}) {
            PngReader::setPremultiplied(form == PictureHeader::AsKept);
            qint64 reserved = 0;
            const QImage image = ImageLimits::readImage(path, false, nullptr, nullptr, &reserved);
            ImageBudget::release(reserved);
            QCOMPARE(image.size(), header.size);
            QCOMPARE(header.decodedBytes(form), image.sizeInBytes());
            QCOMPARE(reserved, header.loadBytes(form));
        }
    }

    // The bytes the judge counts cover the picture and the decoder's work; for text pictures as
    // long as they may be. The peak is allowed an eighth more for the sanitizers' own bookkeeping. The
    // XPM reader makes and frees a string a row, which the sanitizers keep aside once freed:
    // its peak is that of all its rows, and is measured without them.
    void decodePeakWithinItsPrediction_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const auto atItsLength = [](const UnpaddedText& text) {
            return text.head + QByteArray(int(text.most - text.head.size() - text.tail.size()), ' ') + text.tail;
        };
        QTest::newRow("bmp of 24 bits") << "x.bmp" << bmp(1500, 1000, false, false);
        QTest::newRow("raw ppm") << "x.ppm" << "P6 1500 1000 255\n" + QByteArray(1500 * 1000 * 3, '\x41');
        QTest::newRow("plain pbm") << "x.pbm" << atItsLength(plainPnm(1, 2000, 2000, 1));
        QTest::newRow("plain pgm") << "x.pgm" << atItsLength(plainPnm(2, 1000, 1000, 255));
        QTest::newRow("plain ppm") << "x.ppm" << atItsLength(plainPnm(3, 600, 500, 255));
        QTest::newRow("xbm") << "x.xbm" << atItsLength(xbmText(2000, 2000));
    }
    void decodePeakWithinItsPrediction()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        TestSupport::writeFileBytes(path, content);
        content.clear();
        content.squeeze();
        const PictureHeader header = PictureHeader::read(path, PictureHeader::Whole);
        QCOMPARE(header.verdict, PictureHeader::Accepted);
        const PeakMemory peak;
        const QImage image = ImageLimits::readImage(path);
        const qint64 growth = peak.growthKb();
        QCOMPARE(image.size(), header.size);
        if (growth < 0)
            QSKIP("the system keeps no peak");
        const qint64 predicted = header.decodeBytes() / 1024;
        QVERIFY2(growth <= predicted + predicted / 8 + 2048,
                 qPrintable(QStringLiteral("%1 kB at the peak, %2 kB predicted").arg(growth).arg(predicted)));
    }
};

QTEST_MAIN(TestPictureHeader)
#include "tst_pictureheader.moc"
