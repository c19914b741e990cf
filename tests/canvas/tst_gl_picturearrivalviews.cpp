#include <QtTest>
#include <QDockWidget>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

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
#include "support/gllibraries.h"
#include "support/paintcounter.h"
#include "support/testsupport.h"

namespace {

// Five pictures of one colour each, 600 x 600, shown at about 245 px: two rows, the first
// column at the left edge of the view.
const int Side = 600;
const QPointF Places[] = {{-400, 150}, {-130, 150}, {140, 150}, {-400, -130}, {-130, -130}};
const QColor Colours[] = {QColor(220, 30, 30), QColor(30, 190, 30), QColor(30, 30, 220), QColor(230, 200, 20),
                          QColor(200, 30, 200)};
// The sprite watched: the lower left one.
const int Watched = 3;

QByteArray fivePictures(const QString& folder)
{
    return colourPicturesProject(folder, QVector<QPointF>(std::begin(Places), std::end(Places)),
                                 QVector<QColor>(std::begin(Colours), std::end(Colours)), Side, 245.0 / Side);
}

// What the screen shows of the widget: the window's stored frame, not a paint made for the asking.
QImage onScreen(QWidget* widget)
{
    QWidget* top = widget->window();
    const QImage whole = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
    return whole.copy(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()));
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Whether every pixel of the region has the colour.
bool filled(const QImage& image, const QRect& region, QColor colour)
{
    if (region.isEmpty() || !image.rect().contains(region))
        return false;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (!near(image.pixelColor(x, y), colour))
                return false;
        }
    }
    return true;
}

// Whether no pixel of the region has the colour.
bool clearOf(const QImage& image, const QRect& region, QColor colour)
{
    if (region.isEmpty() || !image.rect().contains(region))
        return false;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (near(image.pixelColor(x, y), colour))
                return false;
        }
    }
    return true;
}

void wheel(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2, target->height() / 2);
    QWheelEvent event(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// How the view is moved before the pictures come.
enum Move { Stay, Zoom, Scroll };

// The part of the watched sprite the screen showed once its picture arrived, in one view.
struct Shown
{
    QImage part;
    QString failure;
};

}

Q_DECLARE_METATYPE(Move)

// A picture that arrives after the canvas first painted its sprite's stand-in is drawn where
// the sprite stands, in what the screen shows, in the raster view and in the OpenGL view alike:
// wholly inside the view, partly outside it, and after the view was zoomed or scrolled.
class TestGlPictureArrivalViews : public QObject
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

    void drawnInBothViews_data()
    {
        // Where the watched sprite's middle stands, as a share of the viewport's width and height.
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<Move>("move");
        QTest::newRow("wholly inside") << QPointF(0.5, 0.5) << Stay;
        QTest::newRow("partly outside, lower left") << QPointF(-0.05, 0.95) << Stay;
        QTest::newRow("partly outside, top right") << QPointF(1.05, 0.02) << Stay;
        QTest::newRow("partly outside after a zoom") << QPointF(0.02, 0.9) << Zoom;
        QTest::newRow("partly outside after a scroll") << QPointF(0.0, 1.0) << Scroll;
    }
    void drawnInBothViews()
    {
        QFETCH(QPointF, at);
        QFETCH(Move, move);
        const Shown raster = arrive(false, at, move);
        QVERIFY2(raster.failure.isEmpty(), qPrintable(QStringLiteral("raster view: ") + raster.failure));
        const Shown gl = arrive(true, at, move);
        QVERIFY2(gl.failure.isEmpty(), qPrintable(QStringLiteral("OpenGL view: ") + gl.failure));
        // Both views show the same part of the sprite, in its colour.
        QCOMPARE(gl.part.size(), raster.part.size());
        for (int y = 0; y < raster.part.height(); ++y) {
            for (int x = 0; x < raster.part.width(); ++x) {
                if (!near(raster.part.pixelColor(x, y), gl.part.pixelColor(x, y)))
                    QFAIL(qPrintable(QStringLiteral("the views differ at %1, %2").arg(x).arg(y)));
            }
        }
    }

    // Ten pictures that arrive together in the window as it starts, docks and all, are all
    // drawn, the columns partly outside the view among them: one paint then covers the
    // places of several sprites.
    void drawnWhenTheyArriveTogether_data()
    {
        QTest::addColumn<bool>("openGl");
        QTest::newRow("raster view") << false;
        QTest::newRow("OpenGL view") << true;
    }
    void drawnWhenTheyArriveTogether()
    {
        QFETCH(bool, openGl);
        QTemporaryDir project;
        QVERIFY(QDir(project.path()).mkpath(QStringLiteral("pics")));
        const QString file = project.filePath(QStringLiteral("ten.kelx"));
        // Two rows of five, 246 px wide and 260 apart: wider than the view.
        QVector<QPointF> places;
        QVector<QColor> colours;
        for (int i = 0; i < 10; ++i) {
            places << QPointF(-397 + 260 * (i % 5), i < 5 ? 7 : -253);
            colours << QColor::fromHsv(36 * i, 200, 220);
        }
        TestSupport::writeFileBytes(file, colourPicturesProject(project.path(), places, colours, Side, 246.0 / Side));

        GatedDecodes decodes;
        EditorStart start({file}, {{QStringLiteral("openGLEnabled"), openGl}});
        KelvaneWindow* window = start.window;
        window->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        PictureLoader* loader = KelvaneWindow::kelx->pictureLoader();
        QVERIFY(loader->busy());
        KelvaneGraphicsView* canvas = window->canvas;
        QWidget* viewport = canvas->viewport();
        // The stand-ins are drawn before the pictures come.
        PaintCounter counted(viewport);
        viewport->update();
        QTRY_VERIFY(counted.paints > 0);
        decodes.open();
        QTRY_VERIFY(!loader->busy());

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect seen = viewport->rect().intersected(screen.translated(-viewport->mapToGlobal(QPoint(0, 0))));
        int partlyOutside = 0;
        for (int i = 0; i < places.size(); ++i) {
            ObjectGraphicsProxy* item = EditorContext::mainScene->timelineProxy(QStringLiteral("pic%1").arg(i));
            QVERIFY(item);
            const QRect area = canvas->mapFromScene(item->sceneBoundingRect()).boundingRect();
            const QRect part = area.intersected(seen).adjusted(2, 2, -2, -2);
            if (part.width() < 10 || part.height() < 10)
                continue;
            if (part.width() < area.width() - 10)
                ++partlyOutside;
            QTRY_VERIFY2(filled(onScreen(viewport), part, colours.at(i)),
                         qPrintable(QStringLiteral("picture %1 is not drawn").arg(i)));
        }
        QVERIFY(partlyOutside >= 2);
    }

private:
    // Starts the editor on the five pictures with OpenGL on or off, places the watched sprite's
    // middle at the share of the viewport, lets its stand-in be drawn, moves the view, then lets the
    // pictures come.
    static Shown arrive(bool openGl, QPointF at, Move move)
    {
        Shown shown;
        QTemporaryDir project;
        QDir(project.path()).mkpath(QStringLiteral("pics"));
        const QString file = project.filePath(QStringLiteral("five.kelx"));
        TestSupport::writeFileBytes(file, fivePictures(project.path()));

        GatedDecodes decodes;
        EditorStart start({file}, {{QStringLiteral("openGLEnabled"), openGl}});
        KelvaneWindow* window = start.window;
        for (QDockWidget* dock : window->findChildren<QDockWidget*>())
            dock->close();
        if (!QTest::qWaitForWindowExposed(window)) {
            shown.failure = QStringLiteral("the window was not shown");
            return shown;
        }
        PictureLoader* loader = KelvaneWindow::kelx->pictureLoader();
        KelvaneGraphicsView* canvas = window->canvas;
        QWidget* viewport = canvas->viewport();
        ObjectGraphicsProxy* item = EditorContext::mainScene->timelineProxy(QStringLiteral("pic%1").arg(Watched));
        if (!loader->busy() || !item) {
            shown.failure = QStringLiteral("the pictures were not on their way");
            return shown;
        }
        // The part of the viewport on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect seen = viewport->rect().intersected(screen.translated(-viewport->mapToGlobal(QPoint(0, 0))));
        const QPointF wanted(seen.width() * at.x(), seen.height() * at.y());
        // A zoom moves the sprite: it is placed where the row says once the view is zoomed.
        if (move == Zoom) {
            wheel(viewport, 120);
            wheel(viewport, -120);
            wheel(viewport, -120);
        }
        // A scroll moves it there from elsewhere, after its stand-in was drawn.
        const QPoint scrolled = move == Scroll ? QPoint(seen.width() / 3, -seen.height() / 3) : QPoint();
        PaintCounter counted(viewport);
        const QPointF now = canvas->mapFromScene(item->sceneBoundingRect().center());
        canvas->centerOn(canvas->mapToScene(seen.center() + (now - wanted).toPoint() + scrolled));
        // The canvas paints with the sprite's stand-in where the view now stands.
        if (!QTest::qWaitFor([&]() { return counted.paints > 0; })) {
            shown.failure = QStringLiteral("the canvas was not drawn");
            return shown;
        }
        if (move == Scroll) {
            const int before = counted.paints;
            QScrollBar* across = canvas->horizontalScrollBar();
            QScrollBar* down = canvas->verticalScrollBar();
            across->setValue(across->value() - scrolled.x());
            down->setValue(down->value() - scrolled.y());
            if (!QTest::qWaitFor([&]() { return counted.paints > before; })) {
                shown.failure = QStringLiteral("the canvas was not drawn after the scroll");
                return shown;
            }
        }
        const QColor colour = Colours[Watched];
        const QRect part =
            canvas->mapFromScene(item->sceneBoundingRect()).boundingRect().intersected(seen).adjusted(2, 2, -2, -2);
        if (part.width() < 10 || part.height() < 10) {
            shown.failure = QStringLiteral("too little of the sprite is in the view");
            return shown;
        }
        if (!QTest::qWaitFor([&]() { return clearOf(onScreen(viewport), part, colour); })) {
            shown.failure = QStringLiteral("the sprite was drawn before its picture came");
            return shown;
        }
        for (int i = 0; i < 5; ++i)
            decodes.letOneThrough();
        if (!QTest::qWaitFor([&]() { return !loader->busy(); }, 20000)) {
            shown.failure = QStringLiteral("the pictures did not arrive");
            return shown;
        }
        if (!QTest::qWaitFor([&]() { return filled(onScreen(viewport), part, colour); })) {
            shown.failure = QStringLiteral("the sprite's picture is not drawn where it stands");
            return shown;
        }
        shown.part = onScreen(viewport).copy(part);
        return shown;
    }
};

QTEST_MAIN(TestGlPictureArrivalViews)
#include "tst_gl_picturearrivalviews.moc"
