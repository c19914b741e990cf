#include <QtTest>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/pivothandle.h"
#include "canvas/transformboxsquarehandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/skincanvas.h"

namespace {

bool near(QPointF a, QPointF b, double epsilon = 1e-6)
{
    return qAbs(a.x() - b.x()) < epsilon && qAbs(a.y() - b.y()) < epsilon;
}

QByteArray text(QPointF p)
{
    return QByteArray::number(p.x()) + ", " + QByteArray::number(p.y());
}

}

// Grabbing the controls drawn over a selected object with the mouse: the pivot where it covers a
// size handle, and the mesh handles of a skin dragged across the canvas.
class TestHandleGrab : public QObject
{
    Q_OBJECT

private slots:
    // A sprite whose pivot sits on its top-left corner: the pivot is drawn over the corner's size
    // handle, and every press on it moves the pivot, the first one and the ones after.
    void pivotOnCornerHandle_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("centre") << QPointF(0, 0);
        QTest::newRow("inside the corner square") << QPointF(2, 2);
        QTest::newRow("rim below the square") << QPointF(0, 5);
    }

    void pivotOnCornerHandle()
    {
        QFETCH(QPointF, offset);
        KelvaneSettings::rotationSnapping = false;
        EditCanvas canvas(QRectF(-200, -200, 400, 400));
        Object* limb = canvas.addSprite(QStringLiteral("upper_leg"), QPointF(0, 0));
        // The image's top-left corner on the key's position.
        canvas.fixture.timelineOf(limb)->key(0)->displayInfo().setPivot(0, 0, false);
        canvas.show();
        TransformControlItemGroup* box = canvas.scene()->transformBox();
        const QRectF image = canvas.item(limb)->sceneBoundingRect();

        for (int attempt = 0; attempt < 3; ++attempt) {
            // A click on the image selects it.
            canvas.press(QPointF(20, 10));
            canvas.release(QPointF(20, 10));
            QVERIFY(canvas.item(limb)->isSelected());
            QVERIFY(box->pivotHandle->isVisible() && box->sizeHandles[0]->isVisible());
            QVERIFY(near(box->pivotHandle->scenePos(), box->sizeHandles[0]->scenePos(), 1.0));
            const QPointF from = box->pivotHandle->scenePos() + offset;
            // The pointer comes from inside the image, crossing the box's edge.
            canvas.move(QPointF(20, 10), Qt::NoButton);
            canvas.move(from, Qt::NoButton);
            canvas.drag(from, from + QPointF(12, 8));
            QCOMPARE(canvas.steps(), QStringList{QStringLiteral("upper_leg pivot point changed")});
            const DisplayInfo key = canvas.keyInfo(limb, 0);
            QCOMPARE(key.scaleX(), 1.0);
            QCOMPARE(key.scaleY(), 1.0);
            QCOMPARE(key.angle(), 0.0);
            QVERIFY2(key.pivXConst() > 0.2 && key.pivYConst() > 0.2, qPrintable(describe(key)));
            QCOMPARE(canvas.item(limb)->sceneBoundingRect(), image);
            // Undo puts the pivot back on the corner for the next attempt.
            canvas.stack.undo();
            canvas.stack.clear();
        }
        // Away from the pivot a corner still resizes.
        canvas.press(QPointF(20, 10));
        canvas.release(QPointF(20, 10));
        const QPointF corner = box->sizeHandles[4]->scenePos();
        canvas.drag(corner, corner + QPointF(20, 0));
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("upper_leg resized")});
    }

    // Dragging a selected skin: its mesh handles go along with every move, not only at the release.
    void skinHandlesFollowDrag()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(200, 100), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(-100, -50, 200, 100), 3, 3));
        canvas.show();
        const QPointF grab(-60, 20);
        canvas.press(grab);
        canvas.release(grab);
        SkinTransformControls* controls = canvas.controls();
        QCOMPARE(controls->proxy, canvas.item(flag));
        SkinControlPointGraphicsItem* corner = controls->controlPoint(0, 0, 0);
        SkinControlPointGraphicsItem* middle = controls->controlPoint(0, 1, 1);
        QVERIFY(corner && middle);
        QCOMPARE(corner->pos(), QPointF(-100, -50));

        canvas.press(grab);
        for (int step = 1; step <= 3; ++step) {
            canvas.move(grab + QPointF(10 * step, 0));
            const QPointF expected = QPointF(-100 + 10 * step, -50);
            QVERIFY2(near(canvas.shownMesh(flag).vertXY(0, 0, 0), expected),
                     text(canvas.shownMesh(flag).vertXY(0, 0, 0)));
            QVERIFY2(near(corner->pos(), expected), QByteArray("step ") + QByteArray::number(step) + ": corner at "
                                                        + text(corner->pos()));
            QVERIFY2(near(middle->pos(), QPointF(10 * step, 0)), text(middle->pos()));
        }
        canvas.release(grab + QPointF(30, 0));
        QVERIFY2(near(controls->controlPoint(0, 0, 0)->pos(), QPointF(-70, -50)),
                 text(controls->controlPoint(0, 0, 0)->pos()));
    }
};

QTEST_MAIN(TestHandleGrab)
#include "tst_handlegrab.moc"
