/*
 * Paints tiny pixmaps pixel by pixel, enlarges them with the 2x and 3x scalers and checks the
 * exact size and colours that come out. The second argument of a scaler is its number of passes,
 * so the sides grow by 2 or 3 to that power. Pixels travel as flat lists, row by row, both into
 * pixmapOf and out of pixelsOf, so an expected result can be written as a picture.
 */
#include <QtTest>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include "export/scalerx.h"

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

QPixmap pixmapOf(const QSize& size, const QVector<QRgb>& pixels)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int i = 0; i < pixels.size(); ++i)
        image.setPixel(i % size.width(), i / size.width(), pixels[i]);
    return QPixmap::fromImage(image);
}

QVector<QRgb> pixelsOf(const QImage& image)
{
    QVector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels << image.pixel(x, y);
    }
    return pixels;
}

}

class TestScalerX : public QObject
{
    Q_OBJECT

private slots:
    void sizesAndOpacity()
    {
        // Half transparent in, opaque out (a pixmap keeps no colour under alpha 0).
        const QImage one = scalerX::scaleImage2x(pixmapOf(QSize(1, 1), {qRgba(255, 0, 255, 128)}), 2);
        QCOMPARE(one.size(), QSize(4, 4));
        // Two passes of 2x turn 1 x 1 into 4 x 4, hence 16 equal pixels.
        QCOMPARE(pixelsOf(one), QVector<QRgb>(16, qRgb(255, 0, 255)));

        QImage noise(10, 7, QImage::Format_ARGB32);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 10; ++x)
                noise.setPixel(x, y, (x * 7 + y * 3) % 4 == 0 ? qRgba(255, 0, 0, 128) : qRgb(0, 0, 200));
        }
        const QImage big = scalerX::scaleImage3x(QPixmap::fromImage(noise), 2);
        QCOMPARE(big.size(), QSize(90, 63));
        const QVector<QRgb> pixels = pixelsOf(big);
        const QSet<QRgb> colors(pixels.begin(), pixels.end());
        // Comparing sets ignores where the pixels lie: one blended shade would add a third member
        // and fail.
        QCOMPARE(colors, (QSet<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 200)}));

        QVERIFY(scalerX::scaleImage2x(pixmapOf(QSize(1, 1), {White}), 0).isNull());
        QVERIFY(scalerX::scaleImage3x(QPixmap(), 1).isNull());
    }

    // A corner pixel is rounded off where its neighbours meet; a lone pixel stays square.
    void edgesStayHard()
    {
        const QImage corner = scalerX::scaleImage2x(pixmapOf(QSize(2, 2), {White, White, White, Black}), 1);
        // Black fills the bottom right 2 x 2 block except for its inner pixel (2, 2), which turns
        // white.
        QCOMPARE(pixelsOf(corner), (QVector<QRgb>{White, White, White, White,
                                                   White, White, White, White,
                                                   White, White, White, Black,
                                                   White, White, Black, Black}));

        const QImage lone = scalerX::scaleImage3x(
            pixmapOf(QSize(3, 3), {White, White, White, White, Black, White, White, White, White}), 1);
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                // Source pixel (1, 1) covers 3 to 5 on both axes.
                const bool middle = x >= 3 && x < 6 && y >= 3 && y < 6;
                QCOMPARE(lone.pixel(x, y), middle ? Black : White);
            }
        }
    }
};

QTEST_MAIN(TestScalerX)
#include "tst_scalerx.moc"
