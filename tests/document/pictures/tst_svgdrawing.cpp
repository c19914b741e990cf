#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include <sys/resource.h>

#include "document/pictures/cpudeadline.h"
#include "document/pictures/svgdrawing.h"
#include "document/pictures/svgsource.h"
#include "support/blankpictures.h"
#include "support/picturebytes.h"
#include "support/svgkinds.h"

namespace {

QByteArray svg(int width, int height, const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">%3</svg>")
        .arg(width)
        .arg(height)
        .arg(body)
        .toUtf8();
}

// One path of lines between random points of width x height, stroked with attributes.
QByteArray strokedPath(int lines, int width, int height, const QString& attributes)
{
    QRandomGenerator random(7);
    QString path = QStringLiteral("M0 0");
    for (int i = 0; i < lines; ++i)
        path += QStringLiteral(" L%1 %2").arg(random.bounded(width + 1)).arg(random.bounded(height + 1));
    return svg(width, height,
               QStringLiteral("<path fill=\"none\" stroke=\"black\" %1 d=\"%2\"/>").arg(attributes, path));
}

// Lines between random points of a side x side drawing, each stroked with attributes.
QByteArray strokedLines(int lines, int side, const QString& attributes)
{
    QRandomGenerator random(7);
    QString body;
    for (int i = 0; i < lines; ++i)
        body += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"navy\" %5/>")
                    .arg(random.bounded(side))
                    .arg(random.bounded(side))
                    .arg(random.bounded(side))
                    .arg(random.bounded(side))
                    .arg(attributes);
    return svg(side, side, body);
}

// One polyline across a side x side drawing and back, corners rows apart down its height, or
// down and up again, corners columns apart across its width; stroked with attributes.
QByteArray zigzag(int corners, int side, const QString& attributes, Qt::Orientation edges = Qt::Horizontal)
{
    QString points;
    for (int i = 0; i < corners; ++i) {
        const double along = i % 2 == 0 ? 10 : side - 10;
        const double apart = double(side) * i / corners;
        points += edges == Qt::Horizontal ? QStringLiteral("%1,%2 ").arg(along).arg(apart)
                                          : QStringLiteral("%1,%2 ").arg(apart).arg(along);
    }
    return svg(side, side,
               QStringLiteral("<polyline fill=\"none\" stroke=\"black\" %1 points=\"%2\"/>").arg(attributes, points));
}

// Rectangles over the whole of a side x side drawing, each filled with the gradient.
QByteArray gradientRects(int rects, int side, const QString& gradient)
{
    QString body = QStringLiteral("<defs>%1<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" "
                                  "stop-color=\"blue\" stop-opacity=\"0.6\"/></%2></defs>")
                       .arg(gradient, gradient.mid(1, gradient.indexOf(QLatin1Char(' ')) - 1));
    for (int i = 0; i < rects; ++i)
        body += QStringLiteral("<rect width=\"%1\" height=\"%1\" fill=\"url(#g)\"/>").arg(side);
    return svg(side, side, body);
}

const QString LINEAR = QStringLiteral("<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">");
const QString RADIAL = QStringLiteral("<radialGradient id=\"g\">");
const QString FOCAL = QStringLiteral("<radialGradient id=\"g\" fx=\"0.2\" fy=\"0.3\">");

// Texts of so many characters each, at x, on rows from top down over spread rows of a side x
// side drawing, over more.
QByteArray textsAt(int count, int characters, int side, int x, int top, int spread, const QString& more = QString())
{
    const QString line = QStringLiteral("Kelvane draws ").repeated(characters / 14 + 1).left(characters);
    QString body = more;
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"12\">%3</text>")
                    .arg(x)
                    .arg(top + i * spread / qMax(1, count))
                    .arg(line);
    return svg(side, side, body);
}

// Texts of so many characters each, at x, on the rows of a side x side drawing, over more.
QByteArray texts(int count, int characters, int side, int x, const QString& more = QString())
{
    return textsAt(count, characters, side, x, 20, side - 40, more);
}

// Circles of many colours with pens, as an illustration has.
QByteArray circles(int count, int side)
{
    QRandomGenerator random(7);
    QString body;
    for (int i = 0; i < count; ++i)
        body += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#%4\" stroke=\"black\" "
                               "stroke-width=\"1.5\"/>")
                    .arg(random.bounded(side))
                    .arg(random.bounded(side))
                    .arg(2 + random.bounded(20))
                    .arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0'));
    return svg(side, side, body);
}

// The elements within an SVG made by the functions above.
QString bodyOf(const QByteArray& drawing)
{
    const QString text = QString::fromUtf8(drawing);
    const int start = text.indexOf(QLatin1Char('>')) + 1;
    return text.mid(start, text.lastIndexOf(QLatin1String("</svg>")) - start);
}

// This process's CPU time, in seconds: the machine's other load counts against neither side, and
// a drawing of text, drawn on a thread of its own, counts whole.
double cpuSeconds()
{
    timespec spec;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spec);
    return double(spec.tv_sec) + 1e-9 * double(spec.tv_nsec);
}

// This thread's time on the CPU in its own code and the libraries', in seconds: what the system
// spends for it (giving it memory) left out.
double userSeconds()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec);
}

// The least of three runs of each of two works, in seconds of this process's CPU. They run by
// turns, so that a change in the machine's pace falls on both alike.
struct LeastSeconds
{
    double first = 0;
    double second = 0;
};
LeastSeconds leastSecondsByTurns(const std::function<void()>& first, const std::function<void()>& second)
{
    LeastSeconds least;
    for (int run = 0; run < 3; ++run) {
        for (auto [work, kept] : {std::pair{&first, &least.first}, std::pair{&second, &least.second}}) {
            const double start = cpuSeconds();
            (*work)();
            const double spent = cpuSeconds() - start;
            *kept = run == 0 ? spent : std::min(*kept, spent);
        }
    }
    return least;
}

// The SVG reader's own decode of text at its size.
QImage readerDecode(QByteArray text)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    return reader.read();
}

// The SVG reader's decode on a thread of its own, as a decode of the program's starts: with
// no font engine or glyph cache that an earlier run of the test's thread left warm.
QImage freshReaderDecode(const QByteArray& text)
{
    QImage image;
    std::thread reader([&]() { image = readerDecode(text); });
    reader.join();
    return image;
}

// A picture of side x side in quarters of four colours, in format's bytes, as a data: address.
QString heldPicture(int side, const char* format)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const int half = side / 2;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (x >= half || y >= half)
                picture.setPixel(x, y, x >= half && y >= half ? qRgb(0, 0, 255)
                                           : x >= half       ? qRgb(0, 160, 0)
                                                             : qRgb(250, 220, 0));
        }
    }
    return QStringLiteral("data:image/%1;base64,%2")
        .arg(QString::fromLatin1(format).toLower(),
             QString::fromLatin1(PictureBytes::saved(picture, format).toBase64()));
}

// An image element of address at x, y of width x height, with attributes.
QString imageElement(const QString& address, int x, int y, int width, int height, const QString& attributes = {})
{
    return QStringLiteral("<image xlink:href=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\" %6/>")
        .arg(address)
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height)
        .arg(attributes);
}

// A drawing of side x side that may name pictures by the xlink prefix.
QByteArray linkingSvg(int side, const QString& body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "width=\"%1\" height=\"%1\">%2</svg>")
        .arg(side)
        .arg(body)
        .toUtf8();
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

// The most image differs by from the SVG reader's own decode of content; -1 where their sizes or
// formats differ.
int levelsFromTheReader(const QImage& image, const QByteArray& content)
{
    const QImage reader = readerDecode(content);
    if (image.size() != reader.size() || image.format() != reader.format())
        return -1;
    return levelsApart(image, reader);
}

}

class TestSvgDrawing : public QObject
{
    Q_OBJECT

private slots:
    // Pictures an SVG holds as data: addresses are decoded by our own readers, not the SVG
    // reader's, and drawn to the very pixels the SVG reader draws them: scaled, turned, faded,
    // clipped, many of them, in bands too.
    void heldPicturesDrawn_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QString png = heldPicture(40, "PNG");
        const QString jpeg = heldPicture(48, "JPEG");
        const QString bmp = heldPicture(24, "BMP");
        QTest::newRow("png at its size") << linkingSvg(100, imageElement(png, 10, 20, 40, 40));
        QTest::newRow("jpeg scaled and turned")
            << linkingSvg(200, QStringLiteral("<g transform=\"rotate(12 100 100)\">%1</g>")
                                   .arg(imageElement(jpeg, 20, 30, 150, 90)));
        QTest::newRow("bmp faded over a shape")
            << linkingSvg(100, QStringLiteral("<rect width=\"100\" height=\"50\" fill=\"navy\"/>")
                                   + imageElement(bmp, 5, 5, 80, 80, QStringLiteral("opacity=\"0.5\"")));
        QString many;
        for (int i = 0; i < 300; ++i)
            many += imageElement(i % 2 ? png : bmp, (i * 37) % 380, (i * 53) % 380, 20, 20);
        QTest::newRow("many pictures") << linkingSvg(400, many);
        QTest::newRow("under a wide path, in bands")
            << linkingSvg(1000, imageElement(jpeg, 0, 0, 1000, 1000)
                                    + bodyOf(strokedPath(60, 1000, 1000, QStringLiteral("stroke-width=\"300\""))));
    }
    void heldPicturesDrawn()
    {
        QFETCH(QByteArray, content);
        QString why;
        QVERIFY2(!SvgSource::fromBytes(content, &why).isNull(), qPrintable(why));
        const SvgDrawing drawing(content);
        const QImage image = drawing.draw(drawing.size(), &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        QCOMPARE(levelsFromTheReader(image, content), 0);
    }

    // A picture is never read from outside the text, and one held in it is refused unless our
    // own readers read it within the image limits; the SVG reader is handed nothing it would
    // decode itself.
    void heldPicturesRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        const QString outside = QStringLiteral("it names a picture outside it, which is not read");
        const QString notRead =
            QStringLiteral("a picture it holds is not a PNG, JPEG or BMP picture this program reads");
        const QString png = heldPicture(8, "PNG");
        QTest::newRow("file") << linkingSvg(10, imageElement(QStringLiteral("x.png"), 0, 0, 8, 8)) << outside;
        QTest::newRow("file address")
            << linkingSvg(10, imageElement(QStringLiteral("file:///etc/passwd"), 0, 0, 8, 8)) << outside;
        QTest::newRow("network address")
            << linkingSvg(10, imageElement(QStringLiteral("http://127.0.0.1:9/x.png"), 0, 0, 8, 8)) << outside;
        QTest::newRow("data address of no base64")
            << linkingSvg(10, imageElement(QStringLiteral("data:image/png,abc"), 0, 0, 8, 8)) << outside;
        QTest::newRow("plain href")
            << linkingSvg(10, QStringLiteral("<image href=\"x.png\" width=\"8\" height=\"8\"/>")) << outside;
        QTest::newRow("drawing within")
            << linkingSvg(10, imageElement(QStringLiteral("data:image/svg+xml;base64,")
                                               + QString::fromLatin1(linkingSvg(4, QString()).toBase64()),
                                           0, 0, 8, 8))
            << notRead;
        const QByteArray gif = PictureBytes::gif(4, 4, PictureBytes::gifFrame(0, 0, 4, 4));
        QTest::newRow("gif") << linkingSvg(10, imageElement(QStringLiteral("data:image/gif;base64,")
                                                                + QString::fromLatin1(gif.toBase64()),
                                                            0, 0, 8, 8))
                             << notRead;
        // A claim within the sides, but past the limit together.
        const QString large = QStringLiteral("data:image/png;base64,")
            + QString::fromLatin1(BlankPictures::png(6000, 6000, 2, 8).toBase64());
        const QString tooLarge =
            QStringLiteral("the pictures it holds are too large (at most 16384 pixels a side, 256 MB together)");
        QTest::newRow("one too large")
            << linkingSvg(10, imageElement(QStringLiteral("data:image/png;base64,")
                                               + QString::fromLatin1(BlankPictures::png(20000, 10, 2, 8).toBase64()),
                                           0, 0, 8, 8))
            << tooLarge;
        QTest::newRow("two large together")
            << linkingSvg(10, imageElement(large, 0, 0, 8, 8) + imageElement(large, 0, 0, 8, 8)) << tooLarge;
        // The address met elsewhere first, where the SVG reader would not take it for one.
        QTest::newRow("address in a comment first")
            << linkingSvg(10, QStringLiteral("<!-- %1 -->").arg(png) + imageElement(png, 0, 0, 8, 8))
            << QStringLiteral("a picture it holds is written in a way not read");
        QTest::newRow("address written with references")
            << linkingSvg(10, imageElement(QString(png).replace(QLatin1String("image/png"),
                                                                QLatin1String("image&#47;png")),
                                           0, 0, 8, 8))
            << QStringLiteral("a picture it holds is written in a way not read");
    }
    void heldPicturesRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        QString why;
        QVERIFY(SvgSource::fromBytes(content, &why).isNull());
        QCOMPARE(why, refusal);
        // Nor drawn where it is handed on unchecked.
        QVERIFY(!SvgDrawing(content).isValid());
    }

    // A held picture's decode counts against the drawing's deadline, and what it holds in the
    // drawing's work.
    void heldPicturesWithinTheDeadline()
    {
        const QByteArray content = linkingSvg(64, imageElement(heldPicture(2000, "PNG"), 0, 0, 64, 64));
        const SvgDrawing drawing(content);
        QVERIFY(drawing.isValid());
        QVERIFY(drawing.workBytes() >= qint64(2000) * 2000 * 4);
        CpuDeadline::setLimit(1e-6);
        const auto restore = qScopeGuard([]() { CpuDeadline::setLimit(0); });
        QString why;
        QVERIFY(drawing.draw(drawing.size(), &why).isNull());
        QVERIFY2(CpuDeadline::isLate(why), qPrintable(why));
    }

    // Drawings that Qt takes many seconds to draw, whatever their few bytes: dashes a tenth of a
    // pixel long on a pen over a pixel wide, stroked one by one; gradients worked out at every
    // pixel of many large shapes; more text than can be laid out in the time, wherever it lies.
    // Each is stopped once past its deadline (shortened here) and refused for it, having spent
    // a fraction of its seconds; nothing of it is kept.
    void stoppedByTheDeadline_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QString fineDashes = QStringLiteral("stroke-width=\"1.5\" stroke-dasharray=\"0.1 0.1\"");
        QTest::newRow("dashed path in a strip") << strokedPath(20000, 2000, 20, fineDashes);
        QTest::newRow("dashed path in a square") << strokedPath(20000, 2000, 2000, fineDashes);
        QTest::newRow("dashed path of a hundred lines") << strokedPath(100, 2000, 2000, fineDashes);
        // One call dashing more than a band may walk, with far more to draw than that.
        QTest::newRow("dashed zigzag") << zigzag(1500, 2000, QStringLiteral("stroke-width=\"2\" stroke-dasharray=\"1 1\""));
        QTest::newRow("wide dashes") << strokedPath(40, 2000, 2000,
                                                    QStringLiteral("stroke-width=\"20\" stroke-dasharray=\"0.1 0.1\""));
        QTest::newRow("linear gradients") << gradientRects(1000, 2000, LINEAR);
        QTest::newRow("radial gradients") << gradientRects(1000, 2000, RADIAL);
        QTest::newRow("focal gradients") << gradientRects(300, 2000, FOCAL);
        QTest::newRow("text off the drawing") << texts(2000, 200, 2000, -100000);
        QTest::newRow("linear gradients under a caption")
            << texts(1, 40, 2000, 10, bodyOf(gradientRects(1000, 2000, LINEAR)));
        QTest::newRow("400 texts of 200 characters") << SvgKinds::manyTexts(1, SvgKinds::Elements);
        QTest::newRow("400 texts of 200 characters in one group") << SvgKinds::manyTexts(1, SvgKinds::OnePath);
    }
    void stoppedByTheDeadline()
    {
        QFETCH(QByteArray, content);
        const double limit = 0.8;
        CpuDeadline::setLimit(limit);
        const auto restore = qScopeGuard([]() { CpuDeadline::setLimit(0); });
        const double start = cpuSeconds();
        const SvgDrawing drawing(content);
        QVERIFY(drawing.isValid());
        QString why;
        std::atomic<bool> cancelled(false);
        const QImage image = drawing.draw(drawing.size(), &why, &cancelled);
        const double spent = cpuSeconds() - start;
        QVERIFY(image.isNull());
        QCOMPARE(why, QStringLiteral("it took over 0.8 s to draw"));
        // The parse is not cut, and counts against the deadline: it stops the drawing at once. The
        // first band of a drawing cut in bands is as long as its price guessed.
        QVERIFY2(spent < std::max(limit, drawing.parseSeconds()) + 2 * limit,
                 qPrintable(QStringLiteral("%1 s spent, %2 s of it parsing, %3 pieces")
                                .arg(spent)
                                .arg(drawing.parseSeconds())
                                .arg(drawing.pieces())));
    }

    // Each kind whose cost Qt's renderer alone sets, in both its forms, is drawn within half as
    // long again as the renderer's own pass (the parse included on both sides), or the pass and half
    // a second, to its pixels. The benchmark bench_decodedeadline holds them at their real sizes.
    void drawnNearTheFloor_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Scaled for the sanitizers' build: each a tenth of a second or so of the renderer's.
        const QHash<QString, double> scales = {{"small paths", 0.05}, {"radial gradients on circles", 0.05},
                                               {"large texts", 0.25}, {"wide curves", 0.25}};
        for (const SvgKinds::Kind& kind : SvgKinds::drawnKinds()) {
            const double scale = scales.value(QLatin1String(kind.name), 0.2);
            QTest::addRow("%s, one path", kind.name) << kind.make(scale, SvgKinds::OnePath);
            QTest::addRow("%s, elements", kind.name) << kind.make(scale, SvgKinds::Elements);
        }
    }
    void drawnNearTheFloor()
    {
        QFETCH(QByteArray, content);
        QImage floorImage;
        QImage image;
        QString why;
        const LeastSeconds least = leastSecondsByTurns([&]() { floorImage = freshReaderDecode(content); },
                                                       [&]() {
                                                           const SvgDrawing drawing(content);
                                                           image = drawing.draw(drawing.size(), &why);
                                                       });
        const double floor = least.first;
        const double drawn = least.second;
        QVERIFY2(!image.isNull(), qPrintable(why));
        // Half as long again as the floor, or half a second more where that is longer.
        QVERIFY2(drawn <= std::max(1.5 * floor, floor + 0.5),
                 qPrintable(QStringLiteral("%1 s against %2 s").arg(drawn).arg(floor)));
        const int apart = levelsApart(image, floorImage);
        QVERIFY2(apart <= 1, qPrintable(QStringLiteral("%1 levels apart").arg(apart)));
    }

    // Drawings of the kinds above, at the sizes and numbers an illustration has, are drawn to the
    // very pixels the SVG reader draws; but for a gradient's colour, which a band's own rows may
    // round to the next level.
    void ordinaryDrawingsDrawn_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("fewestBands");
        QTest::newRow("illustration") << circles(2000, 1000) << 0 << 1;
        QTest::newRow("dashed outline") << strokedPath(40, 1000, 1000,
                                                       QStringLiteral("stroke-width=\"2\" stroke-dasharray=\"6 3\""))
                                        << 0 << 1;
        QTest::newRow("thin dashed lines") << strokedLines(500, 1000, QStringLiteral("stroke-dasharray=\"1 1\""))
                                           << 0 << 1;
        QTest::newRow("wide dotted lines")
            << strokedLines(100, 1000, QStringLiteral("stroke-width=\"4\" stroke-dasharray=\"0 8\" "
                                                      "stroke-linecap=\"round\""))
            << 0 << 1;
        QTest::newRow("gradient backdrops") << gradientRects(3, 1000, RADIAL) << 1 << 1;
        QTest::newRow("linear backdrops") << gradientRects(3, 1000, LINEAR) << 1 << 1;
        QTest::newRow("captions") << texts(10, 40, 1000, 10) << 0 << 1;
        // Text is drawn as it is priced until a shape too dear for one band: what was drawn before
        // it stays, and the bands draw the rest.
        const QString wide = bodyOf(strokedPath(60, 1000, 1000, QStringLiteral("stroke-width=\"300\"")));
        QTest::newRow("captions under a wide path") << svg(1000, 1000, bodyOf(texts(10, 40, 1000, 10)) + wide) << 0 << 2;
        QTest::newRow("captions over a wide path") << texts(10, 40, 1000, 10, wide) << 0 << 2;
    }
    void ordinaryDrawingsDrawn()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, levels);
        QFETCH(int, fewestBands);
        const SvgDrawing drawing(content);
        const SvgDrawing::Plan plan = drawing.plan(drawing.size());
        QVERIFY2(plan.bandEnds.size() >= fewestBands, qPrintable(QString::number(plan.bandEnds.size())));
        QString why;
        const QImage image = drawing.draw(drawing.size(), &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        const QImage before = readerDecode(content);
        QCOMPARE(image.size(), before.size());
        QCOMPARE(image.format(), before.format());
        const int apart = levelsApart(image, before);
        QVERIFY2(apart <= levels, qPrintable(QStringLiteral("%1 levels apart").arg(apart)));
    }

    // Drawings that Qt draws at once, though they once seemed dear: pens wider than the drawing;
    // text laid out above it; lines dashed in short or fine patterns; a page of text; large
    // gradients. Each is accepted and drawn in one pass, what a pass pays whatever its rows
    // (laying out text, dashing) paid once, to the very pixels the SVG reader draws.
    void drawnAtOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QRgb>("seen");
        const QRgb navy = qRgb(0, 0, 128);
        QTest::newRow("strokes wider than the drawing")
            << strokedLines(256, 2048, QStringLiteral("stroke-width=\"5000\"")) << navy;
        QTest::newRow("text above the drawing") << textsAt(900, 200, 2048, 10, -5000, 4000) << QRgb(0);
        QTest::newRow("lines dashed 3 2 1 2")
            << strokedLines(500, 2048, QStringLiteral("stroke-width=\"8\" stroke-dasharray=\"3 2 1 2\"")) << navy;
        QTest::newRow("lines dashed finely")
            << strokedLines(2000, 2048, QStringLiteral("stroke-width=\"2\" stroke-dasharray=\"0.5 0.5\"")) << navy;
        QTest::newRow("dashed lines")
            << strokedLines(3000, 2000, QStringLiteral("stroke-width=\"3\" stroke-dasharray=\"3 3\"")) << navy;
        QTest::newRow("a page of text") << texts(80, 200, 2000, 10) << qRgb(0, 0, 0);
        QTest::newRow("radial gradients") << gradientRects(100, 2000, RADIAL) << qRgb(255, 0, 0);
        const QByteArray backdrop = gradientRects(20, 2000, RADIAL);
        const QString shapes = QString::fromUtf8(backdrop.mid(backdrop.indexOf("<defs>")).chopped(6));
        QTest::newRow("text over gradients") << texts(25, 200, 2000, 10, shapes) << qRgb(0, 0, 0);
    }
    void drawnAtOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(QRgb, seen);
        const SvgDrawing drawing(content);
        const SvgDrawing::Plan plan = drawing.plan(drawing.size());
        QCOMPARE(plan.bandEnds, QVector<int>{drawing.size().height()});
        QString why;
        int bands = 0;
        const QImage image = drawing.draw(drawing.size(), &why, nullptr, [&](int) { ++bands; });
        QVERIFY2(!image.isNull(), qPrintable(why));
        QCOMPARE(bands, 1);
        // Something is drawn where something is to be seen, in the colour of what is seen, however
        // little it covers; nothing where nothing is.
        if (seen == 0) {
            QImage blank(image.size(), image.format());
            blank.fill(Qt::transparent);
            QCOMPARE(image, blank);
            return;
        }
        bool found = false;
        for (int y = 0; y < image.height() && !found; y += 8) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width() && !found; x += 8) {
                const QRgb pixel = qUnpremultiply(row[x]);
                found = qAlpha(pixel) > 0 && qAbs(qRed(pixel) - qRed(seen)) <= 2
                    && qAbs(qGreen(pixel) - qGreen(seen)) <= 2 && qAbs(qBlue(pixel) - qBlue(seen)) <= 2;
            }
        }
        QVERIFY(found);
        const QImage before = readerDecode(content);
        QCOMPARE(image.size(), before.size());
        QCOMPARE(image.format(), before.format());
        const int apart = levelsApart(image, before);
        QVERIFY2(apart == 0, qPrintable(QStringLiteral("%1 levels apart").arg(apart)));
    }

    // Qt lays a drawing's text out at every walk of it, whether what it lays out is drawn or not: a
    // drawing with text is drawn in the walk that prices it, not walked twice. Timed against the
    // SVG reader's own decode, in this process's CPU time.
    void textLaidOutOnce()
    {
        const QByteArray content = textsAt(300, 200, 2048, 10, -5000, 4000);
        const LeastSeconds least = leastSecondsByTurns([&]() { QVERIFY(!freshReaderDecode(content).isNull()); },
                                                       [&]() {
                                                           const SvgDrawing drawing(content);
                                                           QString why;
                                                           QVERIFY2(!drawing.draw(drawing.size(), &why).isNull(),
                                                                    qPrintable(why));
                                                       });
        const double bare = least.first;
        const double drawn = least.second;
        QVERIFY2(drawn < 1.4 * bare, qPrintable(QStringLiteral("%1 s against %2 s").arg(drawn).arg(bare)));
    }

    // A document of much text is drawn in pieces, each a whole document of the shared elements
    // and a run of the drawn ones, to the very pixels the SVG reader draws; where its elements may
    // depend on one another (named, picked by a style sheet, defined after use) or its text is not
    // UTF-8, it is drawn whole.
    void cutBetweenElements_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("cut");
        // Lines of text from far above the drawing down to its top rows, where the last are drawn.
        const auto captions = [](int count, const QString& more = QString()) {
            return textsAt(count, 100, 1000, 10, 124 - 24 * count, 24 * count, more);
        };
        const QString gradient = bodyOf(gradientRects(2, 1000, RADIAL));
        QTest::newRow("captions") << captions(250) << true;
        QTest::newRow("captions over gradients") << captions(250, gradient) << true;
        QString accented;
        for (int i = 0; i < 250; ++i)
            accented += QStringLiteral("<text x=\"10\" y=\"%1\" font-size=\"12\">%2</text>")
                            .arg(124 - 24 * 250 + i * 24)
                            .arg(QStringLiteral("Kelvane dessine \u00e9l\u00e8ves, \u00e7a \u2014 ").repeated(3));
        QTest::newRow("accented captions") << svg(1000, 1000, accented) << true;
        QTest::newRow("captions of references")
            << svg(1000, 1000, accented.replace(QStringLiteral("\u00e7a"), QStringLiteral("&#231;a &amp; &lt;b&gt;")))
            << true;
        QTest::newRow("entities declared")
            << QByteArray("<!DOCTYPE svg [<!ENTITY k \"Kelvane\">]>") + captions(250).replace("Kelvane", "&k;")
            << false;
        QTest::newRow("text too little to cut") << captions(150) << false;
        QString named = bodyOf(captions(250));
        named.replace(QStringLiteral("<text x=\"10\" y=\"100\""), QStringLiteral("<text id=\"t\" x=\"10\" y=\"100\""));
        QTest::newRow("a caption named") << svg(1000, 1000, named + QStringLiteral("<use xlink:href=\"#t\" y=\"5\"/>"))
                                                 .replace("<svg ", "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" ")
                                         << false;
        QTest::newRow("a style sheet")
            << captions(250, QStringLiteral("<style>text + text { fill: red }</style>")) << false;
        QTest::newRow("definitions last")
            << svg(1000, 1000, bodyOf(captions(250)) + gradient.left(gradient.indexOf(QLatin1String("<rect"))))
            << false;
        QTest::newRow("Latin-1") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + captions(250)
                                 << false;
    }
    void cutBetweenElements()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, cut);
        const SvgDrawing drawing(content);
        QVERIFY(drawing.isValid());
        QCOMPARE(drawing.pieces() > 1, cut);
        QString why;
        const QImage image = drawing.draw(drawing.size(), &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        const QImage before = readerDecode(content);
        QCOMPARE(image.size(), before.size());
        const int apart = levelsApart(image, before);
        QVERIFY2(apart == 0, qPrintable(QStringLiteral("%1 levels apart").arg(apart)));
    }

    // Qt lays out all of a document's text once it is asked to draw it, whatever is cancelled: a
    // cancel raised while the text is laid out is seen at the next piece, within a small part of
    // the time the SVG reader takes over the whole.
    void cancelSeenWithinText()
    {
        const QByteArray content = textsAt(900, 200, 2048, 10, -5000, 4000);
        double bare = 0;
        for (int run = 0; run < 2; ++run) {
            const auto start = std::chrono::steady_clock::now();
            QVERIFY(!readerDecode(content).isNull());
            const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            bare = run == 0 ? spent : std::min(bare, spent);
        }
        const SvgDrawing drawing(content);
        std::atomic<bool> cancelled(false);
        std::chrono::steady_clock::time_point raised;
        std::thread canceller([&]() {
            std::this_thread::sleep_for(std::chrono::duration<double>(bare / 8));
            raised = std::chrono::steady_clock::now();
            cancelled = true;
        });
        QString why;
        const QImage image = drawing.draw(drawing.size(), &why, &cancelled);
        const auto done = std::chrono::steady_clock::now();
        canceller.join();
        QVERIFY(image.isNull());
        QVERIFY(why.isEmpty());
        const double after = std::chrono::duration<double>(done - raised).count();
        QVERIFY2(after < bare / 5, qPrintable(QStringLiteral("%1 s after the cancel, against %2 s").arg(after).arg(bare)));
    }

    // What a drawing is priced at follows what Qt does to draw it: a pen by the pixels it covers
    // within the drawing, however far beyond it its outline lies; text by its glyphs drawn where
    // its lines lie, and only laid out elsewhere.
    void pricedByWhatIsDrawn_data()
    {
        QTest::addColumn<QByteArray>("one");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<double>("most");
        QTest::newRow("a pen ten times wider covers no more")
            << strokedLines(256, 2048, QStringLiteral("stroke-width=\"25000\""))
            << strokedLines(256, 2048, QStringLiteral("stroke-width=\"2500\"")) << 2.0;
        QTest::newRow("text above the drawing is only laid out")
            << textsAt(100, 200, 2048, 10, -5000, 4000) << textsAt(100, 200, 2048, 10, 20, 2000) << 0.2;
        QTest::newRow("text beside the drawing is only laid out")
            << textsAt(100, 200, 2048, -100000, 20, 2000) << textsAt(100, 200, 2048, 10, 20, 2000) << 0.2;
    }
    void pricedByWhatIsDrawn()
    {
        QFETCH(QByteArray, one);
        QFETCH(QByteArray, other);
        QFETCH(double, most);
        const SvgDrawing first(one);
        const SvgDrawing second(other);
        const qint64 cost = first.plan(first.size()).cost;
        const qint64 than = second.plan(second.size()).cost;
        QVERIFY2(cost <= most * than, qPrintable(QStringLiteral("%1 steps against %2").arg(cost).arg(than)));
    }

    // A wide pen along a diagonal covers a strip of the drawing, not its bounding box: it is
    // priced below filling that box with the same gradient, though the box is as tall and as wide.
    void diagonalStrokePricedByItsArea()
    {
        const QString paint = QStringLiteral("url(#g)");
        const QString defs = QStringLiteral(
            "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"><stop offset=\"0\" "
            "stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient></defs>");
        const SvgDrawing stroke(svg(2048, 2048, defs + QStringLiteral("<path fill=\"none\" stroke=\"%1\" "
                                                                       "stroke-width=\"10\" d=\"M0 0 L2048 2048\"/>")
                                                                    .arg(paint)));
        const SvgDrawing box(
            svg(2048, 2048, defs + QStringLiteral("<rect width=\"2048\" height=\"2048\" fill=\"%1\"/>").arg(paint)));
        const qint64 strokeCost = stroke.plan(stroke.size()).cost;
        const qint64 boxCost = box.plan(box.size()).cost;
        QVERIFY2(strokeCost < boxCost, qPrintable(QStringLiteral("%1 steps against %2").arg(strokeCost).arg(boxCost)));
    }

    // Qt's dasher passes over an edge that misses a band's rows at once: every band walks the
    // dashes of a zigzag of edges down the drawing, and only those of the few it crosses of one
    // across it.
    void dashedEdgesWalkedWhereTheyCross()
    {
        const QString dashes = QStringLiteral("stroke-width=\"2\" stroke-dasharray=\"2 2\"");
        const SvgDrawing across(zigzag(400, 2000, dashes));
        const SvgDrawing down(zigzag(400, 2000, dashes, Qt::Vertical));
        const qint64 acrossWalk = across.plan(across.size()).passCost;
        const qint64 downWalk = down.plan(down.size()).passCost;
        QVERIFY2(acrossWalk * 20 < downWalk, qPrintable(QStringLiteral("%1 steps against %2").arg(acrossWalk).arg(downWalk)));
    }

    // A drawing holding a shape dear enough to hold a cancel up is cut into bands, each holding at
    // most about BandCost of it, and paying what every band pays whatever its rows (dashing a
    // path). A cancel raised in the first band stops the drawing after it.
    void bandsWithinTheirCost_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("fewestBands");
        // One shape heavier than a band: its dashes are spread over the rows they cross.
        QTest::newRow("dashed path") << strokedPath(10, 2000, 2000,
                                                    QStringLiteral("stroke-width=\"1.5\" stroke-dasharray=\"0.1 0.1\""))
                                     << 3;
        QTest::newRow("dashed path in a strip")
            << strokedPath(10, 2000, 20, QStringLiteral("stroke-width=\"1.5\" stroke-dasharray=\"0.1 0.1\"")) << 2;
        QTest::newRow("wide path") << strokedPath(50, 2000, 2000, QStringLiteral("stroke-width=\"400\"")) << 4;
        // The captions are drawn with the priced walk, the path then drawn in bands.
        const QString wide = bodyOf(strokedPath(50, 2000, 2000, QStringLiteral("stroke-width=\"400\"")));
        QTest::newRow("captions under a wide path") << svg(2000, 2000, bodyOf(texts(10, 40, 2000, 10)) + wide) << 4;
    }
    void bandsWithinTheirCost()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, fewestBands);
        const SvgDrawing drawing(content);
        const SvgDrawing::Plan plan = drawing.plan(drawing.size());
        QVERIFY2(plan.bandEnds.size() >= fewestBands, qPrintable(QString::number(plan.bandEnds.size())));
        QVERIFY(plan.heaviest <= 3 * SvgDrawing::BandCost);
        QCOMPARE(plan.bandCosts.size(), plan.bandEnds.size());
        QCOMPARE(plan.bandEnds.last(), drawing.size().height());
        qint64 total = 0;
        for (int i = 0; i < plan.bandEnds.size(); ++i) {
            QVERIFY(plan.bandEnds[i] > (i == 0 ? 0 : plan.bandEnds[i - 1]));
            QVERIFY2(plan.bandCosts[i] >= plan.passCost && plan.bandCosts[i] <= plan.passCost + 3 * SvgDrawing::BandCost,
                     qPrintable(QStringLiteral("band %1: %2 steps").arg(i).arg(plan.bandCosts[i])));
            total += plan.bandCosts[i];
        }
        QVERIFY(qAbs(total - plan.cost) <= plan.bandCosts.size());

        std::atomic<bool> cancelled(false);
        QVector<int> drawn;
        QString why;
        QVERIFY(drawing.draw(drawing.size(), &why, &cancelled, [&](int row) {
                           drawn.append(row);
                           cancelled = true;
                       }).isNull());
        QCOMPARE(drawn, plan.bandEnds.mid(0, 1));
        QVERIFY(why.isEmpty());
    }

    // One path of wide curves, or of many dashed lines, is one call of the drawing, as long as Qt
    // takes to stroke it whole: it is drawn in bands, each as dear as the rows it holds really are,
    // so that a cancel waits for a small part of the renderer's own pass at most (from band to band,
    // in the thread's time on the CPU in its own work: what the system spends giving it memory left
    // out). A cancel raised at a band stops the drawing there; drawn to its end, it has the very
    // pixels of the renderer's pass.
    void cancelSeenWithinOneCall_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("wide curves, one path") << SvgKinds::wideCurves(2, SvgKinds::OnePath);
        QTest::newRow("one line of wide curves") << SvgKinds::curvesInOneLine(2, QString());
        QTest::newRow("one line of wide curves, dashed")
            << SvgKinds::curvesInOneLine(1, QStringLiteral("stroke-dasharray=\"120 40\""));
        // Its curves crowded into the middle rows, and a line from the top down to them and on to
        // the bottom: the rows where the curves lie hold nearly all the work.
        QString crowded = QStringLiteral("M1024 0 L1024 960");
        for (int i = 0; i < 160; ++i)
            crowded += QStringLiteral(" C%1 %2 %3 %4 %5 %6")
                           .arg((i * 389) % 2048)
                           .arg(900 + (i * 37) % 250)
                           .arg((i * 701) % 2048)
                           .arg(900 + (i * 61) % 250)
                           .arg(i % 2 == 0 ? 2048 : 0)
                           .arg(900 + (i * 83) % 250);
        crowded += QStringLiteral(" L1024 2048");
        QTest::newRow("wide curves crowded in one line")
            << svg(2048, 2048,
                   QStringLiteral("<path fill=\"none\" stroke=\"teal\" stroke-width=\"90\" d=\"%1\"/>").arg(crowded));
        QTest::newRow("one line of wide curves, round joins")
            << SvgKinds::curvesInOneLine(2, QStringLiteral("stroke-linejoin=\"round\" stroke-linecap=\"round\""));
        // Qt dashes the whole path in every band, whatever rows the band holds. The lines fill
        // whole rows, where Qt's rasterizer gives a band the pixels of its one pass wherever the
        // band lies.
        QTest::newRow("full-width lines dashed 0.5 0.5, one path")
            << SvgKinds::fullWidthLines(2048, 4096,
                                        QStringLiteral("stroke=\"navy\" stroke-width=\"2\" stroke-dasharray=\"0.5 0.5\""),
                                        SvgKinds::OnePath);
    }
    void cancelSeenWithinOneCall()
    {
        QFETCH(QByteArray, content);
        // The pass and the drawing by turns, the least of each kept: a burst of the machine's
        // other load slows one run, not all of them.
        QImage floorImage;
        QImage image;
        const SvgDrawing drawing(content);
        QString why;
        double floor = 0;
        double longest = 0;
        int bands = 0;
        for (int run = 0; run < 3; ++run) {
            const double start = userSeconds();
            floorImage = readerDecode(content);
            const double spent = userSeconds() - start;
            floor = run == 0 ? spent : std::min(floor, spent);
            QVERIFY(!floorImage.isNull());

            QVector<double> seen;
            image = drawing.draw(drawing.size(), &why, nullptr, [&](int) { seen.append(userSeconds()); });
            QVERIFY2(!image.isNull(), qPrintable(why));
            bands = seen.size();
            QVERIFY2(bands >= 4, qPrintable(QStringLiteral("%1 bands").arg(bands)));
            double runLongest = 0;
            for (int i = 1; i < bands; ++i)
                runLongest = std::max(runLongest, seen[i] - seen[i - 1]);
            longest = run == 0 ? runLongest : std::min(longest, runLongest);
        }
        // Within a third of the pass: the bands of one long line are unequal, its longest a
        // quarter of the pass in the sanitizer tree at times.
        QVERIFY2(longest <= floor / 3, qPrintable(QStringLiteral("a band of %1 s of %2, against a pass of %3 s")
                                                       .arg(longest)
                                                       .arg(bands)
                                                       .arg(floor)));
        const int apart = levelsApart(image, floorImage);
        QVERIFY2(apart == 0, qPrintable(QStringLiteral("%1 levels apart").arg(apart)));

        std::atomic<bool> cancelled(false);
        int drawn = 0;
        const int middle = bands / 2;
        QVERIFY(drawing.draw(drawing.size(), &why, &cancelled, [&](int) {
                           if (++drawn == middle)
                               cancelled = true;
                       }).isNull());
        QCOMPARE(drawn, middle);
        QVERIFY(why.isEmpty());
    }
};

QTEST_MAIN(TestSvgDrawing)
#include "tst_svgdrawing.moc"
