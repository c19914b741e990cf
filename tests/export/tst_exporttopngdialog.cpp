#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/kelxdata.h"
#include "document/pictures/imagelimits.h"
#include "document/longjob.h"
#include "export/animationlengthtreeview.h"
#include "export/exporttopngdialog.h"
#include "export/imagepreviewbutton.h"
#include "export/textsearchablecombobox.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "panels/significantspinbox.h"
#include "support/editorstart.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// The example open in the editor, and the export dialog opened as its menu opens it.
struct DialogExample : ExampleStart
{
    DialogExample()
    {
        instance()->onionBefore = 100;
        instance()->onionAfter = 200;
        open();
    }
    void open()
    {
        dialog = new ExportToPngDialog(window, EditorContext::mainScene->animation());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    }
    EntityInstance* instance() const { return EditorContext::mainScene->entityInstance(-1); }
    QString path(const QString& name) const { return out.filePath(name); }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }
    QPushButton* ok() const { return dialog->ui.buttonBox->button(QDialogButtonBox::Ok); }

    ScriptedPrompts prompts;
    QTemporaryDir out;
    QPointer<ExportToPngDialog> dialog;
};

// Types a value into a field and finishes the edit with Return.
void typeInto(QAbstractSpinBox* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Types a value into a field and leaves it with Tab: Return would also press the
// dialog's default button.
void typeAndLeave(QAbstractSpinBox* field, const QString& text)
{
    // Focus moves, and so ends the edit, only in the active window.
    field->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(field->window()));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// Chooses an entry of a combo box with the keyboard.
void choose(QComboBox* combo, const QString& text)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// Chooses "custom rect..." and types a box of the size from the origin, leaving each field
// with Tab.
void typeCustomBox(ExportToPngDialog* dialog, int width, int height)
{
    choose(dialog->ui.sourceRectComboBox, QStringLiteral("custom rect..."));
    typeAndLeave(dialog->ui.sourceRectLeftSpinBox, QStringLiteral("0"));
    typeAndLeave(dialog->ui.sourceRectTopSpinBox, QStringLiteral("0"));
    typeAndLeave(dialog->ui.sourceRectRightSpinBox, QString::number(width - 1));
    typeAndLeave(dialog->ui.sourceRectBottomSpinBox, QString::number(height - 1));
}

// Clicks a check box or radio button on its indicator.
void toggle(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// The note the dialog shows about a GIF's frame timing; empty while none shows.
QString gifNote(ExportToPngDialog* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(QStringLiteral("GIF"))
            && label->text().contains(QStringLiteral("20 ms")))
            return label->text();
    return QString();
}

QStringList items(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}

// The export dialog: its fields, the rules between them, what it remembers, and its OK.
class TestExportToPngDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::isolateSettings();
        QSettings().clear();
        KelvaneSettings::pixelArtMode = false;
    }

    void freshSettings()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        QVERIFY(dialog->ui.separateImagesRadio->isChecked());
        QCOMPARE(dialog->ui.keyframeIntervalSpinBox->value(), 16);
        QCOMPARE(dialog->ui.keyframeImagesSpinBox->value(), 62);
        QCOMPARE(dialog->ui.keyframeFpsSpinBox->text(), QStringLiteral("~62.5"));
        QCOMPARE(dialog->ui.keyframeFpsExtraInfoLabel->text(), QStringLiteral("trimming 8 ms"));
        QCOMPARE(dialog->ui.horizSizeSpinBox->value(), 1);
        QVERIFY(dialog->ui.outputPngConstrainProportionsCheckBox->isChecked());
        QCOMPARE(dialog->ui.outputPngWidthSpinBox->value(), 100.0);
        QCOMPARE(dialog->ui.outputPngHeightSpinBox->value(), 100.0);
        QVERIFY(!dialog->ui.watermarkOutputCheckBox->isChecked() && dialog->ui.watermarkGroupBox->isHidden());
        QVERIFY(!dialog->ui.fillBackgroundCheckBox->isChecked());
        QCOMPARE(dialog->ui.sourceRectComboBox->currentText(), QStringLiteral("trim rect to animation"));
        QCOMPARE(dialog->sourceRect, QRectF(-100, -100, 201, 201));
        QVERIFY(!dialog->ui.batchExportCheckBox->isChecked());
        QCOMPARE(example.ok()->text(), QStringLiteral("Export"));
        // The dialog takes the onion skins off while it is open.
        QCOMPARE(example.instance()->onionBefore, 0);
        QCOMPARE(example.instance()->onionAfter, 0);
    }

    // One field decides the other two when its edit is finished.
    void frameTiming_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("fps");
        QTest::addColumn<QString>("leftover");
        QTest::newRow("fps 24") << "fps" << "24" << 24 << 41 << "~24" << "trimming 16 ms";
        QTest::newRow("images 3") << "images" << "3" << 3 << 333 << "~3.003003003" << "trimming 1 ms";
        QTest::newRow("interval 100") << "interval" << "100" << 10 << 100 << "~10" << "";
        QTest::newRow("fps 0") << "fps" << "0" << 1000 << 1 << "~0" << "";
    }
    void frameTiming()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        typeInto(field == QLatin1String("fps")        ? static_cast<QAbstractSpinBox*>(dialog->ui.keyframeFpsSpinBox)
                 : field == QLatin1String("images") ? static_cast<QAbstractSpinBox*>(dialog->ui.keyframeImagesSpinBox)
                                                    : static_cast<QAbstractSpinBox*>(dialog->ui.keyframeIntervalSpinBox),
                 typed);
        QTEST(dialog->ui.keyframeImagesSpinBox->value(), "images");
        QTEST(dialog->ui.keyframeIntervalSpinBox->value(), "interval");
        QTEST(dialog->ui.keyframeFpsSpinBox->text(), "fps");
        QTEST(dialog->ui.keyframeFpsExtraInfoLabel->text(), "leftover");
    }

    // The sheet's rows follow the columns so every image has a tile.
    void sheetTiles()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.spriteStringSheetRadio);
        QVERIFY(!items(dialog->ui.sourceRectComboBox).contains(QStringLiteral("trim rect to each frame")));
        QVERIFY(dialog->ui.horizSizeSpinBox->isEnabled() && dialog->ui.horizSizeSpinBox->isVisible());
        typeInto(dialog->ui.horizSizeSpinBox, QStringLiteral("10"));
        QCOMPARE(dialog->ui.verticalSizeSpinBox->value(), 7);
        QCOMPARE(dialog->ui.extraFrameLabel->text(), QStringLiteral("8 extra(blank) frames on sprite sheet"));
        toggle(dialog->ui.separateImagesRadio);
        QCOMPARE(items(dialog->ui.sourceRectComboBox).at(1), QStringLiteral("trim rect to each frame"));
    }

    // The sheet size the dialog tells is the size of the sheet the export writes: cells of
    // the box the export measures (or its preset), scaled, pixel art included.
    void sheetSizeLabelIsTheWrittenSize_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("pixelArt");
        QTest::newRow("trimmed") << "trim rect to animation" << "100" << false;
        QTest::newRow("trimmed, scaled, pixel art") << "trim rect to animation" << "37.5" << true;
        QTest::newRow("preset") << "set to animation preset" << "50" << false;
    }
    void sheetSizeLabelIsTheWrittenSize()
    {
        QFETCH(QString, mode);
        QFETCH(QString, percent);
        QFETCH(bool, pixelArt);
        KelvaneSettings::pixelArtMode = pixelArt;
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        dialog->animation->setExportBox(QRect(QPoint(10, 20), QPoint(109, 69)));
        toggle(dialog->ui.spriteStringSheetRadio);
        choose(dialog->ui.sourceRectComboBox, mode);
        typeInto(dialog->ui.keyframeIntervalSpinBox, QStringLiteral("100"));
        typeInto(dialog->ui.horizSizeSpinBox, QStringLiteral("4"));
        typeInto(dialog->ui.outputPngWidthSpinBox, percent);
        QCOMPARE(dialog->ui.verticalSizeSpinBox->value(), 3);
        const QString label = dialog->ui.spriteSheetPixelSizeLabel->text();
        example.prompts.saveFileNames << example.path(QStringLiteral("sheet.png"));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        // The export runs from the window's loop; its files come at its end.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        KelvaneSettings::pixelArtMode = false;
        const QSize written = QImage(example.path(QStringLiteral("sheet.png"))).size();
        QVERIFY(!written.isEmpty());
        QCOMPARE(label, QStringLiteral("%1 x %2").arg(written.width()).arg(written.height()));
    }

    // The sheet the tile update proposes stays within the limit the program reads pictures at
    // (the atlas packer's sheets keep to it too) where a layout fits: the squarest one then;
    // the rules' own layout otherwise, told too large to load and not exported.
    void proposedSheetWithinTheLimit_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("tall");
        QTest::addColumn<QString>("images");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("label");
        QTest::newRow("one column past the side") << 546 << 577 << "187" << 14 << 14 << "7644 x 8078";
        // Within the painter's limit, past the reader's: the walk's 62 frames in one column.
        QTest::newRow("one column the reader refuses") << 785 << 525 << "62" << 7 << 9 << "5495 x 4725";
        QTest::newRow("the rules' column fits") << 100 << 100 << "163" << 1 << 163 << "100 x 16300";
        QTest::newRow("exactly at the side") << 100 << 128 << "128" << 1 << 128 << "100 x 16384";
        QTest::newRow("a row past the side") << 100 << 128 << "129" << 13 << 10 << "1300 x 1280";
        QTest::newRow("as many cells as the bytes hold") << 1000 << 1000 << "65" << 6 << 11 << "6000 x 11000";
        QTest::newRow("the sides fit, the bytes do not")
            << 1000 << 1000 << "67" << 1 << 67
            << "1000 x 67000, too large to load: at most 16384 pixels a side and 256 MB";
        QTest::newRow("no layout within the bytes")
            << 5000 << 5000 << "25" << 1 << 25
            << "5000 x 125000, too large to load: at most 16384 pixels a side and 256 MB";
    }
    void proposedSheetWithinTheLimit()
    {
        QFETCH(int, side);
        QFETCH(int, tall);
        QFETCH(QString, images);
        QFETCH(QString, label);
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.spriteStringSheetRadio);
        typeCustomBox(dialog, side, tall);
        typeAndLeave(dialog->ui.keyframeImagesSpinBox, images);
        QTEST(dialog->ui.horizSizeSpinBox->value(), "columns");
        QTEST(dialog->ui.verticalSizeSpinBox->value(), "rows");
        QCOMPARE(dialog->ui.spriteSheetPixelSizeLabel->text(), label);
        QCOMPARE(example.ok()->isEnabled(), !label.contains(QStringLiteral("too large to load")));
    }

    // A scale that takes the walk's one column of frames past the limit gets a layout within
    // it: written through OK, the sheet loads as a picture of the project.
    void scaledSheetLoadsBack()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.spriteStringSheetRadio);
        typeInto(dialog->ui.outputPngWidthSpinBox, QStringLiteral("300"));
        const QString label = dialog->ui.spriteSheetPixelSizeLabel->text();
        QVERIFY2(example.ok()->isEnabled(), qPrintable(label));
        example.prompts.saveFileNames << example.path(QStringLiteral("walk.png"));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        // The export runs as a job of the window's loop once the dialog has gone.
        QTRY_VERIFY(LongJob::running().isEmpty());
        const QString written = example.path(QStringLiteral("walk.png"));
        QString refusal;
        QVERIFY2(ImageLimits::acceptable(written, &refusal), qPrintable(refusal));
        const QSize size = QImageReader(written).size();
        QCOMPARE(label, QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    }

    // A layout the user sets past the limit is kept, told and not exported; back within it,
    // Export is offered again.
    void typedSheetPastTheLimit()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.spriteStringSheetRadio);
        typeCustomBox(dialog, 546, 577);
        // The box alone changes no layout: 62 rows of 577 pixels are past the side.
        QCOMPARE(dialog->ui.verticalSizeSpinBox->value(), 62);
        QCOMPARE(dialog->ui.spriteSheetPixelSizeLabel->text(),
                 QStringLiteral("546 x 35774, too large to load: at most 16384 pixels a side and 256 MB"));
        QVERIFY(!example.ok()->isEnabled());
        QVERIFY(example.ok()->toolTip().contains(QStringLiteral("546 x 35774")));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(example.prompts.saveDialogs.isEmpty());
        QVERIFY(dialog->isVisible());

        typeAndLeave(dialog->ui.horizSizeSpinBox, QStringLiteral("2"));
        QCOMPARE(dialog->ui.spriteSheetPixelSizeLabel->text(),
                 QStringLiteral("1092 x 17887, too large to load: at most 16384 pixels a side and 256 MB"));
        QVERIFY(!example.ok()->isEnabled());
        typeAndLeave(dialog->ui.horizSizeSpinBox, QStringLiteral("3"));
        QCOMPARE(dialog->ui.spriteSheetPixelSizeLabel->text(), QStringLiteral("1638 x 12117"));
        QVERIFY(example.ok()->isEnabled());
        typeAndLeave(dialog->ui.horizSizeSpinBox, QStringLiteral("31"));
        QCOMPARE(dialog->ui.verticalSizeSpinBox->value(), 2);
        QCOMPARE(dialog->ui.spriteSheetPixelSizeLabel->text(),
                 QStringLiteral("16926 x 1154, too large to load: at most 16384 pixels a side and 256 MB"));
        QVERIFY(!example.ok()->isEnabled());
        // Numbered images are each one cell: nothing is past the limit.
        toggle(dialog->ui.separateImagesRadio);
        QVERIFY(example.ok()->isEnabled());
    }

    // A batch with a fixed count lays out each animation's sheet: one past the limit is named
    // and the batch is not offered; the other fixed side is judged once checked.
    void batchSheetPastTheLimit()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.batchExportCheckBox);
        toggle(dialog->ui.spriteStringSheetRadio);
        typeCustomBox(dialog, 546, 577);
        QVERIFY(!dialog->ui.batchView->selectedAnimations().isEmpty());
        toggle(dialog->ui.horizRadioButton);
        QVERIFY(dialog->ui.horizRadioButton->isChecked());
        typeAndLeave(dialog->ui.horizSizeSpinBox, QStringLiteral("10"));
        QVERIFY(example.ok()->isEnabled());
        QVERIFY(dialog->ui.spriteSheetPixelSizeLabel->isHidden());

        typeAndLeave(dialog->ui.horizSizeSpinBox, QStringLiteral("31"));
        const QString first = dialog->ui.batchView->selectedAnimations().first()->name();
        QVERIFY2(dialog->ui.spriteSheetPixelSizeLabel->text().startsWith(first + QStringLiteral(": 16926 x ")),
                 qPrintable(dialog->ui.spriteSheetPixelSizeLabel->text()));
        QVERIFY(dialog->ui.spriteSheetPixelSizeLabel->text().endsWith(
            QStringLiteral("too large to load: at most 16384 pixels a side and 256 MB")));
        QVERIFY(dialog->ui.spriteSheetPixelSizeLabel->isVisible());
        QVERIFY(!example.ok()->isEnabled());

        // Rows fixed: the rows field's own value decides.
        toggle(dialog->ui.verticalRadioButton);
        QVERIFY(dialog->ui.verticalRadioButton->isChecked());
        QCOMPARE(example.ok()->isEnabled(), dialog->ui.verticalSizeSpinBox->value() * 577 <= 16384);
        typeAndLeave(dialog->ui.verticalSizeSpinBox, QStringLiteral("29"));
        QVERIFY(!example.ok()->isEnabled());
        typeAndLeave(dialog->ui.verticalSizeSpinBox, QStringLiteral("28"));
        QVERIFY(example.ok()->isEnabled());
        QVERIFY(dialog->ui.spriteSheetPixelSizeLabel->isHidden());
    }

    // Typed edges count both edge pixels, and come back after another mode.
    void customRect()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        choose(dialog->ui.sourceRectComboBox, QStringLiteral("custom rect..."));
        QVERIFY(dialog->ui.sourceRectLeftSpinBox->isVisible());
        typeInto(dialog->ui.sourceRectLeftSpinBox, QStringLiteral("0"));
        typeInto(dialog->ui.sourceRectTopSpinBox, QStringLiteral("0"));
        typeInto(dialog->ui.sourceRectRightSpinBox, QStringLiteral("99"));
        typeInto(dialog->ui.sourceRectBottomSpinBox, QStringLiteral("49"));
        QCOMPARE(dialog->sourceRect, QRectF(0, 0, 100, 50));
        QCOMPARE(dialog->ui.sourceRectWidthLabel->text(), QStringLiteral("100"));
        choose(dialog->ui.sourceRectComboBox, QStringLiteral("trim rect to animation"));
        QVERIFY(!dialog->ui.sourceRectLeftSpinBox->isVisible());
        choose(dialog->ui.sourceRectComboBox, QStringLiteral("custom rect..."));
        QCOMPARE(dialog->ui.sourceRectRightSpinBox->value(), 99.0);
        QCOMPARE(dialog->ui.sourceRectBottomSpinBox->value(), 49.0);
    }

    void constrainedScale()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        typeInto(dialog->ui.outputPngWidthSpinBox, QStringLiteral("50"));
        QCOMPARE(dialog->ui.outputPngHeightSpinBox->value(), 50.0);
        typeInto(dialog->ui.outputPngWidthSpinBox, QStringLiteral("100000"));
        QCOMPARE(dialog->ui.outputPngWidthSpinBox->value(), 65000.0);
        QCOMPARE(dialog->ui.outputPngHeightSpinBox->value(), 65000.0);
    }

    // Batch mode offers the entity modes; leaving it falls back from them.
    void batchModes()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.batchExportCheckBox);
        QCOMPARE(example.ok()->text(), QStringLiteral("Batch Export"));
        QVERIFY(dialog->ui.keyframeIntervalSpinBox->isHidden());
        choose(dialog->ui.sourceRectComboBox, QStringLiteral("trim rect to all entities"));
        QCOMPARE(dialog->ui.sourceRectComboBox->currentText(), QStringLiteral("trim rect to all entities"));
        toggle(dialog->ui.batchExportCheckBox);
        QCOMPARE(dialog->ui.sourceRectComboBox->currentText(), QStringLiteral("trim rect to animation"));
        QVERIFY(!items(dialog->ui.sourceRectComboBox).contains(QStringLiteral("trim rect to entity")));
        QCOMPARE(example.ok()->text(), QStringLiteral("Export"));
    }

    void watermarkSection()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.watermarkOutputCheckBox);
        QVERIFY(dialog->ui.watermarkGroupBox->isVisible() && dialog->ui.watermarkOutputCheckBox->isHidden());
        QTest::mouseClick(dialog->ui.waterPos_br, Qt::LeftButton);
        QCOMPARE(dialog->getPosStringFromGrid(), QStringLiteral("br"));
        typeInto(dialog->ui.waterOpacityDoubleSpinBox, QStringLiteral("33.333"));
        QCOMPARE(dialog->ui.waterOpacitySlider->value(), 33333);
        const QString mark = example.path(QStringLiteral("mark.png"));
        QImage(8, 8, QImage::Format_ARGB32).save(mark);
        example.prompts.openFiles << mark;
        QTest::mouseClick(dialog->ui.waterImageButton, Qt::LeftButton);
        QCOMPARE(example.prompts.openDialogs.size(), 1);
        QVERIFY(example.prompts.openDialogs.first().startsWith(QStringLiteral("Choose an image to use as a watermark.")));
        QCOMPARE(dialog->exportSettings().watermarkImage.size(), QSize(8, 8));
        QTest::mouseClick(dialog->ui.waterImageButton, Qt::LeftButton);
        QVERIFY(dialog->exportSettings().watermarkImage.isNull());
    }

    // A watermark over the image limits is not taken, nor its name kept; a
    // name stored by an earlier export is read within the limits too.
    void watermarkOverTheLimitsIsRefused()
    {
        DialogExample example;
        const QString wide = example.path(QStringLiteral("wide.png"));
        QImage picture(ImageLimits::MaxSide + 1, 1, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(wide));
        toggle(example.dialog->ui.watermarkOutputCheckBox);
        example.prompts.openFiles << wide;
        QTest::mouseClick(example.dialog->ui.waterImageButton, Qt::LeftButton);
        QVERIFY(example.dialog->exportSettings().watermarkImage.isNull());
        QCOMPARE(example.dialog->ui.waterImageButton->fileName(), QString());

        QTest::mouseClick(example.dialog->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        QSettings().setValue(ExportToPngDialog::QSETTINGS_PNG_EXPORT_WATERMARK_FILENAME, wide);
        example.open();
        QVERIFY(example.dialog->exportSettings().watermarkImage.isNull());
        QCOMPARE(example.dialog->ui.waterImageButton->fileName(), QString());
    }

    // Cancel gives the onion skins back and the dialog goes.
    void cancelRestoresOnionSkins()
    {
        DialogExample example;
        QTest::mouseClick(example.dialog->ui.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(example.instance()->onionBefore, 100);
        QCOMPARE(example.instance()->onionAfter, 200);
        QTRY_VERIFY(example.dialog.isNull());
        QVERIFY(example.prompts.saveDialogs.isEmpty());
    }

    // OK asks for the name, writes the files, remembers the choices and goes.
    void exportWritesAndRemembers()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.gifRadio);
        typeInto(dialog->ui.keyframeIntervalSpinBox, QStringLiteral("100"));
        example.prompts.saveFileNames << example.path(QStringLiteral("walk.png"));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        // The export runs from the window's loop; its files come at its end.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        QCOMPARE(example.files(), QStringList{"walk.gif"});
        QImageReader gif(example.path(QStringLiteral("walk.gif")));
        QCOMPARE(gif.imageCount(), 10);
        QCOMPARE(example.instance()->onionBefore, 100);
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("png export file type")).toString(), QStringLiteral("gif"));
        QCOMPARE(settings.value(QStringLiteral("png export source frame interval")).toInt(), 100);

        example.open();
        QVERIFY(example.dialog->ui.gifRadio->isChecked());
        QCOMPARE(example.dialog->ui.keyframeImagesSpinBox->value(), 10);
        QCOMPARE(example.dialog->ui.keyframeFpsSpinBox->text(), QStringLiteral("~10"));
    }

    // A GIF takes no frame shorter than 20 ms, which every viewer plays as long as it says:
    // with a shorter interval the dialog tells the images the GIF will take, and the export
    // writes that many. Other outputs, and keys, keep the interval as it is.
    void gifNoteTellsTheFramesTaken_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<int>("images");
        QTest::newRow("gif 16 ms") << "gifRadio" << "16" << false << 50;
        QTest::newRow("gif 19 ms") << "gifRadio" << "19" << false << 50;
        QTest::newRow("gif 5 ms") << "gifRadio" << "5" << false << 50;
        QTest::newRow("gif 20 ms") << "gifRadio" << "20" << false << -1;
        QTest::newRow("gif keys") << "gifRadio" << "16" << true << -1;
        QTest::newRow("numbered 16 ms") << "separateImagesRadio" << "16" << false << -1;
        QTest::newRow("sheet 16 ms") << "spriteStringSheetRadio" << "16" << false << -1;
    }
    void gifNoteTellsTheFramesTaken()
    {
        QFETCH(QString, radio);
        QFETCH(QString, interval);
        QFETCH(bool, keys);
        QFETCH(int, images);
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        QVERIFY(gifNote(dialog).isEmpty());
        toggle(dialog->findChild<QRadioButton*>(radio));
        typeAndLeave(dialog->ui.keyframeIntervalSpinBox, interval);
        if (keys)
            toggle(dialog->ui.keyframesOnlyCheckbox);
        if (images < 0) {
            QCOMPARE(gifNote(dialog), QString());
            return;
        }
        QVERIFY2(gifNote(dialog).contains(QStringLiteral("%1 images").arg(images)), qPrintable(gifNote(dialog)));
        toggle(dialog->ui.separateImagesRadio);
        QCOMPARE(gifNote(dialog), QString());
        toggle(dialog->ui.gifRadio);
        QVERIFY(!gifNote(dialog).isEmpty());

        example.prompts.saveFileNames << example.path(QStringLiteral("walk.gif"));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        QCOMPARE(example.files(), QStringList{"walk.gif"});
        QCOMPARE(QImageReader(example.path(QStringLiteral("walk.gif"))).imageCount(), images);
    }

    // In a batch the note comes with an animation whose interval, edited in the batch tree,
    // is under 20 ms.
    void gifNoteInABatch()
    {
        DialogExample example;
        ExportToPngDialog* dialog = example.dialog;
        toggle(dialog->ui.batchExportCheckBox);
        toggle(dialog->ui.gifRadio);
        QCOMPARE(gifNote(dialog), QString());
        AnimationLengthTreeView* tree = dialog->ui.batchView;
        const QModelIndex walkInterval = tree->model()->index(0, 1, tree->model()->index(0, 0));
        // The screen leaves the tree a row or two: the dialog made as tall as it may be shows more.
        dialog->resize(dialog->width(), dialog->maximumHeight());
        QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualRect(walkInterval).center()));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(walkInterval).center());
        QTest::keyClick(tree->viewport(), Qt::Key_F2);
        QWidget* editor = tree->indexWidget(walkInterval);
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("10"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(walkInterval.data().toInt(), 10);
        QVERIFY2(gifNote(dialog).contains(QStringLiteral("shorter interval")), qPrintable(gifNote(dialog)));
        toggle(dialog->ui.spriteStringSheetRadio);
        QCOMPARE(gifNote(dialog), QString());
    }

    // Reopened with "keyframes only" ticked, the dialog shows the export it makes: one image per
    // mainline key, the timing fields locked; unticked, the count follows the interval again.
    void keyframesOnlyReopens()
    {
        DialogExample example;
        const int keys = example.dialog->animation->mainlineKeyCount();
        QVERIFY(keys > 1 && keys != 62);
        toggle(example.dialog->ui.keyframesOnlyCheckbox);
        example.prompts.saveFileNames << example.path(QStringLiteral("first.png"));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        // The export runs from the window's loop; its files come at its end.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);

        example.open();
        ExportToPngDialog* dialog = example.dialog;
        QVERIFY(dialog->ui.keyframesOnlyCheckbox->isChecked());
        QCOMPARE(dialog->ui.keyframeImagesSpinBox->value(), keys);
        for (QWidget* field : {static_cast<QWidget*>(dialog->ui.keyframeImagesSpinBox),
                               static_cast<QWidget*>(dialog->ui.keyframeIntervalSpinBox),
                               static_cast<QWidget*>(dialog->ui.keyframeFpsSpinBox)})
            QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
        toggle(dialog->ui.keyframesOnlyCheckbox);
        QVERIFY(dialog->ui.keyframeIntervalSpinBox->isEnabled());
        QCOMPARE(dialog->ui.keyframeImagesSpinBox->value(), 62);
        toggle(dialog->ui.keyframesOnlyCheckbox);
        QCOMPARE(dialog->ui.keyframeImagesSpinBox->value(), keys);

        const int shown = dialog->ui.keyframeImagesSpinBox->value();
        example.prompts.saveFileNames << example.path(QStringLiteral("again.png"));
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        // The export runs from the window's loop; its files come at its end.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        QCOMPARE(QDir(example.out.path()).entryList({QStringLiteral("again_*.png")}).size(), shown);
    }

    // A cancelled file question exports nothing and stores nothing.
    void cancelledNameExportsNothing()
    {
        DialogExample example;
        QTest::mouseClick(example.ok(), Qt::LeftButton);
        QTRY_VERIFY(example.dialog.isNull());
        // The export runs from the window's loop; its files come at its end.
        QTRY_VERIFY_WITH_TIMEOUT(LongJob::running().isEmpty(), 60000);
        QCOMPARE(example.prompts.saveDialogs.size(), 1);
        QVERIFY(example.files().isEmpty());
        QVERIFY(!QSettings().contains(QStringLiteral("png export file type")));
        QCOMPARE(example.instance()->onionAfter, 200);
    }
};

QTEST_MAIN(TestExportToPngDialog)
#include "tst_exporttopngdialog.moc"
