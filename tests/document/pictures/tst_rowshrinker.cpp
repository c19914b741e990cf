#include <QtTest>

#include "document/pictures/rowshrinker.h"

namespace {

// A picture of the format with a different value at every pixel; indexed ones have a table of
// opaque, half-clear and clear colours, of count entries.
QImage picture(QImage::Format format, int count)
{
    QImage image(37, 23, format);
    if (count > 0) {
        QVector<QRgb> table;
        for (int i = 0; i < count; ++i)
            table << qRgba(i * 7 & 0xff, i * 13 & 0xff, 255 - i, i % 3 == 0 ? 255 : i % 3 == 1 ? 128 : 0);
        image.setColorTable(table);
    }
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < image.bytesPerLine(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            line[i] = uchar(seed >> 24);
        }
    }
    // Opaque where the format has no alpha.
    return image.convertToFormat(format);
}

}

class TestRowShrinker : public QObject
{
    Q_OBJECT

private slots:
    // A row of a picture of any format shrinks as its premultiplied pixels do, read one by one; an
    // index past the colour table is a clear pixel.
    void rowsOfAnyFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("colours");
        QTest::addColumn<QSize>("target");
        QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << 256 << QSize(5, 4);
        QTest::newRow("Indexed8, same size") << int(QImage::Format_Indexed8) << 256 << QSize(37, 23);
        QTest::newRow("Indexed8, short table") << int(QImage::Format_Indexed8) << 200 << QSize(5, 4);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << 0 << QSize(5, 4);
        QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8) << 0 << QSize(5, 4);
        QTest::newRow("Mono") << int(QImage::Format_Mono) << 2 << QSize(5, 4);
        QTest::newRow("MonoLSB") << int(QImage::Format_MonoLSB) << 2 << QSize(5, 4);
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 0 << QSize(5, 4);
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << 0 << QSize(36, 1);
        QTest::newRow("RGBA8888, converted by Qt") << int(QImage::Format_RGBA8888) << 0 << QSize(5, 4);
    }
    void rowsOfAnyFormat()
    {
        QFETCH(int, format);
        QFETCH(int, colours);
        QFETCH(QSize, target);
        const QImage source = picture(QImage::Format(format), colours);
        QCOMPARE(int(source.format()), format);
        RowShrinker byRows(source.size(), target);
        RowShrinker byPixels(source.size(), target);
        QVector<QRgb> line(source.width());
        for (int y = 0; y < source.height(); ++y) {
            byRows.addRow(source, y);
            for (int x = 0; x < source.width(); ++x)
                line[x] = !colours || source.pixelIndex(x, y) < colours ? qPremultiply(source.pixel(x, y)) : 0;
            byPixels.addRow(line.constData());
        }
        QCOMPARE(byRows.result(), byPixels.result());
        QImage clear(target, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        QVERIFY(byRows.result() != clear);
    }
};

QTEST_MAIN(TestRowShrinker)
#include "tst_rowshrinker.moc"
