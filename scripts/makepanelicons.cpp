// Draws the file palette's and the pivot editor's icons and the about box's logo into
// resources/images/. Run once; the output is committed. Build:
//   g++ -std=c++17 -fPIC makepanelicons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/makepanelicons
//   QT_QPA_PLATFORM=offscreen /tmp/makepanelicons resources/images
#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <functional>

namespace {

const QColor INK(30, 26, 24);
const QColor ORANGE(255, 160, 47);
const QColor PAPER(238, 238, 232);
const QColor GREEN(90, 180, 90);

QString outDir;

void save(const char* name, int width, int height, qreal unit, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(unit, unit);
        draw(p);
    }
    image.save(QDir(outDir).filePath(QString::fromLatin1(name)));
}

// A bone: a tapering blade from a round joint.
void bone(QPainter& p, QPointF from, QPointF to, qreal joint)
{
    const QPointF along = to - from;
    const QPointF across(-along.y() * 0.18, along.x() * 0.18);
    p.setPen(QPen(INK, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ORANGE);
    p.drawPolygon(QPolygonF({from + across, to, from - across}));
    p.setBrush(PAPER);
    p.drawEllipse(from, joint, joint);
}

// The pivot preset glyph: a square frame with the pivot's dot at (x, y) in 0..1.
void preset(QPainter& p, qreal x, qreal y)
{
    p.setPen(QPen(QColor(170, 170, 170), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 16, 16));
    p.setPen(QPen(INK, 1));
    p.setBrush(ORANGE);
    p.drawEllipse(QPointF(4 + 16 * x, 4 + 16 * y), 3.2, 3.2);
}

}

// A small green plus in the lower right corner, for "add" commands.
void plusBadge(QPainter& p)
{
    p.setPen(QPen(INK, 1.2));
    p.setBrush(GREEN);
    p.drawEllipse(QPointF(17.5, 17.5), 6, 6);
    p.setPen(QPen(PAPER, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
    p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
}

// A strip of film: a dark band with sprocket holes and one frame.
void film(QPainter& p, QRectF band)
{
    p.setPen(QPen(INK, 1.2));
    p.setBrush(QColor(60, 60, 64));
    p.drawRoundedRect(band, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(PAPER);
    for (qreal x = band.left() + 2; x + 2 < band.right(); x += 4) {
        p.drawRect(QRectF(x, band.top() + 1.2, 2, 2));
        p.drawRect(QRectF(x, band.bottom() - 3.2, 2, 2));
    }
    p.setBrush(ORANGE);
    p.drawRect(QRectF(band.left() + 3, band.top() + 4.5, band.width() - 6, band.height() - 9));
}

// A sheet of paper with a folded corner.
void page(QPainter& p, QRectF sheet, const QColor& fill)
{
    p.setPen(QPen(INK, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    const qreal fold = 4;
    p.drawPolygon(QPolygonF({sheet.topLeft(), QPointF(sheet.right() - fold, sheet.top()),
                             QPointF(sheet.right(), sheet.top() + fold), sheet.bottomRight(), sheet.bottomLeft()}));
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);

    save("boneicon.png", 16, 16, 16 / 24.0, [](QPainter& p) { bone(p, QPointF(6, 18), QPointF(21, 4), 3.5); });

    save("arrow_refresh.png", 16, 16, 16 / 24.0, [](QPainter& p) {
        for (int half = 0; half < 2; ++half) {
            p.save();
            p.translate(12, 12);
            p.rotate(180 * half);
            p.translate(-12, -12);
            QPainterPath arc;
            arc.arcMoveTo(QRectF(4, 4, 16, 16), 200);
            arc.arcTo(QRectF(4, 4, 16, 16), 200, 120);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(INK, 5, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(arc);
            p.setPen(QPen(GREEN, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(arc);
            p.setPen(QPen(INK, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(GREEN);
            p.drawPolygon(QPolygonF({QPointF(16, 19), QPointF(22, 12), QPointF(23, 21)}));
            p.restore();
        }
    });

    const struct {
        const char* name;
        qreal x;
        qreal y;
    } presets[] = {{"boxtl.png", 0, 0},   {"boxtr.png", 1, 0},   {"boxbl.png", 0, 1},
                   {"boxbr.png", 1, 1},   {"boxmid.png", 0.5, 0.5}};
    for (const auto& glyph : presets)
        save(glyph.name, 16, 16, 16 / 24.0, [&glyph](QPainter& p) { preset(p, glyph.x, glyph.y); });
    // The edge middles: one glyph for top and bottom, one for left and right.
    save("boxhoriz.png", 16, 16, 16 / 24.0, [](QPainter& p) {
        preset(p, 0.5, 0);
        p.drawEllipse(QPointF(12, 20), 3.2, 3.2);
    });
    save("boxvert.png", 16, 16, 16 / 24.0, [](QPainter& p) {
        preset(p, 0, 0.5);
        p.drawEllipse(QPointF(20, 12), 3.2, 3.2);
    });

    // The animation list's buttons.
    save("entity_add.png", 16, 16, 16 / 24.0, [](QPainter& p) {
        bone(p, QPointF(4, 16), QPointF(15, 3), 3);
        plusBadge(p);
    });
    save("film_add.png", 16, 16, 16 / 24.0, [](QPainter& p) {
        film(p, QRectF(1.5, 3, 17, 14));
        plusBadge(p);
    });
    save("page_clone..png", 16, 16, 16 / 24.0, [](QPainter& p) {
        page(p, QRectF(2, 2, 13, 16), QColor(200, 200, 195));
        page(p, QRectF(8, 6, 13, 16), PAPER);
    });
    save("exportbox.png", 16, 16, 16 / 24.0, [](QPainter& p) {
        p.setPen(QPen(ORANGE, 1.8, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 18, 18));
        bone(p, QPointF(7, 17), QPointF(17, 7), 2.5);
    });

    // The about box's logo: the mark's bone over a dark disc beside the name.
    save("kelvane_logosFINALnormal.png", 480, 160, 1, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 46));
        p.drawEllipse(QRectF(14, 14, 132, 132));
        bone(p, QPointF(44, 112), QPointF(120, 40), 14);
        QFont font(QStringLiteral("Sans"));
        font.setPixelSize(74);
        font.setBold(true);
        p.setFont(font);
        QLinearGradient fill(0, 40, 0, 120);
        fill.setColorAt(0, QColor(250, 250, 245));
        fill.setColorAt(1, QColor(190, 230, 228));
        p.setPen(QPen(QBrush(fill), 1));
        p.drawText(QRectF(160, 20, 320, 120), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Kelvane"));
    });
    return 0;
}
