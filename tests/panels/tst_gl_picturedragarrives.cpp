#include <QtTest>
#include <QFileInfo>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "model/entity.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/paneldrop.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/testsupport.h"

namespace {

const QString EXAMPLE = QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example");

QImage canvasShot(KelvaneWindow* window)
{
    return window->canvas->viewport()->grab().toImage();
}

}

// A picture dragged from the Files tab while the project's pictures are still decoded: the
// drag is a real one of the window system, so this runs on a display (under xvfb-run).
class TestGlPictureDragArrives : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // A picture still on its way, of the project or new to it, drags from the Files tab at
    // once and drops as a sprite of its judged size that shows the picture once it arrives:
    // the window's thread decodes nothing on the way.
    void arrivingPictureDragsAndDrops_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // The project's head, painted one colour at its own size.
        QTest::newRow("of the project") << "images/head.png" << QSize();
        QTest::newRow("new to the project") << "images/blue.png" << QSize(64, 48);
    }
    void arrivingPictureDragsAndDrops()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display's drag and drop (run under xvfb-run)");
        const FolderCopy files(EXAMPLE);
        const QString path = files.dir.filePath(name);
        const QSize judged = size.isEmpty() ? QImage(path).size() : size;
        QVERIFY(!judged.isEmpty());
        QImage blue(judged, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(path));

        GatedDecodes decodes;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        KelvaneWindow* window = start.window;
        window->setGeometry(0, 0, 1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelxData* document = KelvaneWindow::kelx;
        QVERIFY(document->pictureLoader()->busy());
        QCOMPARE(document->file(name, false) != nullptr, size.isEmpty());
        const int objects = document->entity(0)->objectCount();

        FileView* view = window->filePaletteWidget->fileview();
        const QString listed = QFileInfo(path).canonicalFilePath();
        QTRY_VERIFY(view->model()->index(listed).isValid());
        view->scrollTo(view->model()->index(listed));
        QTRY_VERIFY(view->visualRect(view->model()->index(listed)).isValid());
        QWidget* canvas = window->canvas->viewport();
        const QPoint at(canvas->width() / 5, canvas->height() / 5);
        QVERIFY(dropDuringDrag(view, view->visualRect(view->model()->index(listed)).center(), at, canvas));

        QCOMPARE(document->entity(0)->objectCount(), objects + 1);
        File* file = document->file(name, false);
        QVERIFY(file && file->picturePending());
        ObjectGraphicsProxy* item = EditorContext::mainScene->selectedItem(0);
        QVERIFY(item);
        QCOMPARE(item->boundingRect().size().toSize(), judged);
        const QRect spot = window->canvas->mapFromScene(item->sceneBoundingRect()).boundingRect();
        QVERIFY(canvas->rect().contains(spot));
        QVERIFY(QColor(canvasShot(window).pixel(spot.center())) != QColor(Qt::blue));

        decodes.open();
        QTRY_VERIFY(!document->pictureLoader()->busy());
        QTRY_COMPARE(QColor(canvasShot(window).pixel(spot.center())), QColor(Qt::blue));
        QCOMPARE(decodes.onWindowThread.load(), 0);
        QCOMPARE(decodes.counts().value(file->fullPath()), 1);
    }
};

QTEST_MAIN(TestGlPictureDragArrives)
#include "tst_gl_picturedragarrives.moc"
