#include <QtTest>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <atomic>

#include "document/pictures/cancellablepainting.h"

namespace {

const QSize SIZE(120, 90);

QImage blank()
{
    QImage image(SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A scene of one kind of call, in the states a drawing sets.
void paint(QPainter& painter, int kind)
{
    painter.setRenderHint(QPainter::Antialiasing);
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
        pen.setDashPattern({3, 2, 1, 2});
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        for (int i = 0; i < 12; ++i)
            painter.drawLine(QLineF(i * 9, 0, 119 - i * 7, 89));
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLines(QVector<QLine>{QLine(0, 45, 119, 45), QLine(60, 0, 60, 89)});
        break;
    }
    case 2:
        painter.setOpacity(0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::darkGreen);
        painter.drawRects(QVector<QRectF>{QRectF(4.5, 4.5, 40, 30), QRectF(30, 20, 70, 50)});
        painter.setBrush(Qt::magenta);
        painter.drawEllipse(QRectF(50, 10, 60, 70));
        painter.drawPoints(QPolygonF(QVector<QPointF>{QPointF(2, 2), QPointF(117, 87)}));
        break;
    case 3: {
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
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(Qt::darkMagenta);
        painter.drawText(QPointF(4, 30), QStringLiteral("Kelvane"));
        painter.scale(0.5, 0.5);
        painter.drawText(QPointF(10, 150), QStringLiteral("draws"));
        break;
    }
    case 5: {
        QLinearGradient gradient(0, 0, 120, 90);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, QColor(0, 0, 255, 100));
        painter.setClipRect(QRect(10, 10, 80, 60));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRect(0, 0, 120, 90);
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Xor);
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
        QVERIFY(direct != blank());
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
        through.fillRect(QRect(0, 0, 60, 90), Qt::red);
        QVERIFY(!painting.stopped());
        cancelled = true;
        through.fillRect(QRect(60, 0, 60, 90), Qt::blue);
        through.drawLine(0, 0, 119, 89);
        cancelled = false;
        through.drawEllipse(QRect(10, 10, 40, 40));
        through.end();
        QVERIFY(painting.stopped());
        QCOMPARE(gated, first);
    }
};

QTEST_MAIN(TestCancellablePainting)
#include "tst_cancellablepainting.moc"
