#include <QtTest>
#include <QGLWidget>
#include <QScreen>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/gltexturestore.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "export/exportrun.h"
#include "model/kelvanesettings.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/testsupport.h"

namespace {

// How far two drawings of one region are apart.
struct Difference
{
    // Share of the pixels with a channel more than Far apart.
    double farShare = 0.0;
    // Mean brightness of the second less that of the first.
    double brightness = 0.0;
    static const int Far = 24;
};

Difference compare(const QImage& a, const QImage& b, const QRect& region)
{
    Difference d;
    qint64 far = 0;
    double sum = 0.0;
    const QRect r = region.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
            far += most > Difference::Far;
            sum += (qRed(q) + qGreen(q) + qBlue(q) - qRed(p) - qGreen(p) - qBlue(p)) / 3.0;
        }
    }
    const double count = std::max(1.0, double(r.width()) * r.height());
    d.farShare = far / count;
    d.brightness = sum / count;
    return d;
}

// The example opened in the editor's window, its canvas zoomed on the character and drawn
// once every picture is there, on the GL side too.
struct CanvasShot
{
    QImage frame;
    QRect tail;
    QRect head;
    QRect torso;
    QPoint origin;
    QSize size;
    bool gl = false;
};

void shoot(const QString& project, bool openGL, int torsoSide, int zoom, bool bones, CanvasShot& shot)
{
    EditorStart editor({project}, {{QStringLiteral("openGLEnabled"), openGL}});
    KelvaneWindow* window = editor.window;
    window->setGeometry(0, 0, 1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QTest::qWaitFor([&] { return window->canvas->drawsScene(); }));
    QTRY_VERIFY_WITH_TIMEOUT(!KelvaneWindow::kelx->pictureLoader()->busy(), 30000);
    KelvaneGraphicsView* canvas = window->canvas;
    KelvaneCanvasScene* scene = EditorContext::mainScene;
    ObjectGraphicsProxy* body = scene->timelineProxy(QStringLiteral("body"));
    QVERIFY(body);
    QTRY_COMPARE_WITH_TIMEOUT(body->pixmap().width(), torsoSide, 30000);
    const auto around = [canvas, scene](std::initializer_list<const char*> names) {
        QRectF inScene;
        for (const char* name : names)
            if (ObjectGraphicsProxy* item = scene->timelineProxy(QString::fromLatin1(name)))
                inScene |= item->sceneBoundingRect();
        return canvas->mapFromScene(inScene).boundingRect().adjusted(-8, -8, 8, 8).intersected(canvas->viewport()->rect());
    };
    // The docks share the window differently each time: the canvas keeps one size.
    canvas->setFixedSize(640, 420);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QCoreApplication::processEvents();
    scene->showBones = bones;
    canvas->setZoom(zoom);
    canvas->centerOn(scene->timelineProxy(QStringLiteral("body"))->sceneBoundingRect().center());
    QCoreApplication::processEvents();
    shot.tail = around({"tail", "tail_root", "tail_tip"});
    shot.head = around({"face", "neck"});
    shot.torso = around({"body"});
    shot.origin = canvas->mapFromScene(QPointF(0, 0));
    shot.size = canvas->viewport()->size();
    QGLWidget* gl = KelvaneGraphicsView::glWidge;
    shot.gl = gl && canvas->viewport() == gl;
    if (shot.gl) {
        gl->repaint();
        GlTextureStore* store = GlTextureStore::existing(gl->context()->contextHandle());
        QTRY_VERIFY_WITH_TIMEOUT(store && !store->uploading(), 30000);
        gl->repaint();
        QCoreApplication::processEvents();
        // What the screen shows: Mesa reads a multisampled frame back unresolved.
        shot.frame = QGuiApplication::primaryScreen()->grabWindow(gl->winId()).toImage();
    } else {
        shot.frame = canvas->viewport()->grab().toImage();
    }
}

}

// With OpenGL on, the canvas shows what it shows with OpenGL off: the example's sprites, its
// mesh tail and its bones, and a picture too large for Qt's own GL upload.
class TestGlCanvasMatchesRaster : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }
    // The window that made the viewport is gone.
    void cleanup() { KelvaneGraphicsView::glWidge = nullptr; }

    // Shares of far pixels each region stays under: the outlines of bones drawn with the
    // viewport's samples differ from the painter's exact coverage in a few pixels, more of them at
    // a smaller zoom; without bones, sprites and meshes differ at their edges alone.
    void example_data()
    {
        QTest::addColumn<int>("torsoSide");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("bones");
        QTest::addColumn<double>("tailFar");
        QTest::addColumn<double>("headFar");
        QTest::addColumn<double>("torsoFar");
        QTest::newRow("as shipped at 300 %") << 0 << 300 << true << 0.007 << 0.007 << 0.012;
        QTest::newRow("as shipped at 100 %") << 0 << 100 << true << 0.012 << 0.013 << 0.025;
        QTest::newRow("bones hidden at 100 %") << 0 << 100 << false << 0.003 << 0.003 << 0.003;
        QTest::newRow("bones hidden at 300 %") << 0 << 300 << false << 0.003 << 0.003 << 0.003;
        QTest::newRow("a 6000 px torso") << 6000 << 300 << true << 0.007 << 0.007 << 0.02;
    }
    void example()
    {
        QFETCH(int, torsoSide);
        QFETCH(int, zoom);
        QFETCH(bool, bones);
        QFETCH(double, tailFar);
        QFETCH(double, headFar);
        QFETCH(double, torsoFar);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        FolderCopy project(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        if (torsoSide) {
            QImage torso(torsoSide, torsoSide, QImage::Format_RGB32);
            torso.fill(QColor(0, 200, 0));
            QVERIFY(torso.save(project.dir.filePath(QStringLiteral("images/torso.png"))));
        }
        const QString file = project.dir.filePath(QStringLiteral("walker.kelx"));
        const int side = torsoSide ? torsoSide : 44;
        CanvasShot raster;
        CanvasShot gl;
        shoot(file, false, side, zoom, bones, raster);
        QVERIFY(!QTest::currentTestFailed());
        shoot(file, true, side, zoom, bones, gl);
        QVERIFY(!QTest::currentTestFailed());
        if (!gl.gl)
            QSKIP("no OpenGL viewport on this display");
        QCOMPARE(gl.size, raster.size);
        QCOMPARE(gl.origin, raster.origin);
        QCOMPARE(gl.frame.size(), raster.frame.size());

        const Difference tail = compare(raster.frame, gl.frame, raster.tail);
        const Difference head = compare(raster.frame, gl.frame, raster.head);
        const Difference torso = compare(raster.frame, gl.frame, raster.torso);
        const QString figures = QStringLiteral("far apart: tail %1 %, head %2 %, torso %3 %; brightness: tail %4, torso %5")
                                    .arg(100 * tail.farShare).arg(100 * head.farShare).arg(100 * torso.farShare)
                                    .arg(tail.brightness).arg(torso.brightness);
        qInfo().noquote() << figures;
        // Premultiplied pixels blended twice darken; edges drawn without samples differ at every
        // edge; a mesh, a sprite or an outline half a pixel off differs along all its edges, and
        // hairlines of another weight darken.
        QVERIFY2(tail.farShare <= tailFar, qPrintable(figures));
        QVERIFY2(qAbs(tail.brightness) < 0.4, qPrintable(figures));
        QVERIFY2(head.farShare <= headFar, qPrintable(figures));
        // A picture Qt's upload lets go of draws black.
        QVERIFY2(torso.farShare <= torsoFar, qPrintable(figures));
        QVERIFY2(qAbs(torso.brightness) < 0.6, qPrintable(figures));
    }

    // An export through a framebuffer of the canvas's context draws the large picture too.
    void exportOfLargePicture()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        FolderCopy project(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        QImage torso(6000, 6000, QImage::Format_RGB32);
        torso.fill(QColor(0, 200, 0));
        QVERIFY(torso.save(project.dir.filePath(QStringLiteral("images/torso.png"))));
        EditorStart editor({project.dir.filePath(QStringLiteral("walker.kelx"))},
                           {{QStringLiteral("openGLEnabled"), true}});
        if (!KelvaneGraphicsView::glWidge || !KelvaneGraphicsView::glWidge->isValid())
            QSKIP("no OpenGL context on this display");
        editor.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        QVERIFY(QTest::qWaitFor([&] { return editor.window->canvas->drawsScene(); }));
        QTRY_VERIFY_WITH_TIMEOUT(!KelvaneWindow::kelx->pictureLoader()->busy(), 30000);
        ObjectGraphicsProxy* body = EditorContext::mainScene->timelineProxy(QStringLiteral("body"));
        QVERIFY(body);
        QTRY_COMPARE_WITH_TIMEOUT(body->pixmap().width(), 6000, 30000);
        Animation* shown = EditorContext::mainScene->animation();
        ExportRun run(ExportSettings(), shown, editor.window);
        run.setBoxToCurrentFrameBoundingBox();
        const QRectF target(0, 0, 400, 400);
        const QRectF source = EditorContext::mainScene->timelineProxy(QStringLiteral("face"))->sceneBoundingRect();
        const QImage throughGl = run.exportPngToImage(target, source, QColor(20, 40, 60));
        KelvaneSettings::openGLEnabled = false;
        const QImage raster = run.exportPngToImage(target, source, QColor(20, 40, 60));
        KelvaneSettings::openGLEnabled = true;
        QCOMPARE(throughGl.size(), raster.size());
        const Difference whole = compare(raster, throughGl, raster.rect());
        QVERIFY2(whole.farShare < 0.02, qPrintable(QString::number(100 * whole.farShare)));
        QVERIFY2(qAbs(whole.brightness) < 1.0, qPrintable(QString::number(whole.brightness)));
    }
};

QTEST_MAIN(TestGlCanvasMatchesRaster)
#include "tst_gl_canvasmatchesraster.moc"
