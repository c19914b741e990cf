/*
 * Drives the mesh controls as a user would, with clicks, drags and keys on a SkinCanvas, then
 * reads back handles, lines, arrows, meshes and undo steps. The canvas tests keep one order: build
 * a mesh, add it as a skin, show the canvas, select the skin, and only then look at the controls,
 * because selecting is what binds them. Handles are found either among the visible scene items, in
 * no grid order, or by segment, column and row through the controls. The last two tests check
 * plain arithmetic and need no canvas.
 */
#include <QtTest>
#include <QGraphicsLineItem>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "mesh/ui/controlpointextendretractarrow.h"
#include "mesh/ui/extendrectractskinarrow.h"
#include "mesh/ui/meshcontrolmath.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skindialog.h"
#include "mesh/ui/skinscene.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinuvcontrolpointitem.h"
#include "model/object.h"
#include "support/skincanvas.h"

namespace {

// A mesh of the given segments, each columns x rows, laid left to right, 64 x 32 per segment.
SkinInfo chain(int segments, int columns, int rows)
{
    // The first segment runs from x = -32 to 32 and from y = -16 to 16.
    SkinInfo mesh = SkinCanvas::grid(QRectF(-32, -16, 64, 32), columns, rows);
    for (int s = 1; s < segments; ++s) {
        mesh.appendSegment();
        // Column -1 is the last one. Moving it by 64 stretches the new segment away from the seam:
        // with the seam at 32, segment 1 ends at 96.
        QVector<Vert>& end = *mesh.vertColumn(s, -1);
        for (Vert& vert : end)
            vert.x += 64;
        // Resizing comes after the shift, so it works on the final width of the segment.
        mesh.segments[s].resize(columns, rows);
    }
    return mesh;
}

// The type number is compared before the static_cast, which is what makes the cast valid, so T
// must declare its own Type. The order is the stacking order of the scene, so callers may count
// the items or ask each for its address, but not index them as a grid.
template <typename T> QList<T*> shownItems(QGraphicsScene* scene)
{
    QList<T*> found;
    for (QGraphicsItem* item : scene->items()) {
        if (item->type() == T::Type && item->isVisible())
            found.append(static_cast<T*>(item));
    }
    return found;
}

// Goes through the item's own coordinates, so it also holds for an item that is scaled or turned.
QPointF centreOf(QGraphicsItem* item)
{
    return item->mapToScene(item->boundingRect().center());
}

}

// Binding the mesh controls to a selected skin: handles, lines, arrows, zoom and the editor window.
class TestMeshControls : public QObject
{
    Q_OBJECT

private slots:
    void bindingBuildsHandles_data()
    {
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("handles");
        QTest::addColumn<int>("corners");
        QTest::addColumn<bool>("retract");
        QTest::newRow("one 2 x 2 segment") << 1 << 2 << 2 << 4 << 4 << false;
        // The seam column is shared, so there are 3 x 2 + 2 x 2 = 10 handles. The corners are the
        // 2 ends of the first column, the seam and the last column, 6 in all. This is the only row
        // with a second segment, and the only one that shows the retract arrow.
        QTest::newRow("two 3 x 2 segments") << 2 << 3 << 2 << 10 << 6 << true;
        QTest::newRow("one 3 x 3 segment") << 1 << 3 << 3 << 9 << 4 << false;
    }

    void bindingBuildsHandles()
    {
        QFETCH(int, segments);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, handles);
        QFETCH(int, corners);
        QFETCH(bool, retract);
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      chain(segments, columns, rows));
        canvas.show();
        // A click on the skin selects it and binds the controls.
        canvas.press(QPointF(-20, -6));
        canvas.release(QPointF(-20, -6));
        SkinTransformControls* controls = canvas.controls();
        QCOMPARE(controls->proxy, canvas.item(flag));
        const QList<SkinControlPointGraphicsItem*> shown = shownItems<SkinControlPointGraphicsItem>(canvas.scene());
        QCOMPARE(shown.size(), handles);
        int cornerCount = 0;
        for (SkinControlPointGraphicsItem* handle : shown) {
            cornerCount += handle->isCorner() ? 1 : 0;
            QCOMPARE(handle->rect().width(), handle->isCorner() ? 12.0 : 8.0);
            // Each handle sits on its vertex (no bone: canvas coordinates).
            QCOMPARE(handle->pos(), canvas.shownMesh(flag).vertXY(handle->address().segment, handle->address().column,
                                                                 handle->address().row));
        }
        QCOMPARE(cornerCount, corners);
        // The editor's items are made when the controls bind, one for each handle, although the
        // window has not been opened.
        QCOMPARE(shownItems<SkinUVControlPointItem>(controls->dialog->scene()).size(), handles);
        QCOMPARE(controls->retractArrow->isVisible(), retract);
        QVERIFY(controls->extendArrow->isVisible());
        for (int s = 1; s < segments; ++s)
            for (int r = 0; r < rows; ++r) {
                // Checked for null first, since two missing handles would compare equal in the
                // next line.
                QVERIFY(controls->controlPoint(s, 0, r));
                QCOMPARE(controls->controlPoint(s, 0, r), controls->controlPoint(s - 1, columns - 1, r));
            }
        // One past the last segment, or past the last column, gives null.
        QVERIFY(!controls->controlPoint(segments, 0, 0));
        QVERIFY(!controls->controlPoint(0, columns, 0));
        // Grid lines: between neighbours, solid around the outline.
        QCOMPARE(controls->rowLines.at(0).size(), columns - 1);
        QCOMPARE(controls->columnLines.at(0).size(), columns);
        QCOMPARE(controls->rowLines.at(0).first().size(), rows);
        QCOMPARE(controls->columnLines.at(0).first().size(), rows - 1);
        QCOMPARE(controls->rowLines.at(0).first().first()->pen().style(), Qt::SolidLine);
        // Only with three rows or more is row 1 an inner one; with two it belongs to the outline.
        if (rows > 2)
            QCOMPARE(controls->rowLines.at(0).first().at(1)->pen().style(), Qt::DashLine);

        // Selecting nothing unbinds and clears everything.
        canvas.scene()->clearSelection();
        QVERIFY(!controls->proxy);
        QCOMPARE(shownItems<SkinControlPointGraphicsItem>(canvas.scene()).size(), 0);
        QVERIFY(!controls->extendArrow->isVisible());
        QVERIFY(controls->rowLines.isEmpty());
    }

    // Handles, arrows and lines keep their size on screen at any zoom.
    void zoomKeepsScreenSize()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      chain(1, 3, 2));
        canvas.show();
        canvas.select(flag);
        // The zoom is a percentage. At 200 the view doubles everything, so scales and pen widths
        // must be 100 / 200 = 0.5 to look unchanged. It is set after selecting, so controls that
        // are already bound have to adapt.
        canvas.view.setZoom(200);
        SkinTransformControls* controls = canvas.controls();
        for (SkinControlPointGraphicsItem* handle : shownItems<SkinControlPointGraphicsItem>(canvas.scene()))
            QCOMPARE(handle->scale(), 0.5);
        QCOMPARE(controls->extendArrow->scale(), 0.5);
        QCOMPARE(controls->addRowArrow->scale(), 0.5);
        QCOMPARE(controls->columnArrows.first().second->scale(), 0.5);
        QCOMPARE(controls->rowLines.at(0).at(0).at(0)->pen().widthF(), 0.5);
        QCOMPARE(controls->columnLines.at(0).at(1).at(0)->pen().widthF(), 0.5);
        // Column 1 of 3 lies inside the mesh, so its line is dashed.
        QCOMPARE(controls->columnLines.at(0).at(1).at(0)->pen().style(), Qt::DashLine);
    }

    // Removing a row keeps the handles of the rows that stay and records one step.
    void rowRemovalKeepsOtherHandles()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      chain(1, 2, 3));
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        // A copy of the grid of pointers, not of the handles. Later only rows 0 and 1 are
        // compared, by address: equal pointers show that those handles were kept and not rebuilt.
        // The pointers of the removed row must not be followed.
        const auto before = controls->controlPoints;
        // Taken before the press, because the arrow may move once the mesh changes, and the
        // release has to land on the same spot.
        const QPointF arrow = centreOf(controls->removeRowArrow);
        canvas.press(arrow);
        canvas.release(arrow);
        QCOMPARE(canvas.keyedMesh(flag).segYSize(0), 2);
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("flag skin surface altered")});
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(controls->controlPoints.at(0).at(c).size(), 2);
            for (int r = 0; r < 2; ++r)
                QCOMPARE(controls->controlPoints.at(0).at(c).at(r), before.at(0).at(c).at(r));
        }
        QCOMPARE(shownItems<SkinControlPointGraphicsItem>(canvas.scene()).size(), 4);
        // At two rows the arrow changes nothing and records nothing.
        canvas.press(centreOf(controls->removeRowArrow));
        canvas.release(centreOf(controls->removeRowArrow));
        // Still the one step from the first click.
        QCOMPARE(canvas.steps().size(), 1);
        canvas.stack.undo();
        // One undo brings back the whole mesh, third row included.
        QCOMPARE(canvas.keyedMesh(flag), chain(1, 2, 3));
        // The skin was selected when the arrow was pressed and stays so, with its handles.
        QCOMPARE(canvas.scene()->selectedItems(), QList<QGraphicsItem*>{canvas.item(flag)});
        // Two columns of three rows again, so the handles follow the undo as well.
        QCOMPARE(shownItems<SkinControlPointGraphicsItem>(canvas.scene()).size(), 6);
    }

    void addColumnArrow_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("steps");
        QTest::newRow("three columns") << 3 << 4 << 1;
        // With four columns the click must neither add a column nor leave an empty step on the
        // undo stack.
        QTest::newRow("four columns: at the limit") << 4 << 4 << 0;
    }

    void addColumnArrow()
    {
        QFETCH(int, columns);
        QFETCH(int, after);
        QFETCH(int, steps);
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      chain(1, columns, 2));
        canvas.show();
        canvas.select(flag);
        ControlPointExtendRetractArrow* add = canvas.controls()->columnArrows.first().second;
        QVERIFY(add && add->isVisible());
        const QPointF at = centreOf(add);
        canvas.press(at);
        // The mouse moves while the arrow is held, to show that a drag counts as a single click
        // and pulls neither the arrow nor the skin along.
        canvas.move(at + QPointF(30, 30));
        canvas.release(at + QPointF(30, 30));
        QCOMPARE(canvas.shownMesh(flag).segXSize(0), after);
        QCOMPARE(canvas.steps().size(), steps);
        // The arrow does not follow the drag.
        QCOMPARE(centreOf(canvas.controls()->columnArrows.first().second), at);
        // Pressing an arrow must not leave the skin fixed in place.
        QVERIFY(canvas.item(flag)->flags() & QGraphicsItem::ItemIsMovable);
    }

    // Ctrl+H hides and shows the arrows; a skin with a default state shows none.
    void arrowsToggle()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      chain(1, 2, 2));
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        QVERIFY(controls->extendArrow->isVisible());
        canvas.key(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(!controls->extendArrow->isVisible());
        QVERIFY(!controls->columnArrows.first().first->isVisible());
        canvas.key(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(controls->extendArrow->isVisible());
        // Without Ctrl the key leaves the arrows as they are.
        canvas.key(QEvent::KeyPress, Qt::Key_H);
        QVERIFY(controls->extendArrow->isVisible());

        // The skin is deselected and selected again so that the controls bind afresh with the
        // default state set.
        flag->setDefaultStateSet(true);
        canvas.scene()->clearSelection();
        canvas.select(flag);
        QVERIFY(!controls->extendArrow->isVisible());
        // The column arrows are absent here rather than hidden, so first() must not be called on
        // the list.
        QVERIFY(controls->columnArrows.isEmpty());
    }

    void uvEditorWindow_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("dialog");
        // The scene adds a margin of 20 on each side and the window another 40 in total: 100 + 40
        // + 40 = 180 and 50 + 40 + 40 = 130.
        QTest::newRow("small image") << QSize(100, 50) << QSize(180, 130);
        // The width follows the same sum, 300 + 80 = 380, but the height would be 780 and stops at
        // 500.
        QTest::newRow("tall image") << QSize(300, 700) << QSize(380, 500);
    }

    // A right double click on a handle opens the texture-coordinate editor over the image.
    void uvEditorWindow()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, dialog);
        SkinCanvas canvas;
        // The mesh stays 100 x 50 whatever the image measures, so positions in the editor can only
        // match if they come from the image size.
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(image, Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(-50, -25, 100, 50), 2, 2));
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        QVERIFY(!controls->dialog->isVisible());
        const QPointF corner = controls->controlPoint(0, 1, 1)->pos();
        canvas.press(corner, Qt::RightButton);
        canvas.release(corner, Qt::RightButton);
        // A real double click is preceded by a press and a release, so both are sent first.
        canvas.doubleClick(corner, Qt::RightButton);
        QVERIFY(controls->dialog->isVisible());
        const QRectF rect(-20, -20, image.width() + 40, image.height() + 40);
        QCOMPARE(controls->dialog->scene()->sceneRect(), rect);
        QCOMPARE(controls->dialog->size(), dialog);
        QCOMPARE(uvDialogSize(rect), dialog);
        // Texture coordinates are shown in image pixels: the last column and row have (1, 1),
        // which for the tall image lands at (300, 700).
        QCOMPARE(controls->uvPt(0, 1, 1)->pos(), QPointF(image.width(), image.height()));
        QCOMPARE(controls->uvPt(0, 0, 1)->pos(), QPointF(0, image.height()));
        // The square is centred on the item's origin, so pos() is the texture point itself.
        QCOMPARE(controls->uvPt(0, 1, 0)->rect(), QRectF(-6, -6, 12, 12));
        // Losing the skin hides the window.
        canvas.scene()->clearSelection();
        QVERIFY(!controls->dialog->isVisible());
    }

    // New or Open drops the items under bound controls; nothing is left pointing at them.
    void clearingInstancesUnbinds()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      chain(2, 3, 2));
        canvas.show();
        canvas.select(flag);
        canvas.controls()->showDiag();
        // Makes sure something was bound, or the null check after clearing would prove nothing.
        QVERIFY(canvas.controls()->proxy);
        canvas.scene()->clearEntityInstances();
        QVERIFY(!canvas.controls()->proxy);
        QVERIFY(canvas.controls()->controlPoints.isEmpty());
        QCOMPARE(shownItems<SkinControlPointGraphicsItem>(canvas.scene()).size(), 0);
        QVERIFY(!canvas.controls()->dialog->isVisible());
    }

    // Closing the canvas with a skin bound and the editor window open.
    void closingWithEditorOpen()
    {
        // Created on the heap so that the test decides when it is destroyed. There is nothing to
        // compare afterwards: the test passes if the delete returns.
        auto* canvas = new SkinCanvas;
        Object* flag = canvas->addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                       chain(2, 3, 2));
        canvas->show();
        canvas->select(flag);
        canvas->controls()->showDiag();
        QVERIFY(canvas->controls()->dialog->isVisible());
        delete canvas;
    }

    // A mesh read from a file with an uneven seam still binds; the missing seam handle is null.
    void raggedMeshBinds()
    {
        SkinInfo mesh = chain(2, 2, 2);
        // Both columns of segment 1 get a third point while segment 0 keeps two. Seam handles are
        // shared with the segment before, and that one has no third row, so (1, 0, 2) has no
        // handle while (1, 1, 2) has its own.
        mesh.segments[1].columns[1].append(Vert(96, 30, 1, 1.5));
        mesh.segments[1].columns[0].append(Vert(32, 30, 0.5, 1.5));
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      mesh);
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        QCOMPARE(controls->proxy, canvas.item(flag));
        QVERIFY(!controls->controlPoint(1, 0, 2));
        QVERIFY(controls->controlPoint(1, 1, 2));
        const QPointF from = controls->controlPoint(1, 1, 2)->pos();
        canvas.drag(from, from + QPointF(5, 5));
        const QPointF moved = canvas.keyedMesh(flag).vertXY(1, 1, 2);
        // The point started at (96, 30) and was dragged by (5, 5). Reading the keyed mesh shows
        // that the move was stored and not just displayed.
        QVERIFY(qAbs(moved.x() - 101) < 1e-6 && qAbs(moved.y() - 35) < 1e-6);
    }

    void arrowArithmetic_data()
    {
        QTest::addColumn<QPointF>("m");
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<double>("t");
        QTest::newRow("before the start") << QPointF(-10, 5) << QPointF(0, 0) << QPointF(20, 0) << 0.0;
        QTest::newRow("at the start") << QPointF(0, 9) << QPointF(0, 0) << QPointF(20, 0) << 0.0;
        // The expected values match m projected onto the line from a to b and clamped to 0 to 1.
        // Here that is (10 x 20 + -3 x 0) / 400 = 0.5, so the distance from the line does not
        // count.
        QTest::newRow("half way") << QPointF(10, -3) << QPointF(0, 0) << QPointF(20, 0) << 0.5;
        QTest::newRow("at the end") << QPointF(20, 0) << QPointF(0, 0) << QPointF(20, 0) << 1.0;
        QTest::newRow("beyond the end") << QPointF(50, 0) << QPointF(0, 0) << QPointF(20, 0) << 1.0;
        QTest::newRow("turned") << QPointF(0, 5) << QPointF(0, 0) << QPointF(0, 20) << 0.25;
        // With a equal to b there is no direction to divide by, and the answer is 0.
        QTest::newRow("no length") << QPointF(50, 0) << QPointF(3, 3) << QPointF(3, 3) << 0.0;
    }

    void arrowArithmetic()
    {
        QFETCH(QPointF, m);
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(double, t);
        QCOMPARE(splitParameter(m, a, b), t);
    }

    void extendArrowBesideLastColumn()
    {
        // A column running straight down: no turn, 15 to the left of its middle.
        QCOMPARE(extendArrowRotation(QPointF(10, 0), QPointF(10, 20)), 0.0);
        // The middle of the column is (10, 10), so 15 to the left is (-5, 10).
        const QPointF at = extendArrowPos(QPointF(10, 0), QPointF(10, 20));
        QVERIFY(qAbs(at.x() - (-5)) < 1e-9 && qAbs(at.y() - 10) < 1e-9);
        // Column and row come first, then their counts. Each index is divided by its count less
        // one, here 1 / 2.
        QCOMPARE(regularTextureCoordinate(1, 1, 3, 3), QPointF(0.5, 0.5));
        QCOMPARE(regularTextureCoordinate(2, 2, 3, 3), QPointF(1, 1));
        // Positions start at 0 and are not centred: 1 / 2 of 64 is 32 and 2 / 2 of 32 is 32.
        QCOMPARE(regularPosition(1, 2, 3, 3, QSizeF(64, 32)), QPointF(32, 32));
    }
};

QTEST_MAIN(TestMeshControls)
#include "tst_meshcontrols.moc"
