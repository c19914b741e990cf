/*
 * Checks the palette dock and the small widgets around it: number texts, the tool combo, the
 * shared zoom, sheet thumbnails and the about box. Most tests build just the widget they need,
 * without a main window. Two things are shared outside the widgets: the tool test puts its dock
 * into EditorContext::palette, which the settings read and which has to be cleared again, and the
 * thumbnail tests write real files that a document must have taken in before the icon provider is
 * asked.
 */
#include <QtTest>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "app/aboutdialog.h"
#include "canvas/editorcontext.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/palettedockwidget.h"
#include "panels/paletteiconprovider.h"
#include "panels/significantspinbox.h"
#include "panels/spritesheetlistview.h"
#include "panelfixture.h"
#include "support/testsupport.h"

class TestPaletteDock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void significantDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << 5 << "1.5";
        QTest::newRow("2") << 2.0 << 5 << "2";
        // With no decimals there is no point in the text, and the zeros of 100 must survive the
        // trimming.
        QTest::newRow("100, no point") << 100.0 << 0 << "100";
        QTest::newRow("0") << 0.0 << 3 << "0";
        QTest::newRow("-0.25") << -0.25 << 4 << "-0.25";
        // Twelve decimals are set, yet the text stops after the ninth digit.
        QTest::newRow("cut at nine") << 0.123456789012 << 12 << "0.123456789";
        // Two decimals would give "10.00"; the zeros after the point go and the one before it
        // stays, so the result is not "1".
        QTest::newRow("tens keep their zero") << 10.0 << 2 << "10";
    }
    void significantDigits()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        SignificantSpinBox box;
        // Fixes the decimal point as a dot, whatever the language of the machine.
        box.setLocale(QLocale::c());
        // Range and decimals come before the value, because a spin box clamps and rounds on
        // setValue. With Qt's defaults of 99.99 and two decimals, 100 would become 99.99 and 1/8
        // would lose its last digit.
        box.setRange(-1000, 1000);
        box.setDecimals(decimals);
        box.setValue(value);
        QCOMPARE(box.textFromValue(value), text);
        QCOMPARE(box.text(), text);
    }

    // The chosen tool shows black on orange, the others in the normal colour; the canvas asks
    // the settings what an Alt + click makes.
    void toolComboChoosesWhatAltClickMakes()
    {
        PaletteDockWidget dock;
        // The settings find the chosen tool through this pointer, so it must be set before
        // equippedType() is asked.
        EditorContext::palette = &dock;
        dock.show();
        QCOMPARE(KelvaneSettings::equippedType(), 0x10001);
        // Down moves the combo from its first entry to its second, taking the same path as a
        // user's choice; setToolIndex further down covers the choice made from code.
        QTest::keyClick(dock.ui.comboBox, Qt::Key_Down);
        QCOMPARE(dock.ui.comboBox->currentText(), QStringLiteral("create box"));
        QCOMPARE(KelvaneSettings::equippedType(), 0x10003);
        QCOMPARE(dock.ui.comboBox->itemData(1, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
        QCOMPARE(dock.ui.comboBox->itemData(1, Qt::BackgroundRole).value<QColor>(), QColor(241, 151, 44));
        // The two entries that are not chosen must have their normal text colour and a fully
        // transparent background, so the first one has to lose its highlight.
        for (int other : {0, 2}) {
            QCOMPARE(dock.ui.comboBox->itemData(other, Qt::ForegroundRole).value<QColor>(), dock.toolTextColor);
            QCOMPARE(dock.ui.comboBox->itemData(other, Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255, 0));
        }
        dock.setToolIndex(2);
        QCOMPARE(KelvaneSettings::equippedType(), 0x10004);
        // No chosen entry gives the same type as no palette at all, which the last line of this
        // test checks.
        dock.setToolIndex(-1);
        QCOMPARE(KelvaneSettings::equippedType(), 0x10000);
        // The dock is a local object, so the pointer must be cleared before it goes out of scope.
        EditorContext::palette = nullptr;
        QCOMPARE(KelvaneSettings::equippedType(), 0x10000);
    }

    void reloadWithoutAProjectDoesNothing()
    {
        PaletteDockWidget dock;
        dock.show();
        // Nothing was loaded, so both the dock and the file tree must still be without a model
        // afterwards.
        QTest::mouseClick(dock.ui.reloadImagesButton, Qt::LeftButton);
        QVERIFY(!dock.model());
        QVERIFY(!dock.fileview()->model());
    }

    // Zooming the frame list zooms the file tree too.
    void framesAndFilesShareTheZoom()
    {
        PaletteDockWidget dock;
        SpriteSheetListView* frames = dock.ui.spriteAndSpriteSheetWidget->ui.spriteSheetView;
        frames->setZoom(120);
        QCOMPARE(dock.fileview()->zoom, 120);
        QCOMPARE(dock.fileview()->iconSize(), QSize(120, 120));
    }

    void sheetThumbnails_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("thumbnail");
        // The longer side is brought down to 128 and the shape kept: 1024 x 256 is divided by 8
        // and gives 128 x 32. A 64 x 64 sheet already fits and is not enlarged.
        QTest::newRow("wide sheet") << "sheet.json" << QSize(1024, 256) << QSize(128, 32);
        QTest::newRow("small sheet") << "sheet.json" << QSize(64, 64) << QSize(64, 64);
    }
    void sheetThumbnails()
    {
        QFETCH(QString, sheet);
        QFETCH(QSize, picture);
        QFETCH(QSize, thumbnail);
        ProjectFolder folder;
        MainDocument document(folder.path);
        folder.image("sheet.png", picture.width(), picture.height(), Qt::white);
        // One 8 x 8 frame is enough of a sheet; "meta" names the picture, which was written just
        // before so that it is there when the sheet is appended.
        folder.text(sheet, "{\"frames\": {\"a\": {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, \"h\": 8}, "
                           "\"sourceSize\": {\"w\": 8, \"h\": 8}, \"spriteSourceSize\": {\"x\": 0, \"y\": 0, \"w\": 8, \"h\": 8}}}, "
                           "\"meta\": {\"image\": \"sheet.png\"}}");
        document.fixture.document.spriteSheetCollection()->appendSpriteSheet(folder.path + sheet, true);
        PaletteIconProvider provider;
        const QIcon icon = provider.icon(QFileInfo(folder.path + sheet));
        // Asks for more than any thumbnail here measures. QIcon does not scale pixmaps up, so the
        // size that comes back is the thumbnail's own.
        const QImage shown = icon.pixmap(200, 200).toImage();
        QCOMPARE(shown.size(), thumbnail);
        // The dotted frame runs along the edge; the inside keeps the sheet's picture.
        QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(QColor(shown.pixel(thumbnail.width() / 2, thumbnail.height() / 2)), QColor(Qt::white));
        QCOMPARE(icon.pixmap(200, 200, QIcon::Selected).size(), thumbnail);
    }

    // Only a lower-case "json" makes a sheet thumbnail.
    void upperCaseSuffixGetsThePlatformIcon()
    {
        ProjectFolder folder;
        MainDocument document(folder.path);
        folder.image("sheet.png", 64, 64, Qt::white);
        folder.text("sheet.JSON", "{\"frames\": {\"a\": {\"frame\": {\"x\": 0, \"y\": 0, \"w\": 8, \"h\": 8}, "
                                  "\"sourceSize\": {\"w\": 8, \"h\": 8}}}, \"meta\": {\"image\": \"sheet.png\"}}");
        document.fixture.document.spriteSheetCollection()->appendSpriteSheet(folder.path + "sheet.JSON", true);
        const QIcon icon = PaletteIconProvider().icon(QFileInfo(folder.path + "sheet.JSON"));
        // The 64-pixel picture would give a 64-pixel thumbnail, so a width of 16 or less shows
        // that the sheet's picture was not used.
        QVERIFY(icon.pixmap(200, 200).width() <= 16);
    }

    void aboutDialogForm()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Kelvane"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.label->text(), QStringLiteral("release 10"));
        QVERIFY(dialog.label_4->pixmap(Qt::ReturnByValue).width() > 0);
        QVERIFY(dialog.label_3->wordWrap());
        dialog.show();
        // OK has to close the dialog as well as set its result, and both are checked.
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestPaletteDock)
#include "tst_palettedock.moc"
