/*
 * Draws textured meshes through an OpenGL viewport and checks single pixels of the frame buffer
 * against known colours or against a raster drawing of the same view. The tests share one course:
 * useGlViewport installs the widget, the scene is filled and shown, the view is centred, and only
 * then are scene points mapped to pixels and a repaint read back. Mapping has to follow the
 * centring, because scrolling moves the points. KelvaneGraphicsView::glWidge is static state that
 * links the canvas code to the widget in use.
 */
#include <QtTest>
#include <QGLWidget>
#include <QGraphicsSimpleTextItem>

#include "canvas/glmeshsink.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/object.h"
#include "support/gllibraries.h"
#include "support/skincanvas.h"

namespace {

// Keeps what it draws in the buffer that is read back.
class UnswappedGlWidget : public QGLWidget
{
public:
    // After a swap the back buffer's content is undefined, so grabFrameBuffer could return
    // something other than the last paint.
    UnswappedGlWidget() { setAutoBufferSwap(false); }
};

// Puts a GL viewport that keeps its frame on the canvas; false when the display has no OpenGL.
bool useGlViewport(SkinCanvas& canvas, QGLWidget*& gl)
{
    keepGlLibrariesLoaded();
    gl = new UnswappedGlWidget;
    canvas.view.setViewport(gl);
    // The view owns the widget from setViewport on; this static pointer does not, so it must not
    // be used after the canvas is gone.
    KelvaneGraphicsView::glWidge = gl;
    if (!gl->isValid()) {
        KelvaneGraphicsView::glWidge = nullptr;
        return false;
    }
    // Scroll bars would take room from the viewport and change its size, and with it the pixels
    // the scene points map to.
    canvas.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return true;
}

// Sums the differences of the three channels and ignores alpha: (0, 230, 10) against Qt::green
// gives 25 + 10 = 35, which passes the default of 40.
bool close(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= tolerance;
}

}

// A skinned sprite drawn through the canvas's OpenGL viewport, and through a raster painter
// while that viewport exists.
class TestGlMeshDrawing : public QObject
{
    Q_OBJECT

private slots:
    void twoColoursOnTwoBones()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        SkinCanvas canvas;
        QGLWidget* gl = nullptr;
        if (!useGlViewport(canvas, gl))
            QSKIP("no OpenGL context on this display");
        Object* upper = canvas.addBoneAt(QStringLiteral("upper"), QPointF(-60, -40));
        Object* lower = canvas.addBoneAt(QStringLiteral("lower"), QPointF(60, 0), 90.0, upper);
        SkinInfo mesh = SkinCanvas::grid(QRectF(0, -15, 60, 30), 2, 2);
        // Puts the middle of the picture at the joint, so the first segment shows its green half
        // and the second its red half.
        for (Vert& vert : mesh.segments[0].columns[1])
            vert.u = 0.5;
        mesh.appendSegment();
        // Taken after the append, which may move the segments and leave an earlier reference
        // dangling.
        QVector<Vert>& end = mesh.segments[1].columns[1];
        end[0] = Vert(60, -15, 1, 0);
        end[1] = Vert(60, 15, 1, 1);
        canvas.addSkin(QStringLiteral("arm"), SkinCanvas::twoColours(QSize(80, 20), Qt::green, Qt::red), mesh,
                       {upper, lower});
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        // Exposure alone is not enough: the view may not draw its scene yet, and a frame read then
        // would lack the mesh.
        QVERIFY(QTest::qWaitFor([&] { return canvas.view.drawsScene(); }));
        canvas.view.centerOn(0, 0);
        QCoreApplication::processEvents();

        gl->repaint();
        const QImage frame = gl->grabFrameBuffer();
        // The green point is 10 along the upper bone from (-60, -40) and 10 off its axis, inside
        // the half width of 15; u there is about 10 / 60 * 0.5 = 0.08. The red point is 52 along
        // the lower bone from the joint at (0, -40) and 12 off its axis, with u about 0.93.
        const QPoint green = canvas.viewPoint(QPointF(-50, -30));
        const QPoint red = canvas.viewPoint(QPointF(12, 12));
        const QPoint outside = canvas.viewPoint(QPointF(-50, 40));
        QVERIFY2(close(frame.pixelColor(green), Qt::green), qPrintable(frame.pixelColor(green).name()));
        QVERIFY2(close(frame.pixelColor(red), Qt::red), qPrintable(frame.pixelColor(red).name()));
        QVERIFY(!close(frame.pixelColor(outside), Qt::red));

        // A raster painter (the pixel-art pass, exports) draws through the painter instead.
        QImage raster(canvas.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        raster.fill(Qt::white);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter painter(&raster);
            QVERIFY(!GlMeshSink::paintsThroughGl(&painter, gl));
            // The source is the part of the scene the viewport shows and the target has the
            // viewport's size, so the same pixel positions serve both images.
            canvas.scene()->render(&painter, QRectF(raster.rect()),
                                   canvas.view.mapToScene(canvas.view.viewport()->rect()).boundingRect());
        }
        QVERIFY2(close(raster.pixelColor(green), frame.pixelColor(green)), qPrintable(raster.pixelColor(green).name()));
        QVERIFY2(close(raster.pixelColor(red), frame.pixelColor(red)), qPrintable(raster.pixelColor(red).name()));

        KelvaneGraphicsView::glWidge = nullptr;
    }

    // A translucent picture as a mesh through OpenGL shows the colour the painter's mesh shows
    // over the same background, at full opacity and at the item's.
    void translucentAsRaster_data()
    {
        QTest::addColumn<QColor>("colour");
        // Alpha applied twice would show: a channel of 200 at alpha 128 adds about 100 to the
        // result, but only about 50 if multiplied again, far beyond the tolerance used below.
        QTest::newRow("half") << QColor(168, 179, 200, 128);
        QTest::newRow("faint") << QColor(200, 40, 90, 40);
        QTest::newRow("opaque") << QColor(30, 120, 60);
    }
    void translucentAsRaster()
    {
        QFETCH(QColor, colour);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        SkinCanvas canvas;
        QGLWidget* gl = nullptr;
        if (!useGlViewport(canvas, gl))
            QSKIP("no OpenGL context on this display");
        // Both halves get the same colour, so the sampled result does not depend on where in the
        // picture a point falls.
        canvas.addSkin(QStringLiteral("veil"), SkinCanvas::twoColours(QSize(40, 40), colour, colour),
                       SkinCanvas::grid(QRectF(20, 20, 80, 80), 2, 2));
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        QVERIFY(QTest::qWaitFor([&] { return canvas.view.drawsScene(); }));
        canvas.view.centerOn(0, 0);
        QCoreApplication::processEvents();
        gl->repaint();
        const QImage frame = gl->grabFrameBuffer();
        QImage raster(canvas.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&raster);
            // Rendering the view rather than the scene brings in the view's own background, which
            // a translucent mesh lets through.
            canvas.view.render(&painter, QRectF(raster.rect()), canvas.view.viewport()->rect());
        }
        for (const QPointF& at : {QPointF(40, 40), QPointF(70, 80)}) {
            const QPoint p = canvas.viewPoint(at);
            const QColor drawn = frame.pixelColor(p), expected = raster.pixelColor(p);
            // A sum of 6 leaves about 2 for each channel, enough for rounding in the blend.
            QVERIFY2(close(drawn, expected, 6), qPrintable(drawn.name() + QStringLiteral(" for ") + expected.name()));
        }
    }

    // Text drawn before the mesh leaves the paint engine on another texture unit; the mesh
    // still shows its image, frame after frame.
    void texturedAfterText()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        SkinCanvas canvas;
        QGLWidget* gl = nullptr;
        if (!useGlViewport(canvas, gl))
            QSKIP("no OpenGL context on this display");
        canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(80, 40), Qt::green, Qt::red),
                       SkinCanvas::grid(QRectF(-40, -20, 80, 40), 2, 2));
        QGraphicsSimpleTextItem* label = canvas.scene()->addSimpleText(QStringLiteral("label"));
        label->setPos(-150, -150);
        // The low z value makes the label paint before the mesh; its place near the corner keeps
        // the text off the sampled points.
        label->setZValue(-1000);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
        QVERIFY(QTest::qWaitFor([&] { return canvas.view.drawsScene(); }));
        canvas.view.centerOn(0, 0);
        QCoreApplication::processEvents();
        const QPoint green = canvas.viewPoint(QPointF(-20, -10));
        const QPoint red = canvas.viewPoint(QPointF(20, 10));
        // The second round starts from whatever state the first frame's mesh and text left in the
        // context, which a single frame would not exercise.
        for (int frame = 0; frame < 2; ++frame) {
            gl->repaint();
            const QImage image = gl->grabFrameBuffer();
            QVERIFY2(close(image.pixelColor(green), Qt::green), qPrintable(image.pixelColor(green).name()));
            QVERIFY2(close(image.pixelColor(red), Qt::red), qPrintable(image.pixelColor(red).name()));
        }
        KelvaneGraphicsView::glWidge = nullptr;
    }
};

QTEST_MAIN(TestGlMeshDrawing)
#include "tst_gl_meshdrawing.moc"
