#include <QtTest>
#include <QGLWidget>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "export/exportrun.h"
#include "model/kelvanesettings.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/testsupport.h"

namespace {

// The example opened by an editor whose canvas draws through OpenGL.
struct GlExample : FolderCopy, EditorStart
{
    GlExample()
        : FolderCopy(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example")),
          EditorStart({dir.filePath(QStringLiteral("walker.kelx"))}, {{QStringLiteral("openGLEnabled"), true}})
    {
    }
};

}

// Frames rendered through a framebuffer on the viewport's context match the raster path.
class TestGlExportFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }
    // The window that made the viewport is gone.
    void cleanup() { KelvaneGraphicsView::glWidge = nullptr; }

    void framebufferMatchesRaster()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        GlExample example;
        QVERIFY(KelvaneSettings::openGLEnabled);
        if (!KelvaneGraphicsView::glWidge || !KelvaneGraphicsView::glWidge->isValid())
            QSKIP("no OpenGL context on this display");
        example.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(example.window));
        Animation* walk = EditorContext::mainScene->animation();
        ExportRun run(ExportSettings(), walk, example.window);
        run.setBoxToAnimationBoundingBox(walk, true, 100);
        run.setTime(300);
        const QRectF target(0, 0, run.sourceRect.width() * 1.5, run.sourceRect.height() * 1.5);
        const QImage throughGl = run.exportPngToImage(target, run.sourceRect, QColor(20, 40, 60));
        KelvaneSettings::openGLEnabled = false;
        const QImage raster = run.exportPngToImage(target, run.sourceRect, QColor(20, 40, 60));
        KelvaneSettings::openGLEnabled = true;

        QCOMPARE(throughGl.size(), raster.size());
        QCOMPARE(throughGl.format(), QImage::Format_ARGB32);
        qint64 total = 0, far = 0, drawn = 0;
        for (int y = 0; y < raster.height(); ++y) {
            for (int x = 0; x < raster.width(); ++x) {
                const QColor a = throughGl.pixelColor(x, y), b = raster.pixelColor(x, y);
                const int gap = std::max({qAbs(a.red() - b.red()), qAbs(a.green() - b.green()),
                                          qAbs(a.blue() - b.blue()), qAbs(a.alpha() - b.alpha())});
                total += gap;
                far += gap > 24 ? 1 : 0;
                drawn += b != QColor(20, 40, 60) ? 1 : 0;
            }
        }
        const qint64 pixels = qint64(raster.width()) * raster.height();
        QVERIFY2(drawn > pixels / 20, "the frame shows the character");
        QVERIFY2(total < 4 * pixels, qPrintable(QStringLiteral("mean gap %1").arg(double(total) / pixels)));
        QVERIFY2(far < pixels / 50, qPrintable(QStringLiteral("%1 pixels far apart").arg(far)));
    }
};

QTEST_MAIN(TestGlExportFrame)
#include "tst_gl_exportframe.moc"
