#include <QtTest>
#include <QDoubleSpinBox>
#include <QGraphicsRectItem>
#include <QScrollBar>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/secondcanvasdockwidget.h"
#include "canvas/secondview.h"
#include "model/kelvanesettings.h"
#include "support/editcanvas.h"

namespace {

QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(text);
}

// The main canvas and its second view side by side over one red square at (20, 20).
struct Views
{
    Views()
    {
        main.resize(240, 240);
        main.setSmoothing(false);
        main.scene()->setSceneRect(-2000, -2000, 4000, 4000);
        square = main.scene()->addRect(QRectF(20, 20, 40, 40), Qt::NoPen, QBrush(Qt::red));
        dock = main.secondView();
        dock->resize(300, 300);
        dock->show();
        main.show();
        main.centerOn(0, 0);
        dock->view->centerOn(0, 0);
    }
    QColor secondPixel(QPointF scenePoint)
    {
        return dock->view->viewport()->grab().toImage().pixelColor(dock->view->mapFromScene(scenePoint));
    }

    KelvaneGraphicsView main;
    SecondCanvasDockWidget* dock = nullptr;
    QGraphicsRectItem* square = nullptr;
};

}

class TestSecondView : public QObject
{
    Q_OBJECT

private slots:
    // Steps of the zoom box: by 1 from 1x up, by 0.1 below, back on the 0.1 grid from 0.01.
    void zoomSteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<double>("expected");

        QTest::newRow("down from 1") << 1.0 << "-" << 0.9;
        QTest::newRow("down to 0.1") << 1.0 << "---------" << 0.1;
        QTest::newRow("down past 0.1") << 1.0 << "----------" << 0.01;
        QTest::newRow("up from the minimum") << 1.0 << "----------+" << 0.1;
        QTest::newRow("up from 0.9") << 1.0 << "-+" << 1.0;
        QTest::newRow("up from 0.9 twice") << 1.0 << "-++" << 2.0;
        QTest::newRow("up at the top") << 100.0 << "+" << 100.0;
        QTest::newRow("typed value kept") << 0.55 << "" << 0.55;
    }

    void zoomSteps()
    {
        QFETCH(double, start);
        QFETCH(QString, steps);
        QFETCH(double, expected);
        Views v;
        QDoubleSpinBox* box = v.dock->zoomDoubleSpinBox;
        box->setValue(start);
        for (QChar step : steps) {
            if (step == '+')
                box->stepUp();
            else
                box->stepDown();
        }
        QCOMPARE(box->value(), expected);
        QCOMPARE(v.dock->view->transform().m11(), expected);
    }

    // A wheel event steps once whatever its size; a zero delta steps down.
    void wheelStepsOnce()
    {
        Views v;
        QWidget* viewport = v.dock->view->viewport();
        for (int delta : {480, 0}) {
            QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &event);
        }
        QCOMPARE(v.dock->zoomDoubleSpinBox->value(), 1.0);
        QCOMPARE(v.main.zoomPercent(), 100);
    }

    // The second view shows what the main canvas shows, at its own zoom.
    void showsTheSameScene()
    {
        Views v;
        v.dock->on_twoButton_clicked();
        v.dock->view->centerOn(0, 0);
        QCOMPARE(v.secondPixel(QPointF(40, 40)), QColor(Qt::red));
        QCOMPARE(v.secondPixel(QPointF(10, 40)), QColor(Qt::lightGray));
        v.square->setPos(-50, 0);
        QCOMPARE(v.secondPixel(QPointF(-20, 40)), QColor(Qt::red));
        QCOMPARE(v.secondPixel(QPointF(40, 40)), QColor(Qt::lightGray));
    }

    // A left drag scrolls the main canvas, with Space the second view; nothing is selected.
    void leftDragScrollsMainView()
    {
        Views v;
        v.main.setZoom(400);
        v.main.centerOn(0, 0);
        v.square->setFlag(QGraphicsItem::ItemIsSelectable);
        SecondView* view = v.dock->view;
        QWidget* viewport = view->viewport();
        const int mainBefore = v.main.horizontalScrollBar()->value();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, view->mapFromScene(QPointF(40, 40)));
        QMouseEvent drag(QEvent::MouseMove, view->mapFromScene(QPointF(40, 40)) + QPoint(10, 0), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drag);
        QTest::mouseRelease(viewport, Qt::LeftButton);
        QCOMPARE(v.main.horizontalScrollBar()->value(), mainBefore + 40);  // 10 px at 4x / 1x
        QVERIFY(!v.square->isSelected());
    }

    // The second view draws the sprites, without their selection, and leaves out the bones,
    // which the canvas shows.
    void showsSpritesOnly()
    {
        EditCanvas canvas;
        canvas.addSprite(QStringLiteral("arm"), QPointF(-60, 0));
        canvas.addBone(QStringLiteral("bone"), QPointF(20, -40), nullptr, 0, 0.5);
        canvas.show();
        canvas.press(QPointF(-60, 0));
        canvas.release(QPointF(-60, 0));
        canvas.press(QPointF(45, -40), Qt::LeftButton, Qt::ControlModifier);
        canvas.release(QPointF(45, -40), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(canvas.scene()->selectedItems().size(), 2);
        SecondCanvasDockWidget* dock = canvas.view.secondView();
        dock->resize(300, 300);
        dock->show();
        dock->zoomDoubleSpinBox->setValue(1.0);
        dock->view->centerOn(0, 0);
        const QImage second = dock->view->viewport()->grab().toImage();
        const QImage main = canvas.view.viewport()->grab().toImage();
        auto secondPixel = [&](QPointF at) { return second.pixelColor(dock->view->mapFromScene(at)); };
        auto mainPixel = [&](QPointF at) { return main.pixelColor(canvas.viewPoint(at)); };

        const QPointF bone(45, -40);
        QVERIFY(mainPixel(bone) != QColor(Qt::lightGray));
        QCOMPARE(secondPixel(bone), QColor(Qt::lightGray));
        // Along the sprite's top edge: the canvas draws the selection outline there, the second
        // view the sprite alone.
        int outlined = 0;
        for (int x = -78; x <= -42; ++x) {
            const QPointF edge(x, -10);
            outlined += mainPixel(edge) != QColor(Qt::darkGreen);
            QCOMPARE(secondPixel(edge), QColor(Qt::darkGreen));
        }
        QVERIFY(outlined > 0);
    }

    // In pixel-art mode the second view far out draws normally instead of making an image of
    // its whole visible area.
    void pixelArtFarOutMakesNoHugeImage()
    {
        Views v;
        KelvaneSettings::pixelArtMode = true;
        v.dock->zoomDoubleSpinBox->setValue(0.01);
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        const QImage image = v.dock->view->viewport()->grab().toImage();
        qInstallMessageHandler(previous);
        KelvaneSettings::pixelArtMode = false;
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QVERIFY(!image.isNull());
    }
};

QTEST_MAIN(TestSecondView)
#include "tst_secondview.moc"
