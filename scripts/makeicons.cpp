// Draws the main window's and the timeline dock's icons into
// resources/images/. Run once; the output is committed. Build:
//   g++ -std=c++17 -fPIC makeicons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/makeicons
//   QT_QPA_PLATFORM=offscreen /tmp/makeicons resources/images
#include <QtCore/QDir>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>

namespace {

// Paints a set of PNG icons with QPainter and writes them to the directory named on the command
// line. main sets outDir, then calls save once per icon with a file name, a pixel size and a
// callback that does the drawing. Callbacks work in a square of 24 by 24 units whatever the pixel
// size. The shape helpers set their own pen and brush, and apart from arrow they leave them set,
// so whatever is drawn next must choose its own or inherit them. Later shapes cover earlier ones,
// which makes the order of calls part of each picture.
const QColor INK(30, 26, 24);
const QColor ORANGE(255, 160, 47);
const QColor PAPER(238, 238, 232);
const QColor BLUE(80, 140, 210);
const QColor GREEN(90, 180, 90);
const QColor RED(210, 60, 50);

// Set by main before the first save, which joins it to each file name.
QString outDir;

// The painter is scaled by size / 24, so callbacks never deal in pixels: at size 32 one unit is
// 1.33 pixels and the centre (12, 12) lands on pixel 16.
void save(const char* name, int size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so this fill is what makes the unpainted parts
    // transparent.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, and so ends painting on the image, before the file
        // is written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        draw(p);
    }
    image.save(QDir(outDir).filePath(QString::fromLatin1(name)));
}

// Sets the pen only and leaves the brush to the caller. The width is in icon units: 1.2 in the
// 32-pixel icon comes out as 1.6 pixels.
void ink(QPainter& p, qreal width = 1.4)
{
    p.setPen(QPen(INK, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A closed outline through the points.
QPainterPath outline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon does not join the last point to the first; without this the stroke would lack one
    // edge.
    path.closeSubpath();
    return path;
}

void page(QPainter& p, qreal x, qreal y)
{
    ink(p);
    p.setBrush(PAPER);
    p.drawPath(outline({{x, y}, {x + 10, y}, {x + 15, y + 5}, {x + 15, y + 19}, {x, y + 19}}));
    // Two edges inside the cut corner turn it into a folded flap. A polyline is not filled, so the
    // brush plays no part.
    p.drawPolyline(QPolygonF({QPointF(x + 10, y), QPointF(x + 10, y + 5), QPointF(x + 15, y + 5)}));
}

void folder(QPainter& p)
{
    ink(p);
    p.setBrush(QColor(230, 180, 70));
    p.drawPath(outline({{2, 5}, {9, 5}, {11, 7}, {21, 7}, {21, 19}, {2, 19}}));
    p.setBrush(QColor(250, 205, 100));
    // The front is drawn over the back. It shares the bottom corners at x = 2 and x = 21, but its
    // top edge is shifted right to x = 23, which makes the folder look open.
    p.drawPolygon(QPolygonF({QPointF(2, 19), QPointF(5, 10), QPointF(23, 10), QPointF(21, 19)}));
}

void disk(QPainter& p)
{
    ink(p);
    p.setBrush(BLUE);
    p.drawPath(outline({{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}}));
    p.setBrush(PAPER);
    p.drawRect(QRectF(6, 3, 11, 6));
    p.setBrush(QColor(60, 60, 70));
    // The label spans y = 13 to 21, so the dots and pluses that other icons add at y = 17 sit on
    // its middle line.
    p.drawRect(QRectF(6, 13, 12, 8));
}

// Describes only the arrow that points right. For back, the translation and the negative scale map
// x to 24 - x, so the tip at x = 22 moves to x = 2.
void arrow(QPainter& p, bool back)
{
    // Keeps the mirroring, the pen and the brush from reaching what the caller draws next.
    p.save();
    if (back) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(5, 18);
    path.cubicTo(5, 9, 12, 7, 16, 9);
    // The same curve is stroked twice, 5 wide in dark and then 3 wide in colour, which leaves a
    // rim of 1 unit on each side.
    p.setPen(QPen(INK, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(back ? ORANGE : GREEN, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    ink(p);
    p.setBrush(back ? ORANGE : GREEN);
    p.drawPolygon(QPolygonF({QPointF(14, 4), QPointF(22, 10), QPointF(13, 14)}));
    p.restore();
}

void swatch(QPainter& p, const QColor& colour)
{
    ink(p);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
}

// A glossy round transport button with a white glyph.
void glass(QPainter& p, const std::function<void(QPainter&)>& glyph)
{
    // The bright centre lies above the disc's own centre at (12, 12), so the light seems to fall
    // from above. The disc's lowest point is 15 units away, past the radius of 14, and simply
    // keeps the end colour.
    QRadialGradient shine(12, 8, 14);
    shine.setColorAt(0, QColor(120, 120, 125));
    shine.setColorAt(1, QColor(40, 40, 44));
    p.setPen(QPen(QColor(15, 15, 15), 1));
    p.setBrush(shine);
    p.drawEllipse(QRectF(1, 1, 22, 22));
    // Glyph callbacks rely on this state: no outline and a light fill, so they need only draw
    // shapes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    glyph(p);
}

void magnet(QPainter& p)
{
    QPainterPath path;
    path.moveTo(5, 4);
    path.lineTo(5, 13);
    // The arc's rectangle has its leftmost point at (5, 13), where the line ended. Qt counts
    // angles counter-clockwise, so 180 degrees from there runs through the bottom at (12, 20) to
    // (19, 13).
    path.arcTo(QRectF(5, 6, 14, 14), 180, 180);
    path.lineTo(19, 4);
    // drawPath fills open paths too; with a brush set, the gap between the legs would be painted.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(INK, 6, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(path);
    p.setPen(QPen(RED, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(path);
    // The pole tips reuse the width of 4 and the flat caps, so they cover the red exactly and
    // leave the dark rim visible.
    p.setPen(QPen(PAPER, 4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5, 4), QPointF(5, 8));
    p.drawLine(QPointF(19, 4), QPointF(19, 8));
}

void speaker(QPainter& p)
{
    // The shape ends at x = 12, which leaves the right half free for the cross or the wave drawn
    // by the callers.
    ink(p);
    p.setBrush(PAPER);
    p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20), QPointF(7, 15),
                             QPointF(3, 15)}));
}

// Fills nearly the whole icon, so it has to be drawn first. The inset of 0.5 puts the border of
// width 1 exactly between 0 and 1 at the edge.
void box(QPainter& p)
{
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(50, 50, 50));
    p.drawRect(QRectF(0.5, 0.5, 23, 23));
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Creates missing parent folders as well, and an existing folder is no error.
    QDir().mkpath(outDir);

    // The program's own mark: an orange bone over a dark disc.
    save("kelvane_ICON_FINAL32.png", 32, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 50, 50));
        p.drawEllipse(QRectF(0.5, 0.5, 23, 23));
        ink(p, 1.2);
        p.setBrush(ORANGE);
        p.drawPolygon(QPolygonF({QPointF(5, 17), QPointF(8, 13), QPointF(19, 5), QPointF(11, 16)}));
        p.setBrush(PAPER);
        // Drawn after the blade so that the joint covers its broad end.
        p.drawEllipse(QPointF(6.5, 16.5), 2.8, 2.8);
    });
    save("page_white.png", 24, [](QPainter& p) { page(p, 4.5, 2.5); });
    save("folder.png", 24, folder);
    save("folder_go.png", 24, [](QPainter& p) {
        folder(p);
        ink(p);
        p.setBrush(GREEN);
        p.drawPolygon(QPolygonF({QPointF(11, 12), QPointF(16, 12), QPointF(16, 9), QPointF(22, 14.5),
                                 QPointF(16, 20), QPointF(16, 17), QPointF(11, 17)}));
    });
    save("disk.png", 24, disk);
    save("diskdotdotdot.png", 24, [](QPainter& p) {
        disk(p);
        // disk leaves the ink pen set, which would put a dark outline round each small dot.
        p.setPen(Qt::NoPen);
        p.setBrush(ORANGE);
        // Centres at x = 8, 12 and 16.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(8 + i * 4, 17), 1.5, 1.5);
    });
    save("diskplusplus.png", 24, [](QPainter& p) {
        disk(p);
        p.setPen(QPen(ORANGE, 2, Qt::SolidLine, Qt::RoundCap));
        // Two pluses, centred on x = 9 and x = 15, with arms 2 units long.
        for (int i = 0; i < 2; ++i) {
            const qreal x = 9 + i * 6;
            p.drawLine(QPointF(x - 2, 17), QPointF(x + 2, 17));
            p.drawLine(QPointF(x, 15), QPointF(x, 19));
        }
    });
    save("arrow_undo.png", 24, [](QPainter& p) { arrow(p, true); });
    save("arrow_redo.png", 24, [](QPainter& p) { arrow(p, false); });
    save("cut.png", 24, [](QPainter& p) {
        p.setPen(QPen(QColor(200, 200, 205), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 2), QPointF(15, 15));
        p.drawLine(QPointF(16, 2), QPointF(9, 15));
        ink(p, 2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(RED, 2));
        // The blades end at (9, 15) and (15, 15), about 3.6 units from the ring centres, so rings
        // of radius 3.5 meet them.
        p.drawEllipse(QPointF(7, 18), 3.5, 3.5);
        p.drawEllipse(QPointF(17, 18), 3.5, 3.5);
    });
    save("delete.png", 24, [](QPainter& p) {
        ink(p);
        p.setBrush(RED);
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        p.setPen(QPen(PAPER, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(16, 16));
        p.drawLine(QPointF(16, 8), QPointF(8, 16));
    });
    save("arrow_in.png", 24, [](QPainter& p) {
        p.setPen(QPen(BLUE, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // One arrow, from the upper left towards the middle, is drawn at 0, 90, 180 and 270
        // degrees. With the origin moved to the centre, (-9, -9) is (3, 3) on the icon. Without
        // save and restore the moves and turns would add up.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(90 * i);
            p.drawLine(QPointF(-9, -9), QPointF(-3.5, -3.5));
            p.drawPolyline(QPolygonF({QPointF(-7.5, -3), QPointF(-3, -3), QPointF(-3, -7.5)}));
            p.restore();
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ORANGE);
        p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
    });
    save("white.png", 24, [](QPainter& p) { swatch(p, Qt::white); });
    save("black.png", 24, [](QPainter& p) {
        swatch(p, Qt::black);
        // The dark ink outline hardly shows against black, so a grey line is laid over it.
        p.setPen(QPen(QColor(140, 140, 140), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
    });
    save("grey.png", 24, [](QPainter& p) { swatch(p, QColor(128, 128, 128)); });
    save("colorbg.png", 24, [](QPainter& p) {
        QConicalGradient wheel(12, 12, 0);
        // Seven stops give the hues 0, 60 and so on to 300, then 360 % 360 = 0. The last equals
        // the first, so the wheel closes without a seam, and fromHsv never gets 360, which it
        // rejects.
        for (int i = 0; i <= 6; ++i)
            wheel.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 240));
        ink(p);
        p.setBrush(wheel);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
    });
    save("rotatemagnet.png", 24, [](QPainter& p) {
        p.setPen(QPen(BLUE, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree: from 30 degrees, beside the arrowhead,
        // counter-clockwise by 240 to the bottom.
        p.drawArc(QRectF(2, 2, 20, 20), 30 * 16, 240 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(BLUE);
        p.drawPolygon(QPolygonF({QPointF(20.5, 1.5), QPointF(21.5, 9), QPointF(14.5, 6)}));
        p.save();
        // Shifting before scaling keeps the shift in icon units. The magnet's legs at x = 5 and 19
        // land at 8.5 and 15.5, inside the arc.
        p.translate(6, 7);
        p.scale(0.5, 0.5);
        magnet(p);
        p.restore();
    });
    save("toolbarHandle.png", 24, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 120));
        // Five dots, at y = 3, 7, 11, 15 and 19.
        for (int y = 3; y < 22; y += 4)
            p.drawEllipse(QPointF(12, y), 1.1, 1.1);
    });

    save("glassPlayerStart.png", 24, [](QPainter& p) {
        glass(p, [](QPainter& g) {
            g.drawRect(QRectF(7, 7, 2.2, 10));
            g.drawPolygon(QPolygonF({QPointF(17, 7), QPointF(17, 17), QPointF(9.5, 12)}));
        });
    });
    save("glassPlayerRW.png", 24, [](QPainter& p) {
        glass(p, [](QPainter& g) {
            g.drawPolygon(QPolygonF({QPointF(12, 7.5), QPointF(12, 16.5), QPointF(5, 12)}));
            g.drawPolygon(QPolygonF({QPointF(19, 7.5), QPointF(19, 16.5), QPointF(12, 12)}));
        });
    });
    save("glassPlayerRight.png", 24, [](QPainter& p) {
        // The corners average to (12, 12), so the triangle looks centred on the disc although its
        // box is not.
        glass(p, [](QPainter& g) { g.drawPolygon(QPolygonF({QPointF(9, 6.5), QPointF(9, 17.5), QPointF(18, 12)})); });
    });
    save("glassPlayerPause.png", 24, [](QPainter& p) {
        glass(p, [](QPainter& g) {
            g.drawRect(QRectF(8, 7, 3, 10));
            g.drawRect(QRectF(13, 7, 3, 10));
        });
    });
    save("glassPlayerFF.png", 24, [](QPainter& p) {
        glass(p, [](QPainter& g) {
            // The rewind glyph mirrored about x = 12.
            g.drawPolygon(QPolygonF({QPointF(5, 7.5), QPointF(5, 16.5), QPointF(12, 12)}));
            g.drawPolygon(QPolygonF({QPointF(12, 7.5), QPointF(12, 16.5), QPointF(19, 12)}));
        });
    });
    save("glassPlayerEnd.png", 24, [](QPainter& p) {
        glass(p, [](QPainter& g) {
            // The start glyph mirrored about x = 12: the tip at 9.5 becomes 14.5 and the bar
            // begins at 14.8.
            g.drawPolygon(QPolygonF({QPointF(7, 7), QPointF(7, 17), QPointF(14.5, 12)}));
            g.drawRect(QRectF(14.8, 7, 2.2, 10));
        });
    });
    save("magnet.png", 24, magnet);
    save("control_repeat.png", 24, [](QPainter& p) {
        p.setPen(QPen(GREEN, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(5, 13), QPointF(5, 7), QPointF(17, 7)}));
        // The first line turned by 180 degrees about (12, 12), so (5, 13) becomes (19, 11). The
        // arrowheads pair up in the same way.
        p.drawPolyline(QPolygonF({QPointF(19, 11), QPointF(19, 17), QPointF(7, 17)}));
        p.setPen(Qt::NoPen);
        p.setBrush(GREEN);
        p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(21, 7), QPointF(16, 11)}));
        p.drawPolygon(QPolygonF({QPointF(8, 13), QPointF(3, 17), QPointF(8, 21)}));
    });
    save("speakerMuteBox.png", 24, [](QPainter& p) {
        box(p);
        speaker(p);
        p.setPen(QPen(RED, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 9), QPointF(20, 15));
        p.drawLine(QPointF(20, 9), QPointF(14, 15));
    });
    save("ScrubBox.png", 24, [](QPainter& p) {
        box(p);
        speaker(p);
        p.setPen(QPen(ORANGE, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawPolyline(QPolygonF({QPointF(14, 12), QPointF(15.5, 8), QPointF(17, 16), QPointF(18.5, 9),
                                  QPointF(20, 12)}));
    });
    save("checkinbox.png", 24, [](QPainter& p) {
        ink(p);
        p.setBrush(PAPER);
        p.drawRect(QRectF(4, 4, 16, 16));
        p.setPen(QPen(GREEN, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 12), QPointF(11, 16), QPointF(17, 7)}));
    });
    save("uncheckinbox.png", 24, [](QPainter& p) {
        ink(p);
        p.setBrush(PAPER);
        // The same square as in checkinbox.png, so the box does not jump when one icon replaces
        // the other.
        p.drawRect(QRectF(4, 4, 16, 16));
    });
    return 0;
}
