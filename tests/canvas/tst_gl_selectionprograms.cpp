#include <QtTest>
#include <QFileInfo>
#include <QGLWidget>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paneldrop.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/paintcounter.h"
#include "support/testsupport.h"

namespace {

// The names of the shader programs that live in the OpenGL viewport's context: a program the
// paint engine links for a new kind of drawing adds one.
QSet<GLuint> programs()
{
    QSet<GLuint> names;
    KelvaneGraphicsView::glWidge->makeCurrent();
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    for (GLuint name = 1; name < 4096; ++name)
        if (gl->glIsProgram(name))
            names.insert(name);
    return names;
}

}

// What the canvas draws around a new selection (the transform box, its pictures, the dashed
// outline) costs a software renderer a long while the first time it is drawn. The canvas draws
// it ahead on a hidden pixel a while after its first drawing, on its own paints when nothing
// else paints (a project drawn at once, then left alone), so that the user's first drop or click
// finds it done, and links no program of the paint engine that the canvas has not already.
class TestGlSelectionPrograms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void firstSelectionLinksNoProgram_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("picture dropped from the Files tab") << "drop";
        QTest::newRow("sprite clicked") << "click";
    }
    void firstSelectionLinksNoProgram()
    {
        QFETCH(QString, gesture);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display (run under xvfb-run)");
        keepGlLibrariesLoaded();
        const FolderCopy files(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))},
                          {{QStringLiteral("openGLEnabled"), true}});
        KelvaneWindow* window = start.window;
        window->setGeometry(0, 0, 1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (!KelvaneGraphicsView::glWidge || window->canvas->viewport() != KelvaneGraphicsView::glWidge)
            QSKIP("no OpenGL viewport on this display");
        KelvaneGraphicsView* canvas = window->canvas;
        canvas->centerOn(0, 0);
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_VERIFY2_WITH_TIMEOUT(canvas->warmed, "the markers were not drawn ahead", 30000);
        PaintCounter counted(canvas->viewport());
        canvas->viewport()->update();
        QTRY_VERIFY(counted.paints > 0);
        QVERIFY(EditorContext::mainScene->selectedItems().isEmpty());
        const QSet<GLuint> before = programs();

        if (gesture == QLatin1String("drop")) {
            FileView* view = window->filePaletteWidget->fileview();
            const QString listed = QFileInfo(files.dir.filePath(QStringLiteral("images/head.png"))).canonicalFilePath();
            QTRY_VERIFY(view->model()->index(listed).isValid());
            view->scrollTo(view->model()->index(listed));
            QTRY_VERIFY(view->visualRect(view->model()->index(listed)).isValid());
            QWidget* into = canvas->viewport();
            QVERIFY(dropDuringDrag(view, view->visualRect(view->model()->index(listed)).center(),
                                   QPoint(into->width() / 4, into->height() / 4), into));
        } else {
            ObjectGraphicsProxy* body = EditorContext::mainScene->timelineProxy(QStringLiteral("body"));
            QVERIFY(body);
            QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier,
                              canvas->mapFromScene(body->sceneBoundingRect().center()));
        }
        QTRY_COMPARE(EditorContext::mainScene->selectedItems().size(), 1);
        QTRY_VERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        // Two paints once all has settled: the markers are drawn.
        const int settled = counted.paints;
        canvas->viewport()->update();
        QTRY_VERIFY(counted.paints > settled);
        canvas->viewport()->update();
        QTRY_VERIFY(counted.paints > settled + 1);

        const QSet<GLuint> linked = programs() - before;
        QVERIFY2(linked.isEmpty(), qPrintable(QStringLiteral("%1 programs linked").arg(linked.size())));
    }
};

QTEST_MAIN(TestGlSelectionPrograms)
#include "tst_gl_selectionprograms.moc"
