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
