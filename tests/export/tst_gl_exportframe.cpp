#include <QtTest>
#include <QGLWidget>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "export/exportrun.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

// The example opened by an editor whose canvas draws through OpenGL or not.
struct ViewedExample : FolderCopy, EditorStart
{
    explicit ViewedExample(bool openGL)
        : FolderCopy(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example")),
          EditorStart({dir.filePath(QStringLiteral("walker.kelx"))}, {{QStringLiteral("openGLEnabled"), openGL}})
    {
    }
};

}

// An export is the same file whether the canvas is viewed through OpenGL or not.
class TestGlExportFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }
    // The window that made the viewport is gone.
    void cleanup() { KelvaneGraphicsView::glWidge = nullptr; }

    // The walk's sheet, scaled so that pictures are resampled, with its mesh and sprites,
    // written by the editor started with OpenGL on and by the one started with it off.
    void sameFileWithOpenGlOnAndOff()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        QTemporaryDir out;
        ExportSettings settings;
        settings.fileType = ExportSettings::SpriteSheet;
        settings.columns = 4;
        settings.rows = 2;
        settings.widthPercent = settings.heightPercent = 150.0;
        settings.fillBackground = true;
        QByteArray written[2];
        for (const bool openGL : {true, false}) {
            ViewedExample example(openGL);
            QCOMPARE(KelvaneSettings::openGLEnabled, openGL);
            if (openGL && (!KelvaneGraphicsView::glWidge || !KelvaneGraphicsView::glWidge->isValid()))
                QSKIP("no OpenGL context on this display");
            ScriptedPrompts prompts;
            example.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(example.window));
            Animation* walk = EditorContext::mainScene->animation();
            QVERIFY(walk);
            const QString base = out.filePath(openGL ? QStringLiteral("on") : QStringLiteral("off"));
            ExportRun run(settings, walk, example.window);
            QVERIFY2(run.run(base, {ExportRun::Job{walk, 8, 100}}, false), qPrintable(run.failure()));
            written[openGL ? 0 : 1] = TestSupport::fileBytes(base + QStringLiteral(".png"));
            KelvaneGraphicsView::glWidge = nullptr;
        }
        const QImage on = QImage::fromData(written[0]), off = QImage::fromData(written[1]);
        QVERIFY(!off.isNull());
        QCOMPARE(on.size(), off.size());
        qint64 unequal = 0, drawn = 0;
        const QRgb background = off.pixel(0, 0);
        for (int y = 0; y < off.height(); ++y) {
            for (int x = 0; x < off.width(); ++x) {
                unequal += on.pixel(x, y) != off.pixel(x, y) ? 1 : 0;
                drawn += off.pixel(x, y) != background ? 1 : 0;
            }
        }
        const qint64 pixels = qint64(off.width()) * off.height();
        QVERIFY2(drawn > pixels / 20, "the sheet shows the character");
        QVERIFY2(unequal == 0, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(unequal).arg(pixels)));
        QVERIFY(written[0] == written[1]);
    }
};

QTEST_MAIN(TestGlExportFrame)
#include "tst_gl_exportframe.moc"
