/*
 * Checks that painting through a CancellablePainting gives the same pixels as painting straight on
 * an image, and that a raised cancel flag stops it. Each test draws the same calls twice, once
 * with a QPainter on a plain image and once with a QPainter on a CancellablePainting that wraps a
 * second image and an atomic flag, then compares the two images. Both painters are ended before
 * the images are compared. One test does this for scenes of different calls, one for dashed paths
 * cut to a band of rows, and one raises the flag between calls.
 */
#include <QtTest>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <atomic>

#include "document/pictures/cancellablepainting.h"

// QFETCH and addColumn need the path type known to Qt's meta-type system, and the macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QPainterPath)

namespace {

// The scenes and paths below are laid out for this size; the last band of rows ends at its height
// of 90.
const QSize SIZE(120, 90);

QImage blank()
{
    // A new QImage has undefined pixels, so without the fill two images painted alike could still
    // differ.
    QImage image(SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A scene of one kind of call, in the states a drawing sets.
void paint(QPainter& painter, int kind)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The numbers are the "kind" column of paintedAsOnTheImage_data(), so a new scene needs a case
    // here and a row there. A number without a case paints nothing.
    switch (kind) {
    case 0: {
        QPainterPath path(QPointF(5, 80));
        path.cubicTo(20, -30, 90, 120, 110, 10);
        path.closeSubpath();
        painter.translate(3.5, 2);
        painter.rotate(7);
        painter.setPen(QPen(Qt::darkBlue, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(200, 120, 40, 180));
        painter.drawPath(path);
        break;
    }
    case 1: {
        QPen pen(Qt::red, 3);
        // Dash lengths count in pen widths: at width 3 this is 9 pixels on, 6 off, 3 on, 6 off.
        // Flat caps keep them so, where square ones would add 1.5 at each end.
        pen.setDashPattern({3, 2, 1, 2});
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        for (int i = 0; i < 12; ++i)
            painter.drawLine(QLineF(i * 9, 0, 119 - i * 7, 89));
        // Width 0 is a cosmetic pen, one pixel wide under any transform.
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLines(QVector<QLine>{QLine(0, 45, 119, 45), QLine(60, 0, 60, 89)});
        break;
    }
    case 2:
        painter.setOpacity(0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::darkGreen);
        // The two overlap from x 30 to 44.5 and y 20 to 34.5, where two coats at opacity 0.6 leave
        // an alpha of 1 - 0.4 * 0.4 = 0.84.
        painter.drawRects(QVector<QRectF>{QRectF(4.5, 4.5, 40, 30), QRectF(30, 20, 70, 50)});
        painter.setBrush(Qt::magenta);
        painter.drawEllipse(QRectF(50, 10, 60, 70));
        painter.drawPoints(QPolygonF(QVector<QPointF>{QPointF(2, 2), QPointF(117, 87)}));
        break;
    case 3: {
        // The last edge, from (90, 85) back to (10, 10), crosses the second near (61, 57), so the
        // outline cuts itself. The polyline is neither closed nor filled, whatever brush is set.
        const QPolygonF polygon(QVector<QPointF>{QPointF(10, 10), QPointF(110, 30), QPointF(20, 80), QPointF(90, 85)});
        painter.setPen(QPen(Qt::blue, 1.5));
        painter.setBrush(Qt::yellow);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
        painter.drawPolygon(polygon.translated(5, 0), Qt::WindingFill);
        painter.drawPolyline(polygon.translated(0, 4));
        painter.drawConvexPolygon(QPolygonF(QVector<QPointF>{QPointF(60, 5), QPointF(80, 20), QPointF(60, 35)}));
        break;
    }
    case 4: {
        QFont font;
        // A size in pixels, not points, doesn't depend on the resolution a paint device reports,
        // so both devices get the same glyph size.
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(Qt::darkMagenta);
        painter.drawText(QPointF(4, 30), QStringLiteral("Kelvane"));
        // The scale applies to position and font alike: the second text starts at (5, 75) with a
        // pixel size of 11.
        painter.scale(0.5, 0.5);
        painter.drawText(QPointF(10, 150), QStringLiteral("draws"));
        break;
    }
    case 5: {
        QLinearGradient gradient(0, 0, 120, 90);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, QColor(0, 0, 255, 100));
        // The rectangle covers the whole image, yet only x 10 to 90 and y 10 to 70 may take the
        // gradient.
        painter.setClipRect(QRect(10, 10, 80, 60));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRect(0, 0, 120, 90);
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Xor);
        // With the clip off, this reaches past the gradient to x 110 and y 80. Xor leaves plain
        // cyan over transparent pixels, and less of it the more opaque the gradient is beneath.
        painter.fillRect(QRectF(60, 40, 50, 40), Qt::cyan);
        break;
    }
    }
}

}

class TestCancellablePainting : public QObject
{
    Q_OBJECT

private slots:
    // Every kind of call a drawing makes, with its state (transforms, pens and dashes, brushes and
    // gradients, opacity, clips, composition, text), gives the very pixels it gives painted on the
    // image itself.
    void paintedAsOnTheImage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("curved path, turned") << 0;
        QTest::newRow("dashed and thin lines") << 1;
        QTest::newRow("translucent rectangles, ellipse, points") << 2;
        QTest::newRow("polygons and a polyline") << 3;
        QTest::newRow("text, scaled") << 4;
        QTest::newRow("gradient in a clip, composition") << 5;
    }
    void paintedAsOnTheImage()
    {
        QFETCH(int, kind);
        QImage direct = blank();
        QPainter onImage(&direct);
        paint(onImage, kind);
        onImage.end();

        QImage gated = blank();
        std::atomic<bool> cancelled(false);
        CancellablePainting painting(&gated, &cancelled);
        QPainter through(&painting);
        paint(through, kind);
        through.end();
        QVERIFY(!painting.stopped());
        // Two empty images would compare equal as well, so the scene must have left a mark.
        QVERIFY(direct != blank());
        QCOMPARE(gated, direct);
    }

    // A dashed path of many subpaths, drawn into a band of rows, is stroked from the subpaths
    // that reach the band: the band has the very pixels it has with the whole path stroked,
    // whatever the pen's joins, caps, offset and gradient, the path's curves and fill and the
    // transform, and wherever the band lies.
    void dashedPathInABand_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<QPen>("pen");
        QTest::addColumn<QBrush>("brush");
        QTest::addColumn<QTransform>("transform");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("rows");
        // Full-width lines closer than the pen is wide, so that each band's outlines overlap.
        QPainterPath lines;
        for (int i = 0; i < 60; ++i) {
            lines.moveTo(0, 1.5 * i + 0.3);
            lines.lineTo(120, 1.5 * i + 0.3);
        }
        // Short zigzags and curves among them; and with a long diagonal.
        QPainterPath mixed;
        // The products taken modulo scatter the zigzags in a fixed way, the same in each run.
        // Every fourth subpath goes on into a curve that can lead far from its zigzag: the one for
        // i = 4 starts at (53, 7) and ends at (94, 26).
        for (int i = 0; i < 30; ++i) {
            mixed.moveTo(5 + (i * 37) % 100, (i * 23) % 85);
            mixed.lineTo(10 + (i * 37) % 100, (i * 23) % 85 + 3);
            mixed.lineTo(15 + (i * 37) % 100, (i * 23) % 85);
            if (i % 4 == 0)
                mixed.cubicTo(30, (i * 7) % 90, 60, (i * 13) % 90, 90 + i % 20, (i * 29) % 90);
        }
        // The lines with a small curve among them, away from the edges of their box.
        QPainterPath curl = lines;
        curl.moveTo(50, 50);
        curl.cubicTo(70, 40, 40, 70, 60, 55);
        QPainterPath crossed = mixed;
        crossed.moveTo(0, 0);
        crossed.lineTo(119, 89);
        const auto dashed = [](const QBrush& brush, double width, const QVector<qreal>& pattern, Qt::PenCapStyle cap,
                               Qt::PenJoinStyle join) {
            QPen pen(brush, width, Qt::CustomDashLine, cap, join);
            pen.setDashPattern(pattern);
            return pen;
        };
        // Here 0 to 1 spans the bounding box of the shape painted. If the box were taken from just
        // the subpaths near the band, it would shrink and the colours would shift.
        QLinearGradient across(0, 0, 1, 1);
        across.setCoordinateMode(QGradient::ObjectBoundingMode);
        across.setColorAt(0, Qt::red);
        across.setColorAt(1, QColor(0, 0, 255, 120));
        const QPen fine = dashed(Qt::darkBlue, 2, {0.5, 0.5}, Qt::FlatCap, Qt::SvgMiterJoin);
        // Pairs of first row and row count: a single row, the top edge, a thin band inside, and
        // one that runs to the last row.
        for (const auto& [top, rows] : {std::pair{0, 1}, std::pair{0, 7}, std::pair{31, 5}, std::pair{44, 46}}) {
            QTest::addRow("fine dashes on near lines, rows %d+%d", top, rows)
                << lines << fine << QBrush() << QTransform() << top << rows;
            QPen mitered = dashed(Qt::black, 3, {4, 1, 1, 1}, Qt::SquareCap, Qt::MiterJoin);
            // The limit counts in pen widths, so a sharp corner may reach up to 36 pixels. A
            // subpath whose points lie outside the band can still paint in it.
            mitered.setMiterLimit(12);
            QTest::addRow("fine dashes on near lines and a curl, rows %d+%d", top, rows)
                << curl << fine << QBrush() << QTransform() << top << rows;
            QTest::addRow("mitered zigzags, curves and a diagonal, rows %d+%d", top, rows)
                << crossed << mitered << QBrush() << QTransform() << top << rows;
            QPen offset = dashed(QColor(0, 90, 0, 160), 4, {3, 2}, Qt::RoundCap, Qt::RoundJoin);
            // Also in pen widths: the pattern starts 5.2 pixels in, which leaves 6.8 of the first
            // 12-pixel dash.
            offset.setDashOffset(1.3);
            QTest::addRow("round dashes set off, filled, rows %d+%d", top, rows)
                << mixed << offset << QBrush(QColor(250, 200, 0, 120)) << QTransform() << top << rows;
            QTest::addRow("gradient over the path's box, rows %d+%d", top, rows)
                << mixed << dashed(across, 2.5, {2, 2}, Qt::FlatCap, Qt::BevelJoin) << QBrush(across) << QTransform()
                << top << rows;
            QTest::addRow("turned and squeezed, rows %d+%d", top, rows)
                << lines << dashed(Qt::darkRed, 3, {1, 1}, Qt::FlatCap, Qt::SvgMiterJoin) << QBrush()
                << QTransform().translate(60, -10).rotate(25).scale(1, 0.6) << top << rows;
            QPen cosmetic = dashed(Qt::black, 3, {2, 1}, Qt::FlatCap, Qt::MiterJoin);
            // Width and dashes stay in device pixels under the uneven scale, so the pen's reach
            // must not be scaled with the path.
            cosmetic.setCosmetic(true);
            QTest::addRow("cosmetic pen, scaled, rows %d+%d", top, rows)
                << mixed << cosmetic << QBrush() << QTransform::fromScale(0.7, 1.3) << top << rows;
        }
    }
    void dashedPathInABand()
    {
        QFETCH(QPainterPath, path);
        QFETCH(QPen, pen);
        QFETCH(QBrush, brush);
        QFETCH(QTransform, transform);
        QFETCH(int, top);
        QFETCH(int, rows);
        const auto draw = [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            // The shift comes first so that it acts last on the points: transform places the path
            // in the scene, then scene row top moves to row 0 of the band. The other way round,
            // the shift would be turned and scaled too.
            painter.translate(0, -top);
            painter.setTransform(transform, true);
            painter.setPen(pen);
            painter.setBrush(brush);
            painter.drawPath(path);
        };
        // The image is only as high as the band, so its own edges cut off the rest of the fully
        // stroked path.
        QImage direct(SIZE.width(), rows, QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        QPainter onImage(&direct);
        draw(onImage);
        onImage.end();

        QImage gated(direct.size(), direct.format());
        gated.fill(Qt::transparent);
        std::atomic<bool> cancelled(false);
        CancellablePainting painting(&gated, &cancelled);
        QPainter through(&painting);
        draw(through);
        through.end();
        QCOMPARE(gated, direct);
    }

    // A cancel raised between two calls drops the second and every later one.
    void droppedOnceCancelled()
    {
        QImage first = blank();
        QPainter onImage(&first);
        onImage.fillRect(QRect(0, 0, 60, 90), Qt::red);
        onImage.end();

        QImage gated = blank();
        std::atomic<bool> cancelled(false);
        CancellablePainting painting(&gated, &cancelled);
        QPainter through(&painting);
        // This call comes before the cancel and must stay, as the red half is all that the
        // reference image holds.
        through.fillRect(QRect(0, 0, 60, 90), Qt::red);
        QVERIFY(!painting.stopped());
        cancelled = true;
        through.fillRect(QRect(60, 0, 60, 90), Qt::blue);
        through.drawLine(0, 0, 119, 89);
        // Lowering the flag doesn't resume painting: the stop is kept, the ellipse is dropped too,
        // and stopped() stays true.
        cancelled = false;
        through.drawEllipse(QRect(10, 10, 40, 40));
        through.end();
        QVERIFY(painting.stopped());
        QCOMPARE(gated, first);
    }
};

QTEST_MAIN(TestCancellablePainting)
#include "tst_cancellablepainting.moc"
