/*
 * Drives the palette dock's object table through synthesized mouse, wheel and key events, then
 * checks the listed rows, the bytes a drag carries and the undo steps an edit leaves. Each test
 * builds its own Table, whose constructor fills a document, shows it on a canvas and ticks the
 * check box, so three objects are listed at the start. Tests find rows by name and turn them into
 * viewport positions just before clicking. The table defers some rebuilds with a timer, so a test
 * that changes the document has to wait for the pending rebuild before it reads the model again.
 */
#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>

#include "canvas/canvasdroppayload.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "panels/palettedockwidget.h"
#include "panels/dragpicture.h"
#include "panels/persistenttableview.h"
#include "panelfixture.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/gateddecodes.h"
#include "support/testsupport.h"
#include "support/viewmouse.h"

namespace {

// A sprite "hero" keyed with the images A, B, A, C, a bone "arm" and a box "crate", in the
// palette's table, with "Show objects already in current frame" checked.
struct Table
{
    // The order matters: document, keys and canvas come first, then the dock gets the document and
    // is exposed, and the check box is clicked last. Cell rectangles and mouse events need the
    // laid-out, visible view.
    Table()
    {
        images = new Folder(QStringLiteral("parts"));
        images->setId(0);
        canvas.fixture.document.appendFolder(images);
        for (const char* name : {"A.png", "B.png", "C.png"}) {
            File* file = new File(QStringLiteral("parts/") + QString::fromLatin1(name));
            // The id is the count before the append, so A, B and C get 0, 1 and 2 and an id equals
            // the file's index in the folder.
            file->setId(images->fileCount());
            QImage picture(20, 10, QImage::Format_ARGB32);
            picture.fill(Qt::blue);
            file->setPixmap(QPixmap::fromImage(picture));
            // Two different fractions, so that swapped x and y would show up in the payload and in
            // the hot spot.
            file->setPivotPoint(0.25, 0.75);
            images->appendFile(file);
        }
        hero = canvas.fixture.addObject(QStringLiteral("hero"), SpriteObjectType);
        // Keys at 0, 100, 200 and 300 get A, B, A and C; the second A is there so that a table
        // listing one image per key would be caught.
        const int order[] = {0, 1, 0, 2};
        for (int i = 0; i < 4; ++i)
            canvas.fixture.addKey(hero, 100 * i)->fileInfo().setFile(images->file(order[i]));
        arm = canvas.fixture.addObject(QStringLiteral("arm"), BoneObjectType);
        crate = canvas.fixture.addObject(QStringLiteral("crate"), BoxObjectType);
        // Only the sprite has keys. It therefore counts as present in the frame, while the bone
        // and the box do not, which is what the unchecked table is tested against.
        canvas.show(0);
        dock.ui.tableView->document = &canvas.fixture.document;
        dock.ui.tabWidget->setCurrentIndex(1);
        dock.resize(400, 400);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
        // The sprite has a canvas item in the instance: the table lists it only with the box checked.
        QTest::mouseClick(dock.ui.showUsedObjectsCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(dock.ui.showUsedObjectsCheckBox->isChecked());
    }
    PersistentTableView* view() const { return dock.ui.tableView; }
    QStandardItemModel* model() const { return view()->model(); }
    // Returns the first row whose name matches, or -1 when none does; tests use -1 to tell that an
    // object is not listed yet.
    int row(const QString& name) const
    {
        for (int r = 0; r < model()->rowCount(); ++r) {
            if (model()->index(r, 0).data().toString() == name)
                return r;
        }
        return -1;
    }
    // The point is in viewport coordinates, so events must go to viewport() and not to the view. A
    // rebuild or a zoom can move the cell, so ask again after either.
    QPoint centre(int row, int column) const { return view()->visualRect(model()->index(row, column)).center(); }
    QStringList names() const
    {
        QStringList texts;
        for (int r = 0; r < model()->rowCount(); ++r)
            texts << model()->index(r, 0).data().toString();
        return texts;
    }
    // Presses on the cell and moves one pixel with the button held, inside captureDrag, which
    // reports what was dragged. One pixel is less than Qt's default start distance, so the table
    // is expected to begin the drag on the first move. The position is worked out before the
    // capture starts.
    CapturedDrag drag(int row, int column)
    {
        const QPoint at = centre(row, column);
        return captureDrag(view(), [this, at]() {
            QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ViewMouse::send(view()->viewport(), QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::LeftButton,
                            Qt::NoModifier);
        });
    }

    // Declared before the dock on purpose: members are destroyed in reverse order, so the dock and
    // its table go first, while the document they point to still exists.
    SceneCanvas canvas;
    PaletteDockWidget dock;
    // Shortcuts to what the constructor put into the document; this struct never deletes them.
    Folder* images = nullptr;
    Object* hero = nullptr;
    Object* arm = nullptr;
    Object* crate = nullptr;
};

}

class TestObjectTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // Each distinct image once, in key order; rows without images are padded.
    void spriteRowsListTheirImagesOnce()
    {
        Table table;
        // This role is true on a row that has images and false on one that has none.
        QVERIFY(table.view()->model()->index(table.row("hero"), 0).data(Qt::UserRole + 4).toBool());
        QVERIFY(!table.view()->model()->index(table.row("arm"), 0).data(Qt::UserRole + 4).toBool());
        QCOMPARE(table.names(), QStringList({"hero", "arm", "crate"}));
        // One name column plus three images: four keys, but A is counted once.
        QCOMPARE(table.model()->columnCount(), 4);
        const int hero = table.row("hero");
        for (int column = 1; column <= 3; ++column) {
            const QModelIndex cell = table.model()->index(hero, column);
            // The role holds the image's position among the row's distinct images, so column 1
            // gives 0 and column 3 gives 2, matching the file ids here.
            QCOMPARE(cell.data(Qt::UserRole + 2).toInt(), column - 1);
            QCOMPARE(table.view()->file(cell), table.images->file(column - 1));
        }
        // The column count belongs to the whole model, so the bone has cells 1 to 3 as well; they
        // must carry no decoration.
        const int arm = table.row("arm");
        for (int column = 1; column <= 3; ++column)
            QVERIFY(!table.model()->index(arm, column).data(Qt::DecorationRole).isValid());

        // Unchecked, the table leaves out what the frame already has.
        QTRY_VERIFY(!table.view()->refreshTimer->isActive());
        // The wait above lets the timer run out, so this click rebuilds at once and the names can
        // be compared without retrying. The click lands near the left edge because a check box
        // ignores clicks beyond its indicator and label.
        QTest::mouseClick(table.dock.ui.showUsedObjectsCheckBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(table.names(), QStringList({"arm", "crate"}));
        // With the sprite gone no row has images, so only the name column is left.
        QCOMPARE(table.model()->columnCount(), 1);
    }

    void ctrlWheelZooms_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("expected");
        // One notch adds 8 here, 20 to 28. The same step would give 12 going down from 20 and 204
        // going up from 196, so the next two rows end on the limits 16 and 200.
        QTest::newRow("one up from 20") << 20 << 1 << 28;
        QTest::newRow("floor") << 20 << -1 << 16;
        QTest::newRow("ceiling") << 196 << 1 << 200;
    }
    void ctrlWheelZooms()
    {
        QFETCH(int, start);
        QFETCH(int, notches);
        QFETCH(int, expected);
        Table table;
        table.view()->setZoom(start);
        const QPoint at = table.centre(0, 0);
        // Qt counts wheel angles in eighths of a degree, and a usual notch is 120 of them; a
        // negative count turns the wheel back. The event goes straight to the viewport with
        // Control held.
        QWheelEvent wheel(at, table.view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table.view()->viewport(), &wheel);
        QCOMPARE(table.view()->zoom, expected);
        // Rows and image columns both follow the zoom, so image cells stay square.
        QCOMPARE(table.view()->rowHeight(0), expected);
        QCOMPARE(table.view()->columnWidth(1), expected);
    }

    // Requests during the 16 ms after a rebuild wait for it and are carried out together.
    void rebuildsAreCoalesced()
    {
        Table table;
        // The constructor's click has just rebuilt the table, so both requests below fall into the
        // waiting time. That is why "late" is still missing right after them and refreshPending is
        // set.
        table.canvas.fixture.addObject(QStringLiteral("late"), PointObjectType);
        table.view()->refreshToEntityInstance();
        table.view()->refreshToEntityInstance();
        QCOMPARE(table.row("late"), -1);
        QVERIFY(table.view()->refreshPending);
        QTRY_VERIFY(table.row("late") >= 0);
        QVERIFY(!table.view()->refreshPending);
    }

    // An image of the sprite still on its way (held on its worker): its cell drags at once,
    // the judged shape going with the pointer, and shows the picture once it arrives.
    void arrivingImageDragsAndShowsOnArrival()
    {
        ProjectFolder folder;
        // The file on disk is green and 40 x 20, while the pixmap already in memory is blue and 20
        // x 10, so both colour and shape tell which one the table uses.
        folder.image(QStringLiteral("parts/B.png"), 40, 20, Qt::green);
        Table table;
        table.canvas.fixture.document.setFilePath(folder.path);
        File* b = table.images->file(1);
        PictureLoader* loader = table.canvas.fixture.document.pictureLoader();
        // Has to exist before the request: it holds the decode back until open(), otherwise the
        // picture could arrive before the drag is tried.
        SettledDecodes decodes(loader);
        loader->request(b);
        QVERIFY(b->picturePending());
        table.view()->refreshToEntityInstance();
        QTRY_VERIFY(!table.view()->refreshPending);

        const CapturedDrag sprite = table.drag(table.row("hero"), 2);
        QVERIFY(sprite.started);
        QVERIFY2(b->picturePending(), "the drag waited for the picture");
        // The payload names folder 0, the file's id, the file's pivot and the object's row, just
        // as for a loaded picture.
        QCOMPARE(sprite.bytes, CanvasDropPayload::objectInstance(0, b->id(), 0.25, 0.75, table.hero->row()));
        // Held at the default pivot of the judged shape at the icon size.
        const int side = qMax(table.view()->iconSize().width(), table.view()->iconSize().height());
        // The shape is fitted into a square of the icon's longer side. With a side of 100, for
        // example, 40 x 20 becomes 100 x 50 and the hot spot is (25, 37), as 37.5 is cut.
        const QSize carried = QSize(40, 20).scaled(side, side, Qt::KeepAspectRatio);
        QCOMPARE(sprite.hotSpot, QPoint(int(carried.width() * 0.25), int(carried.height() * 0.75)));

        // Reads the middle pixel of the sprite's second image cell. An icon without a picture
        // gives an invalid colour, which never equals green, so the retry below goes on until the
        // real picture is there.
        const auto shown = [&]() {
            const int row = table.row("hero");
            const QIcon icon = table.model()->index(row, 2).data(Qt::DecorationRole).value<QIcon>();
            const QImage picture = icon.pixmap(QSize(40, 20)).toImage();
            return picture.isNull() ? QColor() : QColor(picture.pixel(picture.width() / 2, picture.height() / 2));
        };
        QVERIFY(shown() != QColor(Qt::green));
        decodes.open();
        QTRY_VERIFY(!b->picturePending());
        QTRY_COMPARE(shown(), QColor(Qt::green));
        // Counts decodes that ran on the window's thread; the picture must have come from the
        // worker alone.
        QCOMPARE(decodes.onWindowThread.load(), 0);
    }

    void dragWritesTheObjectPayload()
    {
        Table table;
        const CapturedDrag bone = table.drag(table.row("arm"), 0);
        QVERIFY(bone.started);
        QCOMPARE(bone.formats, QStringList({"objectInstance"}));
        // A bone has no image, so folder and file are -1 and the pivot is zero; only the object's
        // row identifies it.
        QCOMPARE(bone.bytes, CanvasDropPayload::objectInstance(-1, -1, 0.0, 0.0, table.arm->row()));
        QTRY_VERIFY(!table.view()->dragPicture->label);

        // A sprite drags from one of its images, never from its name.
        QVERIFY(!table.drag(table.row("hero"), 0).started);
        const CapturedDrag sprite = table.drag(table.row("hero"), 2);
        QVERIFY(sprite.started);
        File* b = table.images->file(1);
        QCOMPARE(sprite.bytes, CanvasDropPayload::objectInstance(0, b->id(), 0.25, 0.75, table.hero->row()));
        // On the 20 x 10 picture the pivot falls at 5 and 7.5, and the half pixel is cut.
        QCOMPARE(sprite.hotSpot, QPoint(5, 7));
    }

    // A typed name is made unique within the entity and pushed as one step.
    void renamingTakesAFreeName()
    {
        Table table;
        // The first click selects the row, and the double click on the same point then opens the
        // name editor as a child of the view.
        const QPoint at = table.centre(table.row("crate"), 0);
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QLineEdit* editor = table.view()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Selects the old name so that the typed text replaces it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("arm"));
        QTest::keyClick(editor, Qt::Key_Return);
        // "arm" belongs to the bone, so the box gets the first numbered form, and the bone's own
        // name must not change.
        QTRY_COMPARE(table.crate->name(), QStringLiteral("arm_000"));
        QCOMPARE(table.arm->name(), QStringLiteral("arm"));
        QCOMPARE(table.canvas.undoTexts().size(), 1);
        table.canvas.stack.undo();
        QCOMPARE(table.crate->name(), QStringLiteral("crate"));
    }

    // Combining the selected objects into the right-clicked one is one undo step.
    void combiningIsOneStep()
    {
        Table table;
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, Qt::NoModifier, table.centre(table.row("arm"), 0));
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table.centre(table.row("crate"), 0));
        // The sprite is not part of the selection of two built above; right-clicking it makes it
        // the target, and it must not clear that selection.
        QTest::mouseClick(table.view()->viewport(), Qt::RightButton, Qt::NoModifier, table.centre(table.row("hero"), 0));
        QMenu* menu = table.view()->lastMenu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("combine selected objects with"));
        menu->actions().first()->trigger();
        Entity* entity = table.canvas.fixture.entity;
        QVERIFY(!entity->objectFromName(QStringLiteral("arm")));
        QVERIFY(!entity->objectFromName(QStringLiteral("crate")));
        QCOMPARE(table.canvas.undoTexts(), QStringList({"combined objects into 'hero'"}));
        table.canvas.stack.undo();
        QVERIFY(entity->objectFromName(QStringLiteral("arm")));
        QVERIFY(entity->objectFromName(QStringLiteral("crate")));
        // The count catches an undo that brings the objects back twice.
        QCOMPARE(entity->objectCount(), 3);
    }

    void rightClickWithoutSelectionOpensNoMenu()
    {
        Table table;
        QTest::mouseClick(table.view()->viewport(), Qt::RightButton, Qt::NoModifier, table.centre(table.row("arm"), 0));
        QVERIFY(!table.view()->lastMenu());
    }
};

// The moc include after this line is needed because the Q_OBJECT class is declared in a source
// file, not in a header.
QTEST_MAIN(TestObjectTable)
#include "tst_objecttable.moc"
