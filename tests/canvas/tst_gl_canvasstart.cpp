#include <QtTest>
#include <QGLWidget>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/testsupport.h"

namespace {

// What the canvas's viewport was when the window first showed, and when it first painted.
class StartWatch : public QObject
{
public:
    bool shown = false;
    bool glAtShow = false;
    const QGLContext* contextAtShow = nullptr;
    int glPaints = 0;
    // Paints of the window's other widgets before the OpenGL viewport drew the scene.
    int othersBeforeScene = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QGLWidget* gl = KelvaneGraphicsView::glWidge;
        if (!shown && event->type() == QEvent::Show && qobject_cast<KelvaneWindow*>(watched)) {
            shown = true;
            auto* window = static_cast<KelvaneWindow*>(watched);
            glAtShow = gl && window->canvas && window->canvas->viewport() == gl && gl->format().sampleBuffers();
            contextAtShow = gl ? gl->context() : nullptr;
        }
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        if (gl && watched == gl)
            ++glPaints;
        else if (glPaints < 2)
            ++othersBeforeScene;
        return false;
    }
};

}

// With OpenGL on, the window shows with the canvas's viewport already made, in the format it
// draws with, and the window's other widgets paint before the canvas's first drawing.
class TestGlCanvasStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        TestSupport::isolateSettings();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
    }

    void viewportMadeBeforeTheWindowShows()
    {
        StartWatch watch;
        qApp->installEventFilter(&watch);
        FolderCopy example(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        EditorStart start({example.dir.filePath(QStringLiteral("walker.kelx"))},
                          {{QStringLiteral("openGLEnabled"), true}});
        QVERIFY(start.window->isVisible());
        QVERIFY(QTest::qWaitFor([&watch] { return watch.glPaints >= 2; }, 60000));
        qApp->removeEventFilter(&watch);
        QVERIFY(watch.shown);
        QVERIFY(watch.glAtShow);
        QVERIFY(KelvaneGraphicsView::glWidge);
        QCOMPARE(KelvaneGraphicsView::glWidge->context(), watch.contextAtShow);
        QVERIFY(watch.othersBeforeScene > 0);
    }
};

QTEST_MAIN(TestGlCanvasStart)
#include "tst_gl_canvasstart.moc"
