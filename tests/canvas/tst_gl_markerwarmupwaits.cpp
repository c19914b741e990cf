#include <QtTest>
#include <QDir>
#include <QGLWidget>
#include <QTemporaryDir>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/colourpicturesproject.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/gllibraries.h"
#include "support/paintcounter.h"
#include "support/testsupport.h"

// The OpenGL canvas compiles the selection markers' programs ahead, a step a paint, a while after
// its first drawing. Pictures on their way want the cores for their decodes and uploads: the
// steps wait for the last of them, however many paints go by, and run once they are in.
class TestGlMarkerWarmUpWaits : public QObject
{
    Q_OBJECT

private slots:
    void waitsForThePictures()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        TestSupport::isolateSettings();
        keepGlLibrariesLoaded();
        QTemporaryDir project;
        QVERIFY(QDir(project.path()).mkpath(QStringLiteral("pics")));
        const QString file = project.filePath(QStringLiteral("three.kelx"));
        TestSupport::writeFileBytes(
            file, colourPicturesProject(project.path(), {{-200, 0}, {0, 0}, {200, 0}},
                                        {QColor(220, 30, 30), QColor(30, 190, 30), QColor(30, 30, 220)}, 400, 0.4));

        GatedDecodes decodes;
        EditorStart start({file}, {{QStringLiteral("openGLEnabled"), true}});
        KelvaneWindow* window = start.window;
        window->setGeometry(0, 0, 1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelvaneGraphicsView* canvas = window->canvas;
        if (!KelvaneGraphicsView::glWidge || canvas->viewport() != KelvaneGraphicsView::glWidge) {
            decodes.open();
            QSKIP("no OpenGL viewport on this display");
        }
        PictureLoader* loader = KelvaneWindow::kelx->pictureLoader();
        QVERIFY(loader->busy());

        // The wait after the first drawing ends while the pictures are held: the steps hold too,
        // through the paints that follow.
        QTRY_VERIFY_WITH_TIMEOUT(canvas->warmHeld || canvas->warmStep > 0, 15000);
        PaintCounter counted(canvas->viewport());
        for (int i = 1; i <= 3; ++i) {
            canvas->viewport()->update();
            QTRY_VERIFY(counted.paints >= i);
        }
        QVERIFY(loader->busy());
        QCOMPARE(canvas->warmStep, 0);
        QVERIFY(!canvas->warmed);

        decodes.open();
        QTRY_VERIFY(!loader->busy());
        QTRY_VERIFY_WITH_TIMEOUT(canvas->warmed, 30000);
        QVERIFY(!canvas->warmHeld);
    }
};

QTEST_MAIN(TestGlMarkerWarmUpWaits)
#include "tst_gl_markerwarmupwaits.moc"
