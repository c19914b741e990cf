/*
 * Checks two export widgets through what a user would see or select. The preview button is grabbed
 * as an image and its pixels compared with the expected picture area and the checker behind it,
 * for pictures that load and one that does not. The combo box is searched, switched and trimmed by
 * entry text, with a signal spy counting the selection changes.
 */
#include <QtTest>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "export/imagepreviewbutton.h"
#include "export/textsearchablecombobox.h"

namespace {

const QRgb Red = qRgb(255, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Grey = qRgb(0xcc, 0xcc, 0xcc);

// Accepts only the two exact colours, so a blended pixel, such as the edge of a letter, does not
// pass as checker.
bool isChecker(QRgb pixel)
{
    return pixel == White || pixel == Grey;
}

}

class TestExportWidgets : public QObject
{
    Q_OBJECT

private slots:
    void previewIsCentredAndScaledDown_data()
    {
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<QRect>("drawn");

        // The button is 200 by 120, so 400 by 100 halves to 200 by 50 and (120 - 50) / 2 leaves 35
        // rows above it.
        QTest::newRow("wide, scaled down") << QSize(400, 100) << QRect(0, 35, 200, 50);
        QTest::newRow("small, kept") << QSize(50, 50) << QRect(75, 35, 50, 50);
        QTest::newRow("tall, scaled down") << QSize(100, 240) << QRect(75, 0, 50, 120);
    }
    void previewIsCentredAndScaledDown()
    {
        QFETCH(QSize, imageSize);
        QFETCH(QRect, drawn);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mark.png"));
        QImage red(imageSize, QImage::Format_ARGB32);
        red.fill(Red);
        QVERIFY(red.save(path));

        ImagePreviewButton button;
        button.resize(200, 120);
        button.setOpacity(1.0);
        button.setPixmap(path);
        QCOMPARE(button.fileName(), path);
        QCOMPARE(button.image().size(), imageSize);

        // RGB32 pixels read back fully opaque, which lets them compare equal to the qRgb()
        // constants.
        const QImage shown = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(200, 120));
        // One pixel in from each edge, clear of the button's outline and of edges softened by
        // scaling.
        const QRect inner = drawn.adjusted(1, 1, -1, -1);
        for (const QPoint& p : {inner.topLeft(), inner.bottomRight(), inner.center()})
            QCOMPARE(shown.pixel(p), Red);
        // Just outside the drawn image, inside the button's outline, the checker shows.
        if (drawn.top() > 1)
            QVERIFY(isChecker(shown.pixel(drawn.center().x(), drawn.top() - 1)));
        if (drawn.left() > 1)
            QVERIFY(isChecker(shown.pixel(drawn.left() - 1, drawn.center().y())));
        // bottom() is the last row inside the rectangle, 84 for the wide picture. The tall one
        // ends at 119, the button's last row, and is skipped.
        if (drawn.bottom() < 118)
            QVERIFY(isChecker(shown.pixel(drawn.center().x(), drawn.bottom() + 1)));

        // The picture stays set, so only the opacity can bring the checker back at its centre.
        button.setOpacity(0.0);
        const QImage hidden = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(isChecker(hidden.pixel(drawn.center())));
    }

    void unreadableImageShowsOnlyTheChecker()
    {
        ImagePreviewButton button;
        button.resize(200, 120);
        button.setText(QStringLiteral("Watermark"));
        button.setOpacity(1.0);
        button.setPixmap(QStringLiteral("/no/such/image.png"));
        // The path is kept even though loading it failed.
        QCOMPARE(button.fileName(), QStringLiteral("/no/such/image.png"));
        QVERIFY(button.image().isNull());
        const QImage shown = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Covers everything but the one pixel outline, so the button's text, if painted, would
        // fail here too.
        for (int y = 1; y < 119; ++y) {
            for (int x = 1; x < 199; ++x)
                QVERIFY2(isChecker(shown.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
        // The checker's tile: white top left, grey beside and below it.
        QCOMPARE(shown.pixel(4, 4), White);
        QCOMPARE(shown.pixel(12, 4), Grey);
        QCOMPARE(shown.pixel(4, 12), Grey);
    }

    void comboFindsEntriesByExactText()
    {
        TextSearchableComboBox combo;
        combo.addItems({"Current Frame", "Animation", "Custom", "Animation"});
        QCOMPARE(combo.indexOfText(QStringLiteral("Custom")), 2);
        QCOMPARE(combo.indexOfText(QStringLiteral("custom")), -1);
        // Of the duplicates at 1 and 3, the first is found.
        QCOMPARE(combo.indexOfText(QStringLiteral("Animation")), 1);

        combo.setCurrentIndex(2);
        // Created after the selection moved to 2, so that change is not counted.
        QSignalSpy changed(&combo, qOverload<int>(&QComboBox::currentIndexChanged));
        // A text that matches nothing keeps the selection and returns the current index, without a
        // signal.
        QCOMPARE(combo.setCurrentText(QStringLiteral("current frame")), 2);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(combo.setCurrentText(QStringLiteral("Current Frame")), 0);
        QCOMPARE(changed.count(), 1);

        // Removes only the first match: Current Frame, Custom and the second Animation remain, the
        // last now at 2.
        combo.removeItem(QStringLiteral("Animation"));
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(2), QStringLiteral("Animation"));
        combo.removeItem(QStringLiteral("Missing"));
        QCOMPARE(combo.count(), 3);
        // By index this time: Current Frame goes and Custom moves up to 0.
        combo.removeItem(0);
        QCOMPARE(combo.itemText(0), QStringLiteral("Custom"));
    }
};

QTEST_MAIN(TestExportWidgets)
#include "tst_exportwidgets.moc"
