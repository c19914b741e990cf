#include <QtTest>
#include <QDockWidget>
#include <QScreen>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/colourpicturesproject.h"
#include "support/editorstart.h"
#include "support/gateddecodes.h"
#include "support/testsupport.h"

namespace {

const QColor Shown(220, 30, 30);

// What the screen shows of the widget: the window's stored frame, not a paint made for the asking.
QImage onScreen(QWidget* widget)
{
    QWidget* top = widget->window();
    const QImage whole = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
    return whole.copy(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()));
}

// Whether every pixel of the region has the colour.
bool filled(const QImage& image, const QRect& region, QColor colour)
{
    if (region.isEmpty() || !image.rect().contains(region))
        return false;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) > 8 || qAbs(c.green() - colour.green()) > 8
                || qAbs(c.blue() - colour.blue()) > 8)
                return false;
        }
    }
    return true;
}

// A project of large pictures shown small: each picture 1000 x 1000 of one colour at a tenth of
// its size, the first in the given colour, the others grey, side by side.
QByteArray picturesProject(const QString& folder, int count)
{
    QVector<QPointF> places;
    QVector<QColor> colours;
    for (int i = 0; i < count; ++i) {
        places.append(QPointF(-300 + 150 * i, 0));
        colours.append(i == 0 ? Shown : QColor(90 + 30 * i, 90 + 30 * i, 90 + 30 * i));
    }
    return colourPicturesProject(folder, places, colours, 1000, 0.1);
}

}

// Pictures that arrive from the loader after the window shows are drawn where their sprites
// stand, in what the screen shows, wherever the sprite stands in the view.
class TestPictureArrival : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    void drawnWhereverTheSpriteStands_data()
    {
        // Where the sprite's middle stands, as a share of the viewport's width and height.
        QTest::addColumn<QPointF>("at");
        QTest::newRow("wholly inside") << QPointF(0.5, 0.5);
        QTest::newRow("partly outside, left") << QPointF(0.0, 0.5);
        QTest::newRow("partly outside, bottom right corner") << QPointF(1.0, 1.0);
        QTest::newRow("partly outside, top") << QPointF(0.5, -0.03);
        QTest::newRow("on the right edge") << QPointF(1.0, 0.5);
    }
    void drawnWhereverTheSpriteStands()
    {
        QFETCH(QPointF, at);
        QTemporaryDir project;
        QVERIFY(QDir(project.path()).mkpath(QStringLiteral("pics")));
        const QString file = project.filePath(QStringLiteral("pictures.kelx"));
        TestSupport::writeFileBytes(file, picturesProject(project.path(), 4));

        GatedDecodes decodes;
        EditorStart start({file});
        KelvaneWindow* window = start.window;
        // The canvas has the screen to itself: the docks are closed.
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            dock->close();
        window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        PictureLoader* loader = KelvaneWindow::kelx->pictureLoader();
        QVERIFY(loader->busy());
        KelvaneGraphicsView* canvas = window->canvas;
        ObjectGraphicsProxy* item = EditorContext::mainScene->timelineProxy(QStringLiteral("pic0"));
        QVERIFY(item);
        // The part of the viewport on the screen (the window may be taller than the screen).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect viewport = canvas->viewport()->rect().intersected(
            screen.translated(-canvas->viewport()->mapToGlobal(QPoint(0, 0))));
        QVERIFY(viewport.width() > 300 && viewport.height() > 200);
        // The view moves so that the sprite stands where the row says, its picture still on its way.
        const QPointF wanted(viewport.width() * at.x(), viewport.height() * at.y());
        const QPointF now = canvas->mapFromScene(item->sceneBoundingRect().center());
        canvas->centerOn(canvas->mapToScene(viewport.center() + (now - wanted).toPoint()));
        QTRY_VERIFY(!filled(onScreen(canvas->viewport()), viewport.intersected(QRect(wanted.toPoint(), QSize(1, 1))), Shown));

        // The pictures come one by one, the sprite's among them.
        for (int i = 0; i < 4; ++i)
            decodes.letOneThrough();
        QTRY_VERIFY(!loader->busy());
        QTRY_COMPARE(item->pixmap().width(), 1000);
        const QRect part =
            canvas->mapFromScene(item->sceneBoundingRect()).boundingRect().intersected(viewport).adjusted(2, 2, -2, -2);
        QVERIFY(!part.isEmpty());
        QTRY_VERIFY(filled(onScreen(canvas->viewport()), part, Shown));
        QVERIFY(filled(canvas->viewport()->grab().toImage(), part, Shown));
    }
};

QTEST_MAIN(TestPictureArrival)
#include "tst_picturearrival.moc"
