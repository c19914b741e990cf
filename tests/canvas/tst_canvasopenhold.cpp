#include <QtTest>
#include <QGraphicsItem>
#include <QPainter>

#include "app/kelvanewindow.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "support/editorstart.h"
#include "support/largeproject.h"
#include "support/testsupport.h"

namespace {

// An item of the canvas's scene that counts the paints that draw it.
class PaintProbe : public QGraphicsItem
{
public:
    QRectF boundingRect() const override { return QRectF(-2, -2, 4, 4); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        ++paints;
        painter->fillRect(boundingRect(), Qt::magenta);
    }
    int paints = 0;
};

// Whether the picture holds a pixel of the colour.
bool showsColour(const QImage& image, QRgb colour)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x) {
            if ((row[x] & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    }
    return false;
}

}

// An open builds the canvas's scene over many turns of the window's loop; every paint of the
// canvas meanwhile would draw all the items built so far. The canvas draws the project once it
// is in, and draws it then.
class TestCanvasOpenHold : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void sceneDrawnOnceTheOpenEnds_data()
    {
        QTest::addColumn<int>("sprites");
        QTest::newRow("smaller") << 400;
        QTest::newRow("large") << 1200;
    }

    void sceneDrawnOnceTheOpenEnds()
    {
        QFETCH(int, sprites);
        // A first project: the window paints from its first open on.
        const LargeProject first(4, 2);
        const LargeProject project(sprites, 2);
        EditorStart start;
        KelvaneWindow* window = start.window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->loadOnOpen(first.path());
        QVERIFY(openEnded(window));
        KelvaneGraphicsView* canvas = window->canvas;
        QTRY_VERIFY_WITH_TIMEOUT(showsColour(canvas->viewport()->grab().toImage(), 0xff3080c0), 60000);

        window->loadOnOpen(project.path());
        QVERIFY(window->runningOpen());
        // Added once the open has made the sprites' items, in the scene they are built in.
        auto* probe = new PaintProbe;
        probe->setZValue(1e9);
        QVERIFY(QTest::qWaitFor(
            [&]() { return !window->runningOpen() || canvas->scene()->objectProxies().size() >= sprites; }, 300000));
        QVERIFY2(window->runningOpen(), "the open ended before its items were built");
        canvas->scene()->addItem(probe);
        canvas->viewport()->update();
        // The paints asked for meanwhile draw nothing of the scene, the grabs of the canvas included.
        bool grabShowsProbe = false;
        while (window->runningOpen()) {
            grabShowsProbe = grabShowsProbe || showsColour(canvas->viewport()->grab().toImage(), 0xffff00ff);
            QTest::qWait(1);
        }
        QVERIFY(openEnded(window));
        QCOMPARE(probe->paints, 0);
        QVERIFY(!grabShowsProbe);
        // Once in, the project is drawn: the probe and the sprites' pictures.
        QTRY_VERIFY_WITH_TIMEOUT(probe->paints > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(showsColour(canvas->viewport()->grab().toImage(), 0xff3080c0), 60000);
        QVERIFY(showsColour(canvas->viewport()->grab().toImage(), 0xffff00ff));
        canvas->scene()->removeItem(probe);
        delete probe;
    }

    // A later open that takes the place of one under way holds the canvas until it ends too.
    void replacedOpenHoldsUntilTheLastEnds()
    {
        const LargeProject first(4, 2);
        const LargeProject project(600, 2);
        EditorStart start;
        KelvaneWindow* window = start.window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->loadOnOpen(first.path());
        QVERIFY(openEnded(window));
        KelvaneGraphicsView* canvas = window->canvas;
        window->loadOnOpen(project.path());
        QVERIFY(canvas->sceneHeld());
        window->loadOnOpen(first.path());
        QVERIFY(window->runningOpen());
        QVERIFY(canvas->sceneHeld());
        QVERIFY(openEnded(window));
        QVERIFY(!canvas->sceneHeld());
        QTRY_VERIFY_WITH_TIMEOUT(showsColour(canvas->viewport()->grab().toImage(), 0xff3080c0), 60000);
    }
};

QTEST_MAIN(TestCanvasOpenHold)
#include "tst_canvasopenhold.moc"
