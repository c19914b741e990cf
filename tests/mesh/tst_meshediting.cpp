/*
 * Drives a skin mesh through the canvas the way a user would, with mouse and key events, and
 * checks what the edit leaves behind. A typical test builds a SkinCanvas, adds a skin made from a
 * regular grid, shows the canvas, selects the skin and then aims events at positions read from its
 * handles or arrows. Results are read back as the keyed mesh and as the list of undo steps, so
 * both the stored points and the number of steps are pinned. Entering mesh mode leaves steps of
 * its own, so tests that count steps afterwards clear the stack first.
 */
#include <QtTest>

#include <cmath>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "mesh/ui/extendrectractskinarrow.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skindialog.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinuvcontrolpointitem.h"
#include "mesh/ui/skinview.h"
#include "model/animation.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timelinekey.h"
#include "support/arrivingskin.h"
#include "support/skincanvas.h"
#include "support/viewmouse.h"

namespace {

// The step text starts with the name that the tests give their skin, so renaming a skin in a test
// means changing this text too.
const QString Altered = QStringLiteral("flag skin surface altered");

// The comparison is strict and per axis. A NaN on either side makes it false, so a broken point
// never counts as near anything, not even another NaN.
bool near(QPointF a, QPointF b, double epsilon = 1e-6)
{
    return qAbs(a.x() - b.x()) < epsilon && qAbs(a.y() - b.y()) < epsilon;
}

QByteArray text(QPointF p)
{
    return QByteArray::number(p.x()) + ", " + QByteArray::number(p.y());
}

// Both arguments are evaluated once, into locals, so a call with side effects may be passed.
// QVERIFY2 returns from the enclosing function on failure, which is why this is a macro: it has to
// be used directly in a test slot that returns void. Inside a helper it would end only the helper.
#define COMPARE_POINT(actual, expected)                                                                    \
    do {                                                                                                   \
        const QPointF a_ = (actual), e_ = (expected);                                                      \
        QVERIFY2(near(a_, e_), QByteArray("got ") + text(a_) + " expected " + text(e_));                  \
    } while (false)

// Looks at position and texture coordinate alike. A mesh without points counts as finite, so a
// test should know that it has points before relying on this.
bool finite(const SkinInfo& mesh)
{
    for (const Segment& segment : mesh.segments)
        for (const QVector<Vert>& column : segment.columns)
            for (const Vert& vert : column)
                if (!std::isfinite(vert.x) || !std::isfinite(vert.y) || !std::isfinite(vert.u) || !std::isfinite(vert.v))
                    return false;
    return true;
}

// Equal within rounding, point by point.
bool sameMesh(const SkinInfo& a, const SkinInfo& b)
{
    // The sizes are compared before each level is indexed, because at() must not be given an index
    // that the other mesh lacks. Only positions and texture coordinates count here; a differing
    // segment kind goes unnoticed.
    if (a.segments.size() != b.segments.size())
        return false;
    for (int s = 0; s < a.segments.size(); ++s) {
        if (a.segments.at(s).columns.size() != b.segments.at(s).columns.size())
            return false;
        for (int c = 0; c < a.segments.at(s).columns.size(); ++c) {
            const QVector<Vert>& x = a.segments.at(s).columns.at(c);
            const QVector<Vert>& y = b.segments.at(s).columns.at(c);
            if (x.size() != y.size())
                return false;
            for (int r = 0; r < x.size(); ++r)
                if (!near(x.at(r).pos(), y.at(r).pos()) || !near(x.at(r).uv(), y.at(r).uv()))
                    return false;
        }
    }
    return true;
}

// Goes through the bounding rectangle instead of pos(), so a click hits the middle of the item
// even when its origin is not at its centre.
QPointF centreOf(QGraphicsItem* item)
{
    return item->mapToScene(item->boundingRect().center());
}

// Mesh mode for the bound skin, entered by a double click on one of its handles, which it selects.
void enterMeshMode(SkinCanvas& canvas, SkinControlPointGraphicsItem* handle)
{
    // The position is taken once, so that all three events land on the same spot whatever the
    // first click does to the handle. That click is itself an undo step, as dragOutsideMeshMode()
    // shows.
    const QPointF at = handle->pos();
    canvas.press(at);
    canvas.release(at);
    canvas.doubleClick(at);
}

// In mesh mode a right click selects a handle alone (deselects a selected one), with Control adds it.
void pick(SkinCanvas& canvas, SkinControlPointGraphicsItem* handle, bool add = false)
{
    // Without Control this is a toggle, so the outcome depends on whether the handle was selected
    // before the call.
    const Qt::KeyboardModifiers modifiers = add ? Qt::ControlModifier : Qt::NoModifier;
    canvas.press(handle->pos(), Qt::RightButton, modifiers);
    canvas.release(handle->pos(), Qt::RightButton, modifiers);
}

}

// Editing meshes on the canvas: handles, resets, mesh-mode drags, arrows and the texture editor.
class TestMeshEditing : public QObject
{
    Q_OBJECT

private slots:
    // Outside mesh mode a handle drag moves its point (and nothing else); the release is one step.
    void dragOutsideMeshMode()
    {
        SkinCanvas canvas;
        // Three columns at x -32, 0 and 32 and three rows at y -16, 0 and 16. controlPoint() takes
        // segment, column and row, so (0, 2, 0) is the upper right corner at (32, -16).
        const SkinInfo mesh = SkinCanvas::grid(QRectF(-32, -16, 64, 32), 3, 3);
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      mesh);
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* handle = canvas.controls()->controlPoint(0, 2, 0);
        canvas.drag(handle->pos(), handle->pos() + QPointF(10, -5));
        QCOMPARE(canvas.steps(), QStringList{Altered});
        SkinInfo expected = mesh;
        // The corner (32, -16) moved by (10, -5) gives (42, -21). The other eight points are left
        // as they were in the expected mesh, so the comparison also catches a neighbour that was
        // dragged along.
        expected.setVertXY(0, 2, 0, QPointF(42, -21), false);
        QVERIFY(sameMesh(canvas.keyedMesh(flag), expected));
        // The drag must keep the same handle object, not build a new one; the pointer is used
        // again on the next line.
        QCOMPARE(canvas.controls()->controlPoint(0, 2, 0), handle);
        COMPARE_POINT(handle->pos(), QPointF(42, -21));
        canvas.stack.undo();
        // The undo has to bring back the mesh by its own equality, without the rounding allowance
        // that the dragged mesh gets above.
        QCOMPARE(canvas.keyedMesh(flag), mesh);
        // The skin was selected when the handle was pressed, so it stays selected with its handles.
        QCOMPARE(canvas.scene()->selectedItems(), QList<QGraphicsItem*>{canvas.item(flag)});
        QCOMPARE(canvas.controls()->proxy, canvas.item(flag));
        QVERIFY(canvas.controls()->controlPoint(0, 2, 0) && canvas.controls()->controlPoint(0, 2, 0)->isVisible());

        // A click that moves nothing is still one step.
        handle = canvas.controls()->controlPoint(0, 2, 0);
        // The handle was looked up anew after the undo, since the pointer from before need not
        // still be valid. Its position must also have followed the mesh back.
        QVERIFY(handle);
        COMPARE_POINT(handle->pos(), QPointF(32, -16));
        canvas.stack.clear();
        canvas.press(handle->pos());
        canvas.release(handle->pos());
        QCOMPARE(canvas.steps(), QStringList{Altered});
        // Pressing a handle must not leave the skin item locked in place once the button is up.
        QVERIFY(canvas.item(flag)->flags() & QGraphicsItem::ItemIsMovable);
    }

    void rightDragRefitsTexture_data()
    {
        QTest::addColumn<QPointF>("drop");
        QTest::addColumn<double>("width");
        QTest::addColumn<QPointF>("uv");
        // With a 100 by 50 image centred on the origin, u is x / 100 + 0.5 and v is y / 50 + 0.5.
        // A drop at (0, 0) gives (0.5, 0.5) and one at (50, 25) gives (1, 1). With a width of 0
        // there is nothing to divide x by, so u stays at the 1 that the corner started with, while
        // v is still worked out from the height.
        QTest::newRow("on the default position") << QPointF(0, 0) << 100.0 << QPointF(0.5, 0.5);
        QTest::newRow("50 right, 25 down") << QPointF(50, 25) << 100.0 << QPointF(1, 1);
        QTest::newRow("no width keeps u") << QPointF(50, 25) << 0.0 << QPointF(1, 1);
    }

    // A right drag re-fits the point's texture coordinate to the image as the default state lays it out.
    void rightDragRefitsTexture()
    {
        QFETCH(QPointF, drop);
        QFETCH(double, width);
        QFETCH(QPointF, uv);
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(100, 50), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(-50, -25, 100, 50), 2, 2));
        // The last two values are the width and height that the texture is fitted to. The width
        // comes from the data row, so it can differ from the 100 pixels of the picture.
        flag->defaultState().displayInfo() = DisplayInfo(0, 0, 0, 1, 1, 0.5, 0.5, 1, Qt::white, width, 50);
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* handle = canvas.controls()->controlPoint(0, 1, 1);
        // Read before the press, because the handle moves during the drag and the halfway point is
        // reckoned from the start.
        const QPointF from = handle->pos();
        canvas.press(from, Qt::RightButton);
        // The stop halfway, at (25, 12.5) for the first row, must leave no trace: the final
        // coordinate depends on the drop point alone, and both moves together make one step.
        canvas.move((from + drop) / 2, Qt::RightButton);
        canvas.move(drop, Qt::RightButton);
        canvas.release(drop, Qt::RightButton);
        const SkinInfo keyed = canvas.keyedMesh(flag);
        COMPARE_POINT(keyed.vertXY(0, 1, 1), drop);
        COMPARE_POINT(keyed.vertUV(0, 1, 1), uv);
        QCOMPARE(canvas.steps(), QStringList{Altered});
        // A division by the zero width would show up here as an infinite or NaN coordinate.
        QVERIFY(finite(keyed));
    }

    void resetKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QPointF>("xy");
        QTest::addColumn<QPointF>("uv");
        // The point starts at (9, 9) with texture coordinate (0.1, 0.1). R resets only the texture
        // coordinate: column 1 of columns 0 to 2 is 1 / 2 = 0.5, and likewise for the row, while
        // the position stays at (9, 9).
        QTest::newRow("R on the middle") << int(Qt::Key_R) << 1 << 1 << QPointF(9, 9) << QPointF(0.5, 0.5);
        QTest::newRow("R on the last corner") << int(Qt::Key_R) << 2 << 2 << QPointF(9, 9) << QPointF(1, 1);
        // T resets only the position: x is 1 / 2 * 64 = 32 and y is 2 / 2 * 32 = 32. Column and
        // row differ, so swapping them would be noticed, as it would give (64, 16).
        QTest::newRow("T on column 1, row 2") << int(Qt::Key_T) << 1 << 2 << QPointF(32, 32) << QPointF(0.1, 0.1);
    }

    // In mesh mode R and T put the selected points back on the regular grid, as one step.
    void resetKeys()
    {
        QFETCH(int, key);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QPointF, xy);
        QFETCH(QPointF, uv);
        SkinInfo mesh = SkinCanvas::grid(QRectF(0, 0, 64, 32), 3, 3);
        // Both the position and the texture coordinate are put off the grid, so that a key that
        // resets the wrong one, or both, fails the test.
        mesh.setVertXY(0, column, row, QPointF(9, 9), false);
        mesh.setVertUV(0, column, row, QPointF(0.1, 0.1), false);
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      mesh);
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* handle = canvas.controls()->controlPoint(0, column, row);
        enterMeshMode(canvas, handle);
        QCOMPARE(canvas.scene()->skinMode(), canvas.item(flag));
        QVERIFY(handle->isSelected());
        // Drops the steps that entering mesh mode left, so that the list below holds only the
        // key's own step.
        canvas.stack.clear();
        canvas.key(QEvent::KeyPress, key);
        const SkinInfo keyed = canvas.keyedMesh(flag);
        COMPARE_POINT(keyed.vertXY(0, column, row), xy);
        COMPARE_POINT(keyed.vertUV(0, column, row), uv);
        QCOMPARE(canvas.steps(), QStringList{Altered});
    }

    // While the skin's picture is on its way, T puts the point where it goes once the picture
    // is there: on the grid of the picture's judged size, not of the one-pixel stand-in.
    void resetWhileThePictureArrives()
    {
        SkinInfo mesh = SkinCanvas::grid(QRectF(0, 0, 64, 32), 3, 3);
        mesh.setVertXY(0, 1, 2, QPointF(9, 9), false);
        SkinCanvas canvas;
        // The helper holds the picture's decoding back until decodes.open() is called, which lets
        // the key arrive while the picture is pending.
        ArrivingSkin arriving(canvas, SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red), mesh);
        QVERIFY(arriving.ready());
        Object* flag = arriving.skin;
        File* file = arriving.file;
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* handle = canvas.controls()->controlPoint(0, 1, 2);
        enterMeshMode(canvas, handle);
        QVERIFY(handle->isSelected());
        canvas.stack.clear();
        canvas.key(QEvent::KeyPress, Qt::Key_T);
        // Checked after the key press: if the picture were already in, the position below would
        // prove nothing about the waiting state.
        QVERIFY(file->picturePending());
        // Column 1 and row 2 on the 64 by 32 grid give (32, 32). A grid of one pixel would have
        // put the point at (0.5, 1).
        COMPARE_POINT(canvas.keyedMesh(flag).vertXY(0, 1, 2), QPointF(32, 32));
        QCOMPARE(canvas.steps(), QStringList{Altered});
        // Only now may the picture be decoded. QTRY_VERIFY keeps the event loop running while it
        // waits, so that the arrival can be handled before the test ends.
        arriving.decodes.open();
        QTRY_VERIFY(!file->picturePending());
    }

    // A double click on the empty canvas leaves mesh mode while a handle is still selected.
    void leavingMeshModeWithAHandleSelected()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(0, 0, 64, 32), 3, 3));
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* handle = canvas.controls()->controlPoint(0, 1, 1);
        enterMeshMode(canvas, handle);
        QCOMPARE(canvas.scene()->skinMode(), canvas.item(flag));
        // This is the condition under test: the selection must still be there when the mode is
        // left, or the double click would exercise the easy case only.
        QVERIFY(handle->isSelected());
        // Far outside the mesh, which covers (0, 0) to (64, 32), so neither the skin nor a handle
        // takes the double click.
        canvas.doubleClick(QPointF(-300, -300));
        QCOMPARE(canvas.scene()->skinMode(), nullptr);
    }

    // Selected points on segments of different bones move by the drag, scaled from the pressed one's bone.
    void meshModeDragAcrossBones()
    {
        SkinCanvas canvas;
        // The first segment hangs on a bone at x -100 with scale 2, the second on an unscaled bone
        // at the origin. The same drag therefore means different distances in the two bones' own
        // coordinates.
        Object* wide = canvas.addBoneAt(QStringLiteral("wide"), QPointF(-100, 0), 0.0, nullptr, 2.0);
        Object* plain = canvas.addBoneAt(QStringLiteral("plain"), QPointF(0, 0));
        SkinInfo mesh = SkinCanvas::grid(QRectF(0, -10, 50, 20), 2, 2);
        mesh.appendSegment();
        // Column -1 is the last one. The appended segment begins with the seam column it shares
        // with the first, so the points set here are its column 1.
        QVector<Vert>& end = *mesh.vertColumn(1, -1);
        end[0] = Vert(60, -10, 1, 0);
        end[1] = Vert(60, 10, 1, 1);
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(100, 20), Qt::green, Qt::red),
                                      mesh, {wide, plain});
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        SkinControlPointGraphicsItem* pressed = controls->controlPoint(0, 0, 0);
        SkinControlPointGraphicsItem* other = controls->controlPoint(1, 1, 0);
        // Mesh point (0, -10) under scale 2 and offset -100 lands at (-100, -20), whereas (60,
        // -10) on the plain bone stays as it is.
        COMPARE_POINT(pressed->pos(), QPointF(-100, -20));
        COMPARE_POINT(other->pos(), QPointF(60, -10));
        enterMeshMode(canvas, pressed);
        // Walks through the selection rules: entering the mode selected the first handle, a right
        // click moves the selection to the other, a second one clears it, and Control at last
        // joins both.
        pick(canvas, other);
        QVERIFY(!pressed->isSelected() && other->isSelected());
        pick(canvas, other);
        QVERIFY(!other->isSelected());
        pick(canvas, pressed);
        pick(canvas, other, true);
        QVERIFY(pressed->isSelected() && other->isSelected());
        canvas.stack.clear();
        canvas.drag(pressed->pos(), pressed->pos() + QPointF(20, 0));
        const SkinInfo keyed = canvas.keyedMesh(flag);
        // The drag covers 20 on the canvas. For the pressed point that is 20 / 2 = 10 in its
        // bone's units, so x goes from 0 to 10; for the other it is the full 20, from 60 to 80.
        // The unselected point below the pressed one stays at (0, 10).
        COMPARE_POINT(keyed.vertXY(0, 0, 0), QPointF(10, -10));
        COMPARE_POINT(keyed.vertXY(1, 1, 0), QPointF(80, -10));
        COMPARE_POINT(keyed.vertXY(0, 0, 1), QPointF(0, 10));
        QCOMPARE(canvas.steps(), QStringList{Altered});
    }

    // Alt with the left button drags the texture coordinate of the point, which stays put.
    void altDragShiftsTexture()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(200, 100), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(-100, -50, 200, 100), 3, 3));
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* middle = canvas.controls()->controlPoint(0, 1, 1);
        enterMeshMode(canvas, middle);
        QVERIFY(middle->isSelected());
        // The image is 200 wide and the middle point starts at u 0.5, so 20 to the right adds 20 /
        // 200 = 0.1. The vertical part of the drag is zero and v stays at 0.5.
        canvas.drag(QPointF(0, 0), QPointF(20, 0), Qt::AltModifier);
        const SkinInfo keyed = canvas.keyedMesh(flag);
        COMPARE_POINT(keyed.vertXY(0, 1, 1), QPointF(0, 0));
        COMPARE_POINT(keyed.vertUV(0, 1, 1), QPointF(0.6, 0.5));
        COMPARE_POINT(keyed.vertUV(0, 0, 0), QPointF(0, 0));
    }

    // A bone that hangs from the mesh's last bone is offered where the pointer is over both
    // it and the mesh's last segment; the extend arrow then adds a segment that follows it.
    void extendOntoOfferedBone()
    {
        SkinCanvas canvas;
        Object* upper = canvas.addBoneAt(QStringLiteral("upper"), QPointF(-100, 0));
        // A child's position is relative to its parent, so this bone starts at canvas x -100 + 100
        // = 0.
        Object* lower = canvas.addBoneAt(QStringLiteral("lower"), QPointF(100, 0), 0.0, upper);
        // The mesh runs from x -100 to 60 on the canvas, over the start of the lower bone.
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(160, 20), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(0, -10, 160, 20), 2, 2), {upper});
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        QVERIFY(controls->extendArrow->isVisible());
        // Taken before any pointer movement, as the reference for an arrow that has not been
        // moved.
        const QPointF home = controls->extendArrow->pos();
        QCOMPARE(controls->extendArrow->boneId, upper->id());

        // Over the child bone but off the mesh: nothing is offered.
        const QPointF offMesh(100, 0);
        // Makes sure that the pointer really is over the lower bone here; otherwise the check that
        // nothing is offered would pass for the wrong reason.
        QVERIFY(canvas.view.items(canvas.viewPoint(offMesh)).contains(canvas.item(lower)));
        canvas.move(offMesh, Qt::NoButton);
        QCOMPARE(controls->extendArrow->boneId, upper->id());
        COMPARE_POINT(controls->extendArrow->pos(), home);

        // At x 30 the pointer is over the lower bone, which starts at 0, and over the mesh, which
        // ends at 60. The arrow comes to the pointer, shifted right by half its own width.
        canvas.move(QPointF(30, 0), Qt::NoButton);
        QCOMPARE(controls->extendArrow->boneId, lower->id());
        COMPARE_POINT(controls->extendArrow->pos(), QPointF(30 + controls->extendArrow->pixmap().width() / 2.0, 0));

        // Has to be read after the hover, since the arrow has moved to a new place and takes the
        // offered bone from there.
        const QPointF arrow = centreOf(controls->extendArrow);
        canvas.press(arrow);
        canvas.release(arrow);
        const SkinInfo keyed = canvas.keyedMesh(flag);
        QCOMPARE(keyed.segments.size(), 2);
        QCOMPARE(keyed.segments.at(1).kind, 1);
        MainlineKey* key = canvas.fixture.animation->mainlineKeyFromTime(0, false);
        // The reference is looked up by segment number, so 1 is the one that belongs to the added
        // segment.
        ObjectRef* added = key->refFromTimeline(canvas.fixture.timelineOf(flag), 1);
        QVERIFY(added);
        QCOMPARE(added->parentId(), lower->id());
        // Extending leaves two steps, not one, so it takes two undos further down to remove both
        // the segment and its reference.
        QCOMPARE(canvas.steps(), QStringList({Altered, Altered}));
        QCOMPARE(controls->extendArrow->boneId, lower->id());
        QVERIFY(controls->retractArrow->isVisible());

        // Leaving the bone puts the arrow back beside the last column.
        canvas.move(QPointF(150, 150), Qt::NoButton);
        // The lower bone is no longer an offer but the bone of the last segment, so the arrow
        // keeps it when the pointer goes away.
        QCOMPARE(controls->extendArrow->boneId, lower->id());

        canvas.stack.undo();
        canvas.stack.undo();
        QCOMPARE(canvas.keyedMesh(flag).segments.size(), 1);
        QVERIFY(!key->refFromTimeline(canvas.fixture.timelineOf(flag), 1));
    }

    // The retract arrow drops the last segment and its reference.
    void retractDropsLastSegment()
    {
        SkinCanvas canvas;
        // Three segments, so that after one is dropped there are still two and it can be seen that
        // only the last reference went.
        SkinInfo mesh = SkinCanvas::grid(QRectF(-90, -10, 60, 20), 2, 2);
        for (int s = 1; s < 3; ++s) {
            mesh.appendSegment();
            for (Vert& vert : *mesh.vertColumn(s, -1))
                vert.x += 60;
        }
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(60, 20), Qt::green, Qt::red),
                                      mesh);
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        QVERIFY(controls->retractArrow->isVisible());
        const QPointF arrow = centreOf(controls->retractArrow);
        canvas.press(arrow);
        canvas.release(arrow);
        QCOMPARE(canvas.keyedMesh(flag).segments.size(), 2);
        MainlineKey* key = canvas.fixture.animation->mainlineKeyFromTime(0, false);
        // Reference 2 belongs to the dropped third segment. Reference 1 has to survive, since its
        // segment is still in the mesh.
        QVERIFY(!key->refFromTimeline(canvas.fixture.timelineOf(flag), 2));
        QVERIFY(key->refFromTimeline(canvas.fixture.timelineOf(flag), 1));
        QCOMPARE(canvas.steps(), QStringList{Altered});
        canvas.stack.undo();
        QCOMPARE(canvas.keyedMesh(flag), mesh);
        // Mesh and reference were removed in a single step and must come back together, or a
        // segment would be left without its reference.
        QVERIFY(key->refFromTimeline(canvas.fixture.timelineOf(flag), 2));
        QCOMPARE(canvas.scene()->selectedItems(), QList<QGraphicsItem*>{canvas.item(flag)});
        QVERIFY(controls->retractArrow->isVisible());
    }

    // Dragging a handle in the texture editor writes the coordinate under it; the release keeps it.
    void textureEditorDrag()
    {
        SkinCanvas canvas;
        const SkinInfo mesh = SkinCanvas::grid(QRectF(-50, -25, 100, 50), 2, 2);
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(100, 50), Qt::green, Qt::red),
                                      mesh);
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        controls->showDiag();
        SkinView* view = controls->dialog->ui.view;
        // The dialog has to be on screen before scene points are mapped to view pixels, as the
        // mapping depends on the size and scroll position of the view.
        QVERIFY(QTest::qWaitForWindowExposed(controls->dialog));
        // The editor's scene is measured in image pixels, so the point with texture coordinate (1,
        // 1) sits at (100, 50). The target (80, 40) is 80 / 100 and 40 / 50, which is 0.8 on both
        // axes.
        const QPoint from = view->mapFromScene(QPointF(100, 50));
        const QPoint to = view->mapFromScene(QPointF(80, 40));
        QWidget* port = view->viewport();
        ViewMouse::send(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // As in Qt's own mouse events, a move names no button as its cause and reports the held
        // one separately; the release names the button but no longer lists it as held.
        ViewMouse::send(port, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        ViewMouse::send(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        ViewMouse::send(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        const SkinInfo keyed = canvas.keyedMesh(flag);
        COMPARE_POINT(keyed.vertUV(0, 1, 1), QPointF(0.8, 0.8));
        SkinInfo expected = mesh;
        // Takes the written coordinate over from the result, so this comparison is about
        // everything else: no position and no other texture coordinate may have changed.
        expected.setVertUV(0, 1, 1, keyed.vertUV(0, 1, 1), false);
        QVERIFY(sameMesh(keyed, expected));
        QVERIFY(canvas.steps().contains(Altered));
    }

    // A bone without scale leaves the dragged point where it was, with finite values.
    void zeroScaleStaysFinite()
    {
        SkinCanvas canvas;
        // With scale 0 all mesh points fall on the bone's position, and turning a canvas distance
        // back into bone units would mean dividing by zero.
        Object* flat = canvas.addBoneAt(QStringLiteral("flat"), QPointF(0, 0), 0.0, nullptr, 0.0);
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(0, 0, 64, 32), 2, 2), {flat});
        canvas.show();
        canvas.select(flag);
        SkinControlPointGraphicsItem* handle = canvas.controls()->controlPoint(0, 1, 1);
        QVERIFY(handle);
        canvas.drag(handle->pos(), handle->pos() + QPointF(15, 15));
        // The right drag goes its own way through the texture fitting, so it is tried as well as
        // the left one, from wherever the handle is by now.
        canvas.press(handle->pos(), Qt::RightButton);
        canvas.move(handle->pos() + QPointF(5, 5), Qt::RightButton);
        canvas.release(handle->pos() + QPointF(5, 5), Qt::RightButton);
        QVERIFY(finite(canvas.keyedMesh(flag)));
        // The shown mesh is checked besides the keyed one, because a bad value could also arise
        // while the skin is laid out for drawing.
        QVERIFY(finite(canvas.shownMesh(flag)));
    }
};

// QTEST_MAIN supplies the application object that the widgets need. The moc output is included
// after the class because a Q_OBJECT class defined in a source file has no header for moc to work
// from.
QTEST_MAIN(TestMeshEditing)
#include "tst_meshediting.moc"
