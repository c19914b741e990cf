/*
 * Opens the texture-coordinate dialog while the sprite's picture is still held back, checks the
 * scene and a handle against the expected picture size, then releases the decode and checks that
 * the picture appears without moving either.
 */
#include <QtTest>

#include "canvas/kelvanecanvasscene.h"
#include "document/file.h"
#include "document/pictures/pictureloader.h"
#include "mesh/ui/skindialog.h"
#include "mesh/ui/skinscene.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinuvcontrolpointitem.h"
#include "mesh/ui/skinview.h"
#include "support/arrivingskin.h"

// The texture-coordinate editor over a sprite whose picture is still on its way.
class TestSkinDialog : public QObject
{
    Q_OBJECT

private slots:
    // Opened while the picture's decode is held, the editor shows the picture's judged shape
    // with the handles on it, and the picture itself once it arrives.
    void arrivingPictureStandsInAtItsJudgedSize()
    {
        const QSize size(100, 50);
        QImage blue(size, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        SkinCanvas canvas;
        ArrivingSkin arriving(canvas, blue, SkinCanvas::grid(QRectF(-50, -25, 100, 50), 2, 2));
        QVERIFY(arriving.ready());
        Object* flag = arriving.skin;
        File* file = arriving.file;
        SettledDecodes& decodes = arriving.decodes;
        canvas.show();
        canvas.select(flag);
        SkinTransformControls* controls = canvas.controls();
        controls->showDiag();
        SkinDialog* dialog = controls->dialog;
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        SkinView* view = dialog->ui.view;

        // The scene is expected to leave 20 units around the picture on each side, here (-20, -20)
        // with a size of 140 by 90.
        const QRectF area(-20, -20, size.width() + 40, size.height() + 40);
        // Grabs the viewport anew on each call, so the retrying comparison below sees fresh
        // painting. The middle is scene point (50, 25), mapped through the view's current
        // transform.
        const auto middle = [&]() {
            const QPoint at = view->mapFromScene(QPointF(size.width() / 2.0, size.height() / 2.0));
            return QColor(view->viewport()->grab().toImage().pixel(at));
        };
        QVERIFY2(file->picturePending(), "the editor waited for the picture");
        QCOMPARE(dialog->scene()->sceneRect(), area);
        QCOMPARE(controls->uvPt(0, 1, 1)->pos(), QPointF(size.width(), size.height()));
        QVERIFY(middle() != QColor(Qt::blue));

        decodes.open();
        // The arrival needs the event loop, which the retrying macros keep running while they
        // wait.
        QTRY_VERIFY(!file->picturePending());
        QTRY_COMPARE(middle(), QColor(Qt::blue));
        // The same rectangle and handle position as before the arrival: the real picture must not
        // shift what the user may already be editing.
        QCOMPARE(dialog->scene()->sceneRect(), area);
        QCOMPARE(controls->uvPt(0, 1, 1)->pos(), QPointF(size.width(), size.height()));
        QCOMPARE(decodes.onWindowThread.load(), 0);
    }
};

QTEST_MAIN(TestSkinDialog)
#include "tst_skindialog.moc"
