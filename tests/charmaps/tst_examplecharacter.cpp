/*
 * Runs the example project through the real widgets, first a character map and then a palette, and
 * checks the result in the loaded document. The map step compares what a file resolves to before
 * and after a drag. The palette step takes a reference pixel from the picture on disk, accepts the
 * palette window, and reads the same pixel back from the document's pixmap.
 */
#include <QtTest>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QPushButton>
#include <QSettings>

#include "app/kelvanewindow.h"
#include "charmapfixture.h"
#include "charmaps/ui/palettedialog.h"
#include "charmaps/ui/paletteview.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// The example, with its files by name.
struct Example : ExampleStart
{
    File* file(const char* name) const { return KelvaneWindow::kelx->file(QString::fromLatin1(name), false); }
};

}

class TestExampleCharacter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The example ships a map and a palette: dragged into "Active", the map hides the
    // arms; chosen in the palette window, the palette turns the shirt blue.
    void mapAndPaletteApply()
    {
        Example start;
        CharacterMapDockWidget* dock = start.window->charMapWidget;
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QCOMPARE(CharMapProject::rows(dock->available()), QStringList{"armless"});
        File* arm = start.file("images/arm.png");
        QVERIFY(arm);
        // Until the drag the arm resolves to itself, so the null target afterwards can only come
        // from the map.
        QCOMPARE((*arm->charMapTarget())->file(false), arm);
        dragMap(dock->ui.availableView, 0, dock->ui.activeView, QPoint(10, 5));
        QCOMPARE(CharMapProject::rows(dock->active()), QStringList{"armless"});
        QCOMPARE((*arm->charMapTarget())->file(false), nullptr);

        const QImage original(start.dir.filePath(QStringLiteral("images/torso.png")));
        QPoint probe(-1, -1);
        // Finds the first opaque pixel whose red and blue differ. The final check expects those
        // channels swapped, so (90, 40, 90) would pass even without a recolour.
        for (int y = 0; y < original.height() && probe.x() < 0; ++y) {
            for (int x = 0; x < original.width() && probe.x() < 0; ++x) {
                const QRgb colour = original.pixel(x, y);
                if (qAlpha(colour) == 255 && qRed(colour) != qBlue(colour))
                    probe = QPoint(x, y);
            }
        }
        QVERIFY(probe.x() >= 0);
        const QRgb before = original.pixel(probe);

        QTest::mousePress(dock->ui.managePaletteButton, Qt::LeftButton);
        PaletteDialog* dialog = dock->paletteDialog;
        QVERIFY(dialog);
        PaletteView* view = dialog->ui.treeView;
        const QModelIndex palette = view->fileModel()->index(start.dir.filePath(QStringLiteral("_palettes/blue_shirt.png")));
        // The file model lists folders in the background; until the row is laid out its rectangle
        // is invalid and has no usable click position.
        QTRY_VERIFY(view->visualRect(palette).isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(palette).center());
        QTest::mouseClick(dialog->ui.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!dock->paletteDialog);

        Entity* walker = KelvaneWindow::kelx->entity(0);
        QCOMPARE(walker->paletteSwaps, QStringList{"blue_shirt.png"});
        const QRgb after = start.file("images/torso.png")->pixmap().toImage().pixel(probe);
        // Red and blue trade places while green and alpha stay: (200, 40, 30) must become (30, 40,
        // 200).
        QCOMPARE(after, qRgba(qBlue(before), qGreen(before), qRed(before), qAlpha(before)));
    }
};

QTEST_MAIN(TestExampleCharacter)
#include "tst_examplecharacter.moc"
