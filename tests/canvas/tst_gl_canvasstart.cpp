#include <QtTest>
#include <QDockWidget>
#include <QGLWidget>
#include <QScreen>
#include <QWindow>

#include "app/kelvanewindow.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/x11windowbackground.h"
#include "support/editorstart.h"
#include "support/gllibraries.h"
#include "support/testsupport.h"

namespace {

// The colour the screen shows at the middle of a window.
QColor shownAt(const QWindow& window)
{
    const QPoint middle = window.mapToGlobal(QPoint(window.width() / 2, window.height() / 2));
    return window.screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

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
        if (gl && watched == gl) {
            // A paint while the window paints nothing draws nothing.
            if (gl->window()->updatesEnabled())
                ++glPaints;
        }
        else if (glPaints < 2)
            ++othersBeforeScene;
        return false;
    }
};

// The window's first frame as the screen showed it. The event that paints the window first
// (its exposure, or an update asked for) is carried out here, and the screen is read at once,
// before the loop goes on to any later paint.
class FirstFrame : public QObject
{
public:
    bool taken = false;
    QImage frame;
    // The window's docks shown in the frame, with their places in it.
    QMap<QString, QRect> docks;
    QRect canvas;
    QColor background;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<KelvaneWindow*>(watched))
            painted = true;
        if (taken || delivering)
            return false;
        KelvaneWindow* window = nullptr;
        if (event->type() == QEvent::UpdateRequest)
            window = qobject_cast<KelvaneWindow*>(watched);
        if (event->type() == QEvent::Expose) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->windowHandle() == watched && qobject_cast<KelvaneWindow*>(top))
                    window = static_cast<KelvaneWindow*>(top);
            }
        }
        if (!window)
            return false;
        delivering = true;
        painted = false;
        watched->event(event);
        delivering = false;
        if (painted)
            take(window);
        return true;
    }

private:
    void take(KelvaneWindow* window)
    {
        taken = true;
        const QPoint at = window->mapToGlobal(QPoint(0, 0));
        frame = window->screen()->grabWindow(0, at.x(), at.y(), window->width(), window->height()).toImage();
        for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
            if (dock->isVisible() && !dock->isFloating())
                docks.insert(dock->objectName(), QRect(dock->mapTo(window, QPoint(0, 0)), dock->size()));
        }
        QWidget* viewport = window->canvas->viewport();
        canvas = QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
        background = window->canvas->backgroundBrush().color();
    }

    bool delivering = false;
    bool painted = false;
};

// The share of a frame's area whose pixels are within a step of a colour.
double share(const QImage& frame, const QRect& area, QColor colour)
{
    const QRect inside = area & frame.rect();
    if (inside.isEmpty())
        return 0.0;
    qint64 matching = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = frame.pixel(x, y);
            if (qAbs(qRed(pixel) - colour.red()) <= 2 && qAbs(qGreen(pixel) - colour.green()) <= 2
                && qAbs(qBlue(pixel) - colour.blue()) <= 2)
                ++matching;
        }
    }
    return double(matching) / (qint64(inside.width()) * inside.height());
}

// The colour most pixels of an area have: the Files tab's busy box may stand over a corner.
QRgb commonest(const QImage& frame, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area & frame.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[frame.pixel(x, y)];
    }
    QRgb best = 0;
    int most = -1;
    for (auto count = counts.constBegin(); count != counts.constEnd(); ++count) {
        if (count.value() > most) {
            most = count.value();
            best = count.key();
        }
    }
    return best;
}

// The docks visible once the start is over, as their names.
QStringList docksShown(KelvaneWindow* window)
{
    QStringList names;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) {
        if (dock->isVisible() && !dock->isFloating())
            names << dock->objectName();
    }
    names.sort();
    return names;
}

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

    // The viewport's renderer is set up while its paints are asked without end (playback, a
    // drag): they put a step off only a while, and the scene is drawn.
    void setUpWhilePaintsAreAsked()
    {
        FolderCopy example(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
        EditorStart start({example.dir.filePath(QStringLiteral("walker.kelx"))},
                          {{QStringLiteral("openGLEnabled"), true}});
        QGLWidget* gl = KelvaneGraphicsView::glWidge;
        QVERIFY(gl);
        QTimer asking;
        connect(&asking, &QTimer::timeout, gl, static_cast<void (QWidget::*)()>(&QWidget::update));
        asking.start(5);
        QVERIFY(QTest::qWaitFor([&start] { return start.window->canvas->drawsScene(); }, 60000));
        StartWatch watch;
        gl->installEventFilter(&watch);
        QVERIFY(QTest::qWaitFor([&watch] { return watch.glPaints >= 2; }, 60000));
        gl->removeEventFilter(&watch);
    }

    // The window's first frame on the screen has every dock of the opened project drawn and the
    // canvas's background, not black, whether the canvas draws through OpenGL or not; and the
    // two frames agree.
    void firstFrameHasTheDocksAndTheCanvas()
    {
        QMap<QString, QStringList> shownOf;
        QMap<QString, QRgb> backgroundOf;
        for (bool openGl : {true, false}) {
            const QString mode = openGl ? QStringLiteral("OpenGL") : QStringLiteral("raster");
            FirstFrame first;
            qApp->installEventFilter(&first);
            FolderCopy example(QStringLiteral(KELVANE_FIXTURES_DIR "/../../resources/example"));
            EditorStart start({example.dir.filePath(QStringLiteral("walker.kelx"))},
                              {{QStringLiteral("openGLEnabled"), openGl}});
            QVERIFY(QTest::qWaitFor([&first] { return first.taken; }, 60000));
            qApp->removeEventFilter(&first);
            QCOMPARE(KelvaneGraphicsView::glWidge != nullptr, openGl);

            const QStringList shown = docksShown(start.window);
            QVERIFY2(shown.size() >= 5, qPrintable(shown.join(QLatin1Char(' '))));
            QStringList inFrame = first.docks.keys();
            inFrame.sort();
            QCOMPARE(inFrame, shown);
            // A dock drawn: the unpainted window is black.
            for (auto dock = first.docks.constBegin(); dock != first.docks.constEnd(); ++dock)
                QVERIFY2(share(first.frame, dock.value(), Qt::black) < 0.5, qPrintable(mode + QLatin1Char(' ') + dock.key()));
            QVERIFY2(share(first.frame, first.canvas, Qt::black) < 0.5, qPrintable(mode));
            QVERIFY2(share(first.frame, first.canvas, first.background) > 0.5, qPrintable(mode));
            shownOf.insert(mode, shown);
            backgroundOf.insert(mode, commonest(first.frame, first.canvas));
        }
        QCOMPARE(shownOf.value(QStringLiteral("OpenGL")), shownOf.value(QStringLiteral("raster")));
        QCOMPARE(backgroundOf.value(QStringLiteral("OpenGL")), backgroundOf.value(QStringLiteral("raster")));
    }

    // The X server fills a window with the colour given, at once or at its next exposure, with
    // nothing drawn by the program; a window that is gone is refused, and the program goes on.
    void serverFillsAWindow_data()
    {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::newRow("grey, then black") << QColor(Qt::lightGray) << QColor(Qt::black);
        QTest::newRow("white, then a green") << QColor(Qt::white) << QColor(10, 200, 30);
        QTest::newRow("a blue, then white") << QColor(40, 60, 220) << QColor(Qt::white);
    }

    void serverFillsAWindow()
    {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        // A window the program never draws in: what shows is the server's.
        QWindow window;
        window.setFlags(Qt::FramelessWindowHint);
        window.setGeometry(40, 40, 64, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(X11WindowBackground::set(window.winId(), first, X11WindowBackground::Now));
        QVERIFY2(near(shownAt(window), first), qPrintable(shownAt(window).name()));
        QVERIFY(X11WindowBackground::set(window.winId(), second, X11WindowBackground::Later));
        QVERIFY2(near(shownAt(window), first), qPrintable(shownAt(window).name()));
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2(near(shownAt(window), second), qPrintable(shownAt(window).name()));

        QWindow gone;
        gone.create();
        const WId id = gone.winId();
        gone.destroy();
        // Gone once Qt has sent its request.
        QTRY_VERIFY(!X11WindowBackground::set(id, first, X11WindowBackground::Now));
        QVERIFY(!X11WindowBackground::set(0, first, X11WindowBackground::Now));
    }
};

QTEST_MAIN(TestGlCanvasStart)
#include "tst_gl_canvasstart.moc"
