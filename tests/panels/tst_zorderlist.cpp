/*
 * Checks that the z-order dock, the mainline keys and the canvas selection agree. A key holds its
 * references back to front while the list shows the front-most object on top, so with three
 * objects row r stands for reference 2 - r. ZList builds the objects, keys and dock; the tests
 * then drop rows, change the order directly, move the time or turn the wheel. Changes to the order
 * are read back from the key, the list and the undo texts. The dock follows the time when it is
 * refreshed, by hand or through the scene's signal.
 */
#include <QtTest>
#include <QSignalSpy>
#include <QStandardItemModel>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/refs/changezordercommand.h"
#include "document/commands/structure/renameobjectcommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "panels/objectlistdelegate.h"
#include "panels/objectsinframeview.h"
#include "panels/objectsinframewidget.h"
#include "panelfixture.h"
#include "paneldrop.h"
#include "support/testsupport.h"

namespace {

// Sprites A (back), B and C (front) in frames at 0 and 500, listed in the z-order dock.
struct ZList
{
    // Builds the model first, since the dock lists what the key holds when it is refreshed.
    ZList() : canvas(folder.path)
    {
        for (int time : {0, 500}) {
            MainlineKey* key = canvas.fixture.addMainlineKey(time);
            for (const char* name : {"A", "B", "C"}) {
                // The objects are made at time 0 and looked up by name at 500, so both keys refer
                // to the same three.
                Object* object = time == 0 ? canvas.fixture.addObject(QString::fromLatin1(name), SpriteObjectType)
                                           : canvas.fixture.entity->objectFromName(QString::fromLatin1(name));
                canvas.fixture.addRef(key, object);
                canvas.fixture.addKey(object, time, transform(10, 0));
            }
        }
        dock.refreshToEntityInstance(canvas.show(0));
        dock.resize(300, 400);
        dock.show();
        // Row rectangles are used as click and drop points, so the dock has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }
    ObjectsInFrameView* view() const { return dock.ui.listView; }
    // Names from top to bottom, which is front to back.
    QStringList rows() const
    {
        QStringList names;
        for (int r = 0; r < view()->model()->rowCount(); ++r)
            names << view()->model()->index(r, 0).data().toString();
        return names;
    }
    // Back to front, as the key at the time draws them.
    QStringList drawn(int time) const
    {
        MainlineKey* key = canvas.fixture.animation->mainlineKeyFromTime(time, true);
        QStringList names;
        // Without a key at the time the list is empty, so a comparison fails instead of reading
        // through a null key.
        for (int i = 0; key && i < key->zRefCount(); ++i)
            names << key->zRef(i)->name();
        return names;
    }
    // In viewport coordinates, which is why the mouse events go to the viewport and not to the
    // view.
    QRect rowRect(int row) const { return view()->visualRect(view()->model()->index(row, 0)); }

    // canvas is built from folder.path, so folder comes first. The dock is destroyed before the
    // canvas it shows.
    ProjectFolder folder;
    MainDocument canvas;
    ObjectsInFrameWidget dock;
};

}

class TestZOrderList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The front-most object is on top; a row dropped into a gap moves the object there in
    // one named step, and a gap beside the row itself changes nothing.
    void dropsMoveInDrawingOrder_data()
    {
        // row and gap count from the top of the list, gap 3 being below the last row. to counts
        // gaps from the back, so it is 3 - gap: gap 0 gives 3, in front of everything.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<QString>("text");
        // Row 2 is reference 0 and goes to gap 3. Taking it out moves the others down by one, so
        // it ends at 2, as the text says.
        QTest::newRow("back to front") << 2 << 0 << 3 << QStringList({"B", "C", "A"}) << "A z-order changed from 0 to 2";
        QTest::newRow("front to back") << 0 << 3 << 0 << QStringList({"C", "A", "B"}) << "C z-order changed from 2 to 0";
        // B is reference 1, and gaps 2 and 1 on either side of it both lead back to 1. The empty
        // text stands for no undo step.
        QTest::newRow("gap above itself") << 1 << 1 << 2 << QStringList({"A", "B", "C"}) << QString();
        QTest::newRow("gap below itself") << 1 << 2 << 1 << QStringList({"A", "B", "C"}) << QString();
    }
    void dropsMoveInDrawingOrder()
    {
        QFETCH(int, row);
        QFETCH(int, gap);
        QFETCH(int, to);
        QFETCH(QStringList, drawn);
        QFETCH(QString, text);
        ZList list;
        QCOMPARE(list.rows(), QStringList({"C", "B", "A"}));
        QSignalSpy dropped(list.view(), &ObjectsInFrameView::dropped);
        // The top edge of the gap's row (or below the last row) takes the drop into that gap.
        const QPoint at = gap < 3 ? list.rowRect(gap).topLeft() + QPoint(10, 1 - list.view()->delegate()->rowSize / 2)
                                  : list.rowRect(2).bottomLeft() + QPoint(10, 2);
        // Both points come from visualRect and so are in viewport coordinates.
        dropDuringDrag(list.view(), list.rowRect(row).center(), at);
        // The signal comes for a gap beside the row itself too. It is the undo stack that must
        // stay empty then.
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first().at(0).toInt(), 2 - row);
        QCOMPARE(dropped.first().at(1).toInt(), to);
        QCOMPARE(list.drawn(0), drawn);
        // The expected list is the drawing order turned round. It is waited for, as the rows may
        // be refilled after the drop returns.
        QStringList shown = drawn;
        std::reverse(shown.begin(), shown.end());
        QTRY_COMPARE(list.rows(), shown);
        QCOMPARE(list.canvas.undoTexts(), text.isEmpty() ? QStringList() : QStringList({text}));
    }

    // Between two keys the change makes a key at the current time first, in the same step.
    void betweenKeysAKeyIsMadeFirst()
    {
        // Time 250 lies between the keys at 0 and 500, so the count goes from 2 to 3. The new key
        // gets the changed order and the key at 0 keeps its own.
        ZList list;
        list.canvas.setTime(250);
        list.dock.refreshToEntityInstance(list.canvas.instance);
        const QByteArray before = list.canvas.saved();
        list.dock.changeZOrder(0, 3);
        QCOMPARE(list.canvas.fixture.animation->mainlineKeyCount(), 3);
        QCOMPARE(list.drawn(250), QStringList({"B", "C", "A"}));
        QCOMPARE(list.drawn(0), QStringList({"A", "B", "C"}));
        // One text for both the new key and the move, so a single undo has to bring back the saved
        // bytes exactly.
        QCOMPARE(list.canvas.undoTexts(), QStringList({"A z-order changed from 0 to 2"}));
        list.canvas.stack.undo();
        QCOMPARE(list.canvas.saved(), before);
    }

    // The list keeps the key by address: once undo removes it, the list holds no dead key.
    void aRemovedKeyIsNotUsed()
    {
        ZList list;
        list.canvas.setTime(250);
        list.dock.refreshToEntityInstance(list.canvas.instance);
        list.dock.changeZOrder(0, 3);
        // Refreshed with the new key itself, so that the dock holds the very key that undo then
        // removes.
        list.dock.refreshToEntityInstance(list.canvas.fixture.animation->mainlineKeyFromTime(250, true));
        list.canvas.stack.undo();
        MainlineKey* kept = list.dock.mainlineKey();
        // Holding no key is fine, hence true for null. Otherwise the address has to be among the
        // keys still in the animation. It is compared and not read through, since it could point
        // to a removed key.
        bool live = !kept;
        for (int k = 0; k < list.canvas.fixture.animation->mainlineKeyCount(); ++k)
            live = live || list.canvas.fixture.animation->mainlineKey(k) == kept;
        QVERIFY(live);
        // The cast picks the overload for a key, as a bare nullptr would fit the one for an entity
        // instance as well. A null key must be accepted.
        list.dock.refreshToEntityInstance(static_cast<MainlineKey*>(nullptr));
    }

    // Selecting rows selects the objects on the canvas, and the reverse.
    void selectionIsMirrored()
    {
        ZList list;
        // Row 1 is B, the middle one in either direction.
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, Qt::NoModifier, list.rowRect(1).center());
        ObjectGraphicsProxy* b = list.canvas.instance->timelineProxy(QStringLiteral("B"));
        QVERIFY(b->isSelected());
        QCOMPARE(list.canvas.scene.selectedItems().size(), 1);
        list.canvas.scene.clearSelection();
        list.canvas.instance->timelineProxy(QStringLiteral("A"))->setSelected(true);
        // This takes the scene's selection over into the list, not the other way round.
        list.view()->setSelectionToScene();
        QCOMPARE(list.view()->selectionModel()->selectedIndexes().size(), 1);
        QCOMPARE(list.view()->currentIndex().data().toString(), QStringLiteral("A"));
    }

    // Each pose refreshes the list: its rows are made again only when the drawing order, a
    // name or a picture changes; rows and canvas items still find each other afterwards.
    void posesRefillOnlyOnChange_data()
    {
        // kept says whether the same row items must survive the move to the new time, and aColour
        // is the picture A's row must show there. A is red at the key at 0 and blue at the one at
        // 500.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("time");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QColor>("aColour");
        // Time 250 is still drawn from the key at 0, so nothing in the list differs and the rows
        // stay.
        QTest::newRow("same key later") << QString() << 250 << QStringList({"C", "B", "A"}) << true << QColor(Qt::red);
        QTest::newRow("other order") << "reorder" << 500 << QStringList({"A", "C", "B"}) << false << QColor(Qt::blue);
        QTest::newRow("renamed") << "rename" << 250 << QStringList({"C", "Bee", "A"}) << false << QColor(Qt::red);
        QTest::newRow("other picture") << QString() << 500 << QStringList({"C", "B", "A"}) << false << QColor(Qt::blue);
    }
    void posesRefillOnlyOnChange()
    {
        QFETCH(QString, edit);
        QFETCH(int, time);
        QFETCH(QStringList, shown);
        QFETCH(bool, kept);
        QFETCH(QColor, aColour);
        ZList list;
        ModelFixture& fixture = list.canvas.fixture;
        // The images are written before the document makes entries for them.
        list.folder.image("red.png", 8, 8, Qt::red);
        list.folder.image("blue.png", 8, 8, Qt::blue);
        Timeline* aLine = fixture.timelineOf(fixture.entity->objectFromName(QStringLiteral("A")));
        aLine->key(0)->fileInfo().setFile(fixture.document.file(QStringLiteral("red.png"), true));
        aLine->key(1)->fileInfo().setFile(fixture.document.file(QStringLiteral("blue.png"), true));
        // From here on a pose refreshes the dock by itself. The function is overloaded, so the
        // wanted form is named.
        QObject::connect(&list.canvas.scene, &KelvaneCanvasScene::refreshedEntityInstance, &list.dock,
                         qOverload<EntityInstance*>(&ObjectsInFrameWidget::refreshToEntityInstance));
        // Poses once with the pictures set, so that the rows recorded below already show A in red.
        list.canvas.setTime(0);
        QCOMPARE(list.rows(), QStringList({"C", "B", "A"}));
        // The command takes the final position, not a gap: 0 to 2 turns A, B, C into B, C, A,
        // listed as A, C, B. The dock's changeZOrder is given 3 for the same move. The key changed
        // is the one at 500, so its order is not on show until the time moves there.
        if (edit == "reorder")
            list.canvas.stack.push(new ChangeZOrderCommand(*fixture.animation->mainlineKeyFromTime(500, true), 0, 2));
        if (edit == "rename") {
            QString bee = QStringLiteral("Bee");
            list.canvas.stack.push(new RenameObjectCommand(fixture.entity->objectFromName(QStringLiteral("B")), bee));
        }

        // Recorded after the edit and before the time moves, so a renamed object's row must not
        // have been remade yet: the test looks for the refill in the pose that follows.
        QStandardItemModel* model = list.view()->model();
        QList<QStandardItem*> before;
        for (int r = 0; r < model->rowCount(); ++r)
            before << model->item(r);
        // Proves that the pose reached the dock. Without it, rows that nothing had asked to
        // refresh would pass as kept.
        int poses = 0;
        QObject::connect(&list.canvas.scene, &KelvaneCanvasScene::refreshedEntityInstance, &list.dock,
                         [&poses]() { ++poses; });
        QSignalSpy inserted(model, &QStandardItemModel::rowsInserted);
        QSignalSpy removed(model, &QStandardItemModel::rowsRemoved);
        QSignalSpy changed(model, &QStandardItemModel::dataChanged);
        list.canvas.setTime(time);
        QVERIFY(poses > 0);
        QCOMPARE(list.rows(), shown);
        QList<QStandardItem*> after;
        for (int r = 0; r < model->rowCount(); ++r)
            after << model->item(r);
        // Kept means the same item pointers and no model signal at all, so writing equal data into
        // the rows again would fail as well.
        if (kept) {
            QCOMPARE(after, before);
            QCOMPARE(inserted.size() + removed.size() + changed.size(), 0);
        } else {
            QVERIFY(after != before);
        }
        // The pixel at (4, 4) lies inside the 8 by 8 picture. The row is found through the
        // expected order, checked above.
        const QIcon aIcon = model->item(shown.indexOf("A"))->icon();
        QCOMPARE(aIcon.pixmap(8, 8).toImage().pixelColor(4, 4), aColour);

        // A click on each row selects that object alone; the canvas selection finds its row.
        for (int r = 0; r < shown.size(); ++r) {
            // Run after the refill, so it would show a row left tied to the wrong object. One
            // selected item each time means that the click also dropped the previous selection.
            QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, Qt::NoModifier, list.rowRect(r).center());
            const QList<QGraphicsItem*> selected = list.canvas.scene.selectedItems();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(list.canvas.instance->timelineProxy(shown.at(r)), selected.first());
        }
        list.canvas.scene.clearSelection();
        list.canvas.instance->timelineProxy(shown.at(1))->setSelected(true);
        list.view()->setSelectionToScene();
        QCOMPARE(list.view()->selectionModel()->selectedIndexes().size(), 1);
        // The way back: the object named in row 1, selected on the canvas, must make that same row
        // current.
        QCOMPARE(list.view()->currentIndex().row(), 1);
    }

    // Control and the wheel change the row size within 16..200 pixels.
    void wheelZoomKeepsRowsUsable_data()
    {
        // The notches go into one event at 120 units each, so 30 notches are a single step of
        // 3600. The bounds must hold for a large jump as well as for small turns.
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("expected");
        QTest::newRow("one up") << 1 << 62;
        QTest::newRow("floor") << -10 << 16;
        QTest::newRow("ceiling") << 30 << 200;
    }
    void wheelZoomKeepsRowsUsable()
    {
        QFETCH(int, notches);
        QFETCH(int, expected);
        ZList list;
        const QPoint at = list.rowRect(0).center();
        // The empty point is the pixel delta, so the angle delta alone carries the turn, and
        // Control makes it a zoom.
        QWheelEvent wheel(at, list.view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list.view()->viewport(), &wheel);
        QCOMPARE(list.view()->delegate()->rowSize, expected);
        // rowSize is compared right after the event, but the row's height is waited for, as the
        // view may lay out its rows later.
        QTRY_COMPARE(list.rowRect(0).height(), expected);
    }
};

QTEST_MAIN(TestZOrderList)
#include "tst_zorderlist.moc"
