#include <QtTest>
#include <QGLWidget>
#include <QScreen>

#include "app/kelvanewindow.h"
#include "canvas/gltexturestore.h"
#include "canvas/kelvanegraphicsview.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/largeproject.h"
#include "support/testsupport.h"

namespace {

GlTextureStore* canvasStore()
{
    QGLWidget* gl = KelvaneGraphicsView::glWidge;
    return gl && gl->context() ? GlTextureStore::of(gl->context()->contextHandle()) : nullptr;
}

// What the screen shows of the OpenGL viewport.
QImage onScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(KelvaneGraphicsView::glWidge->winId()).toImage();
}

// The canvas's first paint that draws the scene: carried out here, with the pictures the store
// uploaded in it counted, and the screen read straight after it.
class FirstScenePaint : public QObject
{
public:
    explicit FirstScenePaint(KelvaneGraphicsView* canvas) : view(canvas) { view->viewport()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (done || passing || event->type() != QEvent::Paint || !view->drawsScene())
            return false;
        GlTextureStore* store = canvasStore();
        if (!store)
            return false;
        passing = true;
        const int before = store->uploads();
        const quint64 paints = store->paintsDone();
        QCoreApplication::sendEvent(watched, event);
        passing = false;
        // A paint of the scene through OpenGL ends with the store's.
        if (store->paintsDone() == paints)
            return true;
        uploads = store->uploads() - before;
        steps = store->lastPaintSteps();
        frame = onScreen();
        done = true;
        return true;
    }
    KelvaneGraphicsView* view;
    bool passing = false;
    bool done = false;
    int uploads = -1;
    int steps = -1;
    QImage frame;
};

int pixelsOf(const QImage& image, QRgb colour)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < plain.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
        for (int x = 0; x < plain.width(); ++x)
            count += (row[x] & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return count;
}

}

// Once an open ends, the OpenGL canvas takes its pictures up in slices of a bounded number,
// a turn of the loop each, and draws the project only then: its first paint makes no texture,
// however many sprites the project has, and shows what every later paint shows.
class TestGlCanvasOpenSlices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }
    void cleanup() { KelvaneGraphicsView::glWidge = nullptr; }

    void firstPaintMakesNoTexture_data()
    {
        QTest::addColumn<int>("sprites");
        QTest::newRow("smaller") << 300;
        QTest::newRow("four times as many") << 1200;
    }

    void firstPaintMakesNoTexture()
    {
        QFETCH(int, sprites);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        const LargeProject first(4, 2);
        const LargeProject project(sprites, 2);
        EditorStart start({QStringLiteral("none")}, {{QStringLiteral("openGLEnabled"), true}});
        KelvaneWindow* window = start.window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelvaneGraphicsView* canvas = window->canvas;
        QGLWidget* gl = KelvaneGraphicsView::glWidge;
        if (!gl || canvas->viewport() != gl || !gl->isValid())
            QSKIP("no OpenGL viewport");
        window->loadOnOpen(first.path());
        QVERIFY(openEnded(window));
        QTRY_VERIFY_WITH_TIMEOUT(canvas->drawsScene(), 60000);

        window->loadOnOpen(project.path());
        QVERIFY(openEnded(window));
        FirstScenePaint paint(canvas);
        QTRY_VERIFY_WITH_TIMEOUT(paint.done, 120000);
        // Every sprite is in view: each went up in a slice before the paint, none in it.
        QVERIFY(canvas->largestPreparedSlice() > 0);
        QVERIFY(canvas->largestPreparedSlice() <= int(KelvaneGraphicsView::PreparedPerSlice));
        QVERIFY2(canvas->preparedSlices() >= sprites / int(KelvaneGraphicsView::PreparedPerSlice),
                 qPrintable(QString::number(canvas->preparedSlices())));
        QCOMPARE(paint.uploads, 0);
        QCOMPARE(paint.steps, 0);
        QVERIFY(!canvasStore()->uploading());

        // The first paint shows the project whole: the later ones show no pixel else.
        QVERIFY(pixelsOf(paint.frame, 0xff3080c0) > 0);
        const quint64 paints = canvasStore()->paintsDone();
        gl->update();
        QTRY_VERIFY_WITH_TIMEOUT(canvasStore()->paintsDone() > paints, 30000);
        QCOMPARE(onScreen(), paint.frame);
    }
};

QTEST_MAIN(TestGlCanvasOpenSlices)
#include "tst_gl_canvasopenslices.moc"
