/*
 * Shows a plain red square through a view whose viewport is an OpenGL widget and reads the pixels
 * back from the frame buffer. The widget is installed and published through the static
 * KelvaneGraphicsView::glWidge, the view is shown, centred and zoomed, and one repaint is checked
 * at points the view itself maps. The check is skipped off xcb or without an OpenGL context.
 */
#include <QtTest>
#include <QGLWidget>
#include <QGraphicsRectItem>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "model/kelvanesettings.h"
#include "support/gllibraries.h"

namespace {

// Keeps what it draws in the buffer that is read back.
class UnswappedGlWidget : public QGLWidget
{
public:
    UnswappedGlWidget() { setAutoBufferSwap(false); }
};

}

// The canvas drawn through an OpenGL viewport, as the window installs it when OpenGL is on.
class TestGlCanvasView : public QObject
{
    Q_OBJECT

private slots:
    void drawsThroughOpenGlViewport()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        KelvaneGraphicsView view;
        QGLWidget* gl = new UnswappedGlWidget;
        view.setViewport(gl);
        KelvaneGraphicsView::glWidge = gl;
        if (!gl->isValid()) {
            KelvaneGraphicsView::glWidge = nullptr;
            QSKIP("no OpenGL context on this display");
        }
        EditorContext::mainScene = view.scene();
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.scene()->setSceneRect(-200, -200, 400, 400);
        QGraphicsRectItem* square = view.scene()->addRect(-30, -30, 60, 60, Qt::NoPen, QBrush(QColor(200, 0, 40)));
        square->setPos(50, 0);
        view.resize(240, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(QTest::qWaitFor([&] { return view.drawsScene(); }));
        view.centerOn(0, 0);
        // At 200 the square's centre, 50 right of the middle, lands 100 pixels right of it, at
        // about 220 of 240 and still inside the viewport; (-50, -50) lands near (20, 20), clear of
        // the square.
        view.setZoom(200);
        QCoreApplication::processEvents();

        gl->repaint();
        const QImage frame = gl->grabFrameBuffer();
        const QPoint centre = view.mapFromScene(QPointF(50, 0));
        const QPoint outside = view.mapFromScene(QPointF(-50, -50));
        QCOMPARE(frame.size(), gl->size());
        QCOMPARE(frame.pixelColor(centre), QColor(200, 0, 40));
        QVERIFY(frame.pixelColor(outside) != QColor(200, 0, 40));

        // The static pointers outlast the local view and the viewport it owns, so they are cleared
        // before it goes.
        KelvaneGraphicsView::glWidge = nullptr;
        EditorContext::mainScene = nullptr;
    }
};

QTEST_MAIN(TestGlCanvasView)
#include "tst_gl_canvasview.moc"
