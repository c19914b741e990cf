/*
 * Paints solid red watermarks onto plain white frames and reads the pixels back, so that a
 * position or size is judged by what was drawn as well as by what the watermark reports. A table
 * of sizes, aspect flags and position names feeds one placement check on a 200 by 100 frame.
 * Further checks reuse one watermark over frames of different sizes, blend a faint one and paint
 * one that has no image.
 */
#include <QtTest>

#include "export/exportwatermark.h"

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The rectangle of red pixels in the frame.
QRect markIn(const QImage& frame)
{
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel. The result is
    // the bounding box of the red, so gaps inside it go unnoticed, and a frame without red gives a
    // null rectangle.
    QRect found;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.pixelColor(x, y) == QColor(Qt::red))
                found |= QRect(x, y, 1, 1);
    return found;
}

}

// The watermark over exported frames: where it lands and how it is scaled, drawn pixels.
class TestExportWatermark : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QSize>("mark");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<QSize>("drawn");
        const int keep = ExportSettings::WatermarkKeep, shrink = ExportSettings::WatermarkShrink,
                  expand = ExportSettings::WatermarkExpand;
        QTest::newRow("keep tl") << QSize(50, 20) << keep << true << "tl" << QPoint(0, 0) << QSize(50, 20);
        QTest::newRow("keep m") << QSize(50, 20) << keep << true << "m" << QPoint(75, 40) << QSize(50, 20);
        QTest::newRow("keep br") << QSize(50, 20) << keep << true << "br" << QPoint(150, 80) << QSize(50, 20);
        QTest::newRow("keep t") << QSize(50, 20) << keep << true << "t" << QPoint(75, 0) << QSize(50, 20);
        QTest::newRow("keep l") << QSize(50, 20) << keep << true << "l" << QPoint(0, 40) << QSize(50, 20);
        // Half pixels are dropped: (200 - 51) / 2 = 74.5 gives 74 and (100 - 21) / 2 = 39.5 gives
        // 39.
        QTest::newRow("odd centres left") << QSize(51, 21) << keep << true << "m" << QPoint(74, 39) << QSize(51, 21);
        // A kept mark may overhang the frame, so its corner goes negative: (200 - 300) / 2 = -50
        // and (100 - 300) / 2 = -100.
        QTest::newRow("larger kept") << QSize(300, 300) << keep << true << "m" << QPoint(-50, -100) << QSize(300, 300);
        QTest::newRow("larger shrunk") << QSize(300, 300) << shrink << true << "m" << QPoint(50, 0) << QSize(100, 100);
        QTest::newRow("smaller not shrunk") << QSize(50, 20) << shrink << true << "m" << QPoint(75, 40) << QSize(50, 20);
        // The tighter side decides the factor: 200 / 50 = 4 against 100 / 20 = 5, so 4 gives 200
        // by 80 with 10 rows left free above.
        QTest::newRow("expanded with aspect") << QSize(50, 20) << expand << true << "m" << QPoint(0, 10) << QSize(200, 80);
        QTest::newRow("expanded without") << QSize(50, 20) << expand << false << "m" << QPoint(0, 0) << QSize(200, 100);
        // The factor 200 / 300 turns a height of 50 into 33.3, drawn as 33.
        QTest::newRow("wide shrunk") << QSize(300, 50) << shrink << true << "tl" << QPoint(0, 0) << QSize(200, 33);
        // Position names are case sensitive, and an unknown one falls back to the centre.
        QTest::newRow("upper case is no name") << QSize(50, 20) << keep << true << "BR" << QPoint(75, 40) << QSize(50, 20);
    }
    void placement()
    {
        QFETCH(QSize, mark);
        QFETCH(int, size);
        QFETCH(bool, keepAspect);
        QFETCH(QString, position);
        QFETCH(QPoint, corner);
        QFETCH(QSize, drawn);
        ExportWatermark watermark(filled(mark, Qt::red), ExportSettings::WatermarkSize(size), keepAspect, position, 100);
        QImage frame = filled(QSize(200, 100), Qt::white);
        watermark.paint(&frame);
        // Read only after painting, because the frame's size reaches the watermark through
        // paint().
        QCOMPARE(watermark.corner(), corner);
        QCOMPARE(watermark.preparedSize(), drawn);
        // Clipped to the frame, since an overhanging mark leaves only its inner part: 300 by 300
        // at (-50, -100) covers the whole frame.
        QCOMPARE(markIn(frame), QRect(corner, drawn) & frame.rect());
    }

    // A frame of another size gets the watermark placed for its own size, also when kept.
    void placedAgainForEachFrameSize()
    {
        ExportWatermark watermark(filled(QSize(50, 20), Qt::red), ExportSettings::WatermarkKeep, true,
                                  QStringLiteral("br"), 100);
        QImage large = filled(QSize(200, 100), Qt::white);
        watermark.paint(&large);
        QCOMPARE(markIn(large), QRect(150, 80, 50, 20));
        QImage small = filled(QSize(100, 50), Qt::white);
        watermark.paint(&small);
        QCOMPARE(markIn(small), QRect(50, 30, 50, 20));
        // Back to the first size, so a placement left over from the small frame would show.
        QImage again = filled(QSize(200, 100), Qt::white);
        watermark.paint(&again);
        QCOMPARE(markIn(again), QRect(150, 80, 50, 20));
    }

    void opacityAndNoImage()
    {
        ExportWatermark faint(filled(QSize(10, 10), Qt::black), ExportSettings::WatermarkKeep, true,
                              QStringLiteral("tl"), 33.333);
        QImage frame = filled(QSize(20, 20), Qt::white);
        faint.paint(&frame);
        // A third of black over white leaves 255 * (1 - 0.33333) = 170; the tolerance of one
        // allows for rounding.
        QVERIFY(qAbs(frame.pixelColor(0, 0).red() - 170) <= 1);
        QCOMPARE(frame.pixelColor(15, 15), QColor(Qt::white));

        // A null image must leave the frame untouched, even in a mode that may scale it up.
        ExportWatermark none(QImage(), ExportSettings::WatermarkShrinkOrExpand, true, QStringLiteral("m"), 100);
        QImage untouched = filled(QSize(20, 20), Qt::white);
        none.paint(&untouched);
        QCOMPARE(untouched, filled(QSize(20, 20), Qt::white));
    }
};

QTEST_MAIN(TestExportWatermark)
#include "tst_exportwatermark.moc"
