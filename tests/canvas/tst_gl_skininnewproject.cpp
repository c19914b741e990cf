#include <QtTest>
#include <QComboBox>
#include <QGLWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/kelvanewindow.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/kelxdata.h"
#include "mesh/ui/skincontrolpointgraphicsitem.h"
#include "mesh/ui/skintransformcontrols.h"
#include "model/entity.h"
#include "model/object.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paneldrop.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/nextmodal.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"

namespace {

const QColor Red(220, 30, 30);
const QColor Blue(30, 60, 220);

// Reaches the widget's protected buffer swap switch.
struct BufferSwap : QGLWidget
{
    static void keep(QGLWidget* widget) { (widget->*&BufferSwap::setAutoBufferSwap)(false); }
};

bool close(QColor a, QColor b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= tolerance;
}

// A folder of two solid pictures of distinct colours; the red one is dragged.
struct PictureFolder
{
    PictureFolder()
    {
        solid(Red).save(dir.filePath(QStringLiteral("red.png")));
        solid(Blue).save(dir.filePath(QStringLiteral("blue.png")));
    }
    static QImage solid(QColor colour)
    {
        QImage image(96, 64, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    QTemporaryDir dir;
};

// Prompts are scripted and OpenGL is on from the start, as a user with a GL display has it.
struct ScriptedFirst
{
    ScriptedPrompts prompts;
};

struct GlEditor : ScriptedFirst, EditorStart
{
    GlEditor() : EditorStart({QStringLiteral("none")}, {{QStringLiteral("openGLEnabled"), true}})
    {
        window->setGeometry(0, 0, 1280, 900);
        window->show();
    }
    KelvaneGraphicsView* canvas() const { return window->canvas; }
    KelvaneCanvasScene* scene() const { return canvas()->scene(); }
    QGLWidget* gl() const { return KelvaneGraphicsView::glWidge; }
    PaletteDockWidget* palette() const { return window->filePaletteWidget; }

    // The canvas's frame as its GL viewport draws it now.
    QImage frame() const
    {
        QCoreApplication::processEvents();
        gl()->repaint();
        return gl()->grabFrameBuffer();
    }
};

// Where the colour misses on the frame, among points of the view; empty when it is drawn at all.
QString missing(const QImage& frame, const QVector<QPoint>& points, QColor colour)
{
    QStringList misses;
    for (const QPoint& point : points) {
        const QColor seen = frame.pixelColor(point);
        if (!close(seen, colour))
            misses << QStringLiteral("(%1,%2) %3").arg(point.x()).arg(point.y()).arg(seen.name());
    }
    return misses.join(QStringLiteral(", "));
}

// A user's double click on the view: press, release, the second press as a double click, release.
void doubleClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
}

// Points well inside a view rectangle, away from its corners' handles and its border.
QVector<QPoint> inside(const QRect& area)
{
    const QPoint c = area.center();
    const int dx = area.width() / 4;
    const int dy = area.height() / 4;
    return {c, c + QPoint(-dx, -dy), c + QPoint(dx, -dy), c + QPoint(-dx, dy), c + QPoint(dx, dy)};
}

}

// A picture dragged as a skin into a project just made with File > New Project shows its
// colour through the canvas's OpenGL viewport: dropped, turned into a mesh, in mesh mode and
// after it.
class TestGlSkinInNewProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void droppedSkinShowsItsPicture()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        keepGlLibrariesLoaded();
        PictureFolder pictures;
        GlEditor editor;
        if (!editor.gl() || !editor.gl()->isValid())
            QSKIP("no OpenGL context on this display");
        // Keeps what it draws in the buffer that is read back.
        BufferSwap::keep(editor.gl());
        QVERIFY(QTest::qWaitForWindowExposed(editor.window));
        QTRY_VERIFY(editor.canvas()->drawsScene());

        // File > New Project, its notice answered OK, the picture folder chosen.
        editor.prompts.directories << pictures.dir.path();
        QMenuBar* bar = editor.window->QMainWindow::menuBar();
        QMenu* file = editor.window->findChild<QMenu*>(QStringLiteral("menuFile"));
        QVERIFY(file);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        bool noticed = false;
        onNextModal<QMessageBox>(this, [&noticed](QMessageBox* notice) {
            noticed = true;
            QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier,
                          file->actionGeometry(editor.window->actionNew_Project).center());
        QVERIFY(noticed);
        KelxData* document = KelvaneWindow::kelx;
        QCOMPARE(QFileInfo(document->filePath()).canonicalFilePath(),
                 QFileInfo(pictures.dir.path()).canonicalFilePath());
        QCOMPARE(document->entityCount(), 1);

        // "Drag new items as": skins, picked from the combo's list with the keyboard.
        PaletteDockWidget* palette = editor.palette();
        QTRY_VERIFY(palette->isVisible());
        QComboBox* newItemsAs = palette->ui.newItemsAsCombo;
        QTest::mouseClick(newItemsAs, Qt::LeftButton);
        QTRY_VERIFY(newItemsAs->view()->isVisible());
        QTest::keyClick(newItemsAs->view(), Qt::Key_Down);
        QTest::keyClick(newItemsAs->view(), Qt::Key_Return);
        QTRY_VERIFY(!newItemsAs->view()->isVisible());
        QCOMPARE(newItemsAs->currentText(), QStringLiteral("skins (experimental)"));

        // The red picture dragged from the file view onto the middle of the canvas.
        FileView* files = palette->fileview();
        KelvaneFileModel* model = files->model();
        const QString redFile = QFileInfo(pictures.dir.filePath(QStringLiteral("red.png"))).canonicalFilePath();
        QModelIndex red;
        QTRY_VERIFY((red = model->index(redFile)).isValid());
        files->scrollTo(red);
        QTRY_VERIFY(files->visualRect(red).isValid());
        editor.canvas()->centerOn(0, 0);
        QCoreApplication::processEvents();
        const QPoint middle = editor.canvas()->viewport()->rect().center();
        QVERIFY(dropDuringDrag(files, files->visualRect(red).center(), middle, editor.canvas()->viewport()));
        Entity* entity = document->entity(0);
        QCOMPARE(entity->objectCount(), 1);
        ObjectGraphicsProxy* item = editor.scene()->selectedItem(0);
        QVERIFY(item);
        const QRect spot = editor.canvas()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        QVERIFY(spot.width() > 40 && spot.height() > 30);
        QVERIFY(editor.canvas()->viewport()->rect().contains(spot));
        QString misses = missing(editor.frame(), inside(spot), Red);
        QVERIFY2(misses.isEmpty(), qPrintable(QStringLiteral("dropped: ") + misses));

        // A double click on the picture makes it a mesh, its handles bound to it.
        doubleClick(editor.canvas()->viewport(), spot.center());
        QVERIFY(entity->object(0)->isSkin());
        SkinTransformControls* controls = editor.scene()->skinTransformControls();
        QCOMPARE(controls->proxy, item);
        misses = missing(editor.frame(), inside(spot), Red);
        QVERIFY2(misses.isEmpty(), qPrintable(QStringLiteral("meshed: ") + misses));

        // A double click on a handle enters mesh mode.
        SkinControlPointGraphicsItem* handle = controls->controlPoint(0, 0, 0);
        QVERIFY(handle);
        const QPoint corner = editor.canvas()->mapFromScene(handle->scenePos());
        doubleClick(editor.canvas()->viewport(), corner);
        QCOMPARE(editor.scene()->skinMode(), item);
        for (int repaint = 0; repaint < 2; ++repaint) {
            misses = missing(editor.frame(), inside(spot), Red);
            QVERIFY2(misses.isEmpty(), qPrintable(QStringLiteral("mesh mode: ") + misses));
        }

        // A double click on the empty canvas leaves it.
        const QPoint empty(spot.right() + 120, spot.bottom() + 120);
        doubleClick(editor.canvas()->viewport(), empty);
        QCOMPARE(editor.scene()->skinMode(), nullptr);
        for (int repaint = 0; repaint < 2; ++repaint) {
            misses = missing(editor.frame(), inside(spot), Red);
            QVERIFY2(misses.isEmpty(), qPrintable(QStringLiteral("after mesh mode: ") + misses));
        }
    }
};

QTEST_MAIN(TestGlSkinInNewProject)
#include "tst_gl_skininnewproject.moc"
