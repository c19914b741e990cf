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
#include "timeline/mainlineview.h"
#include "timeline/timelinedockwidget.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelineview.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/paintsduring.h"
#include "support/testsupport.h"
#include "support/xtestpointer.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

const QString EXAMPLE = QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example");

// Mesa's software driver is unloaded when the display closes, before the leak check runs, so
// the buffers it keeps until exit could not be told apart from ours: keep it loaded.
void keepGlDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            const size_t length = name ? std::strlen(name) : 0;
            const char suffix[] = "/swrast_dri.so";
            if (length >= sizeof(suffix) - 1 && std::strcmp(name + length - (sizeof(suffix) - 1), suffix) == 0)
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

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

    // A picture dropped onto the canvas selects its new sprite, and the timeline shows it: the
    // timeline paints on a later turn of the loop, not while the drop holds the window.
    void dropPaintsTheTimelineLater()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display's drag and drop (run under xvfb-run)");
        const FolderCopy files(EXAMPLE);
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))});
        KelvaneWindow* window = start.window;
        window->setGeometry(0, 0, 1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        KelxData* document = KelvaneWindow::kelx;
        QTRY_VERIFY(!document->pictureLoader()->busy());
        const int objects = document->entity(0)->objectCount();
        TimelineView* timeline = window->timelineDock()->timelineView();
        QVERIFY(timeline && timeline->isVisible());
        QVector<QWidget*> timelineViews{timeline->viewport()};
        if (timeline->mainlineView)
            timelineViews.append(timeline->mainlineView->viewport());
        if (timeline->labelView)
            timelineViews.append(timeline->labelView->viewport());

        FileView* view = window->filePaletteWidget->fileview();
        const QString listed = QFileInfo(files.dir.filePath(QStringLiteral("images/arm.png"))).canonicalFilePath();
        QTRY_VERIFY(view->model()->index(listed).isValid());
        view->scrollTo(view->model()->index(listed));
        QTRY_VERIFY(view->visualRect(view->model()->index(listed)).isValid());
        QWidget* canvas = window->canvas->viewport();
        PaintsDuring paints(canvas, QEvent::Drop, timelineViews);
        QVERIFY(dropDuringDrag(view, view->visualRect(view->model()->index(listed)).center(),
                               QPoint(canvas->width() / 5, canvas->height() / 5), canvas));
        QCOMPARE(document->entity(0)->objectCount(), objects + 1);
        QCOMPARE(paints.during, 0);
        QTRY_VERIFY(paints.after > 0);
    }

    // The button let go over the canvas before the drag could begin (the window's thread was
    // busy when the pointer moved off the row and let go): the picture still becomes a sprite
    // where it was let go, or the user is told why it did not. Played with the server's own
    // pointer, so that the window system delivers the events.
    void pictureLetGoBeforeItsDragBeganDrops_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("raster canvas") << false;
        QTest::newRow("OpenGL canvas") << true;
    }
    void pictureLetGoBeforeItsDragBeganDrops()
    {
        QFETCH(bool, openGL);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display's drag and drop (run under xvfb-run)");
        XTestPointer pointer;
        if (!pointer.usable())
            QSKIP("no XTEST on this display");
        const FolderCopy files(EXAMPLE);
        const QString path = files.dir.filePath(QStringLiteral("images/blue.png"));
        QImage blue(QSize(64, 48), QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(path));

        GatedDecodes decodes;
        EditorStart start({files.dir.filePath(QStringLiteral("walker.kelx"))},
                          {{QStringLiteral("openGLEnabled"), openGL}});
        KelvaneWindow* window = start.window;
        window->setGeometry(0, 0, 1280, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        keepGlDriverLoaded();
        KelxData* document = KelvaneWindow::kelx;
        const int objects = document->entity(0)->objectCount();

        FileView* view = window->filePaletteWidget->fileview();
        const QString listed = QFileInfo(path).canonicalFilePath();
        QTRY_VERIFY(view->model()->index(listed).isValid());
        view->scrollTo(view->model()->index(listed));
        QTRY_VERIFY(view->visualRect(view->model()->index(listed)).isValid());
        QWidget* canvas = window->canvas->viewport();
        const QPoint from = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(listed)).center());
        const QPoint to = canvas->mapToGlobal(QPoint(canvas->width() / 5, canvas->height() / 5));

        // While the list takes the press, the pointer goes on at the server: off the row, over
        // the canvas, and lets go there, before the list sees any move.
        struct LetGo : QObject
        {
            XTestPointer* pointer = nullptr;
            QPoint from;
            QPoint to;
            bool done = false;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (!done && event->type() == QEvent::MouseButtonPress) {
                    done = true;
                    pointer->moveTo(from + QPoint(QApplication::startDragDistance() + 8, 0));
                    pointer->moveTo(to);
                    pointer->button(false);
                }
                return false;
            }
        } letGo;
        letGo.pointer = &pointer;
        letGo.from = from;
        letGo.to = to;
        view->viewport()->installEventFilter(&letGo);
        // A drag left waiting for a release that already came is ended, not waited on forever.
        QTimer stuck;
        stuck.setSingleShot(true);
        stuck.setInterval(20000);
        connect(&stuck, &QTimer::timeout, this, [&]() { pointer.escape(); });

        pointer.moveTo(from);
        QTRY_VERIFY(view->viewport()->underMouse());
        stuck.start();
        pointer.button(true);
        QTRY_VERIFY(letGo.done);
        QTRY_COMPARE(document->entity(0)->objectCount(), objects + 1);
        stuck.stop();
        File* file = document->file(QStringLiteral("images/blue.png"), false);
        QVERIFY(file);
        ObjectGraphicsProxy* item = EditorContext::mainScene->selectedItem(0);
        QVERIFY(item);
        QCOMPARE(item->boundingRect().size().toSize(), QSize(64, 48));
        decodes.open();
        QTRY_VERIFY(!document->pictureLoader()->busy());
        QCOMPARE(decodes.onWindowThread.load(), 0);
    }
};

QTEST_MAIN(TestGlPictureDragArrives)
#include "tst_gl_picturedragarrives.moc"
