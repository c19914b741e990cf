/*
 * Drives the main window's view commands and reads the outcome back from the canvas, the static
 * settings and QSettings. The zoom step arithmetic goes through static functions that need no
 * window; tests of the window's slots build a fixture whose canvas scene is also published as the
 * global main scene. Two checkable actions are wired to their slots by hand, so toggling them runs
 * the command, while the other slots are called directly.
 */
#include <QtTest>

#include <QAction>
#include <QSettings>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "model/kelvanesettings.h"
#include "timeline/timelineview.h"
#include "support/testsupport.h"

namespace {

// A bare window with a canvas and the view actions the commands read.
struct Window
{
    Window()
    {
        window.canvas = new KelvaneGraphicsView(&window);
        EditorContext::mainScene = window.canvas->scene();
        for (const char* name : {"actionSmooth_Sampling", "actionPixel_Art_Mode"}) {
            auto* action = new QAction(&window);
            action->setObjectName(QLatin1String(name));
            action->setCheckable(true);
        }
        // action() looks the actions up by object name, so both must be created and named before
        // this; connecting a null sender would only warn and leave the slot unwired.
        QObject::connect(action("actionSmooth_Sampling"), &QAction::toggled, &window,
                         &KelvaneWindow::on_actionSmooth_Sampling_toggled);
        QObject::connect(action("actionPixel_Art_Mode"), &QAction::toggled, &window,
                         &KelvaneWindow::on_actionPixel_Art_Mode_toggled);
    }
    ~Window()
    {
        // This body runs before the window member and its child canvas are destroyed, so the
        // global pointer is dropped first. The settings below are static too and would otherwise
        // carry over into the next test.
        EditorContext::mainScene = nullptr;
        KelvaneSettings::pixelArtMode = false;
        KelvaneSettings::canvasSmoothSampling = false;
    }
    QAction* action(const char* name) const { return window.heldAction(QLatin1String(name)); }
    int zoom() const { return window.canvas->zoomPercent(); }
    bool smooth() const { return window.canvas->renderHints() & QPainter::SmoothPixmapTransform; }

    KelvaneWindow window;
};

}

class TestViewCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // One step of 5 per cent from the scene's zoom, held within 5 ... 800.
    void canvasZoomSteps_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("percent");
        QTest::newRow("in") << 1.0 << 5 << 105;
        // The result is a whole percentage: 123.4 plus 5 gives 128, without the fraction. Further
        // down, 7 - 5 = 2 is raised to 5 and 798 + 5 = 803 is cut to 800.
        QTest::newRow("123.4 % in") << 1.234 << 5 << 128;
        QTest::newRow("5 % out") << 0.05 << -5 << 5;
        QTest::newRow("7 % out") << 0.07 << -5 << 5;
        QTest::newRow("800 % in") << 8.0 << 5 << 800;
        QTest::newRow("798 % in") << 7.98 << 5 << 800;
        // NaN fails every ordered comparison, so a plain range check can let it through, and
        // converting it to int is undefined. The lower limit is expected instead.
        QTest::newRow("not a number") << qQNaN() << 5 << 5;
    }
    void canvasZoomSteps()
    {
        QFETCH(double, factor);
        QFETCH(int, step);
        QFETCH(int, percent);
        QCOMPARE(KelvaneWindow::steppedCanvasZoom(factor, step), percent);
    }

    // The timeline zoom steps by 1 up to 50; the view keeps it above 0.
    void timelineZoomSteps()
    {
        QCOMPARE(KelvaneWindow::steppedTimelineZoom(49.5, 1.0), 50.0);
        QCOMPARE(KelvaneWindow::steppedTimelineZoom(3.0, 1.0), 4.0);
        TimelineView view;
        // 1 - 1 would leave a factor of 0; the value is read back from the view, which holds
        // 0.0001.
        view.setZoomFactor(KelvaneWindow::steppedTimelineZoom(1.0, -1.0));
        QCOMPARE(view.zoomFactor(), 0.0001);
    }

    // The menu's zoom actions act on the canvas; Restore Zoom goes back to 100 %.
    void zoomActions()
    {
        Window w;
        QCOMPARE(w.zoom(), 100);
        w.window.on_actionZoom_In_triggered();
        QCOMPARE(w.zoom(), 105);
        QCOMPARE(w.window.canvas->scene()->zoom(), 1.05);
        w.window.on_actionZoom_Out_triggered();
        // Two steps out, 105 to 100 to 95, end below the start, so Restore Zoom has something to
        // undo.
        w.window.on_actionZoom_Out_triggered();
        QCOMPARE(w.zoom(), 95);
        w.window.on_actionRestore_Zoom_triggered();
        QCOMPARE(w.zoom(), 100);
        QCOMPARE(w.window.canvas->transform().m11(), 1.0);
    }

    // Pixel-art mode turns smoothing off and disables Smooth Sampling; turned
    // off again, the Smooth Sampling check decides.
    void smoothingAndPixelArt()
    {
        Window w;
        QAction* smooth = w.action("actionSmooth_Sampling");
        QAction* pixel = w.action("actionPixel_Art_Mode");
        QVERIFY(smooth && pixel);
        smooth->setChecked(true);
        QVERIFY(w.smooth());
        pixel->setChecked(true);
        QVERIFY(!smooth->isEnabled());
        QVERIFY(!w.smooth());
        QVERIFY(KelvaneSettings::pixelArtMode);
        // The Smooth Sampling action keeps its check while disabled, which is why smoothing
        // returns here without another click.
        pixel->setChecked(false);
        QVERIFY(smooth->isEnabled());
        QVERIFY(w.smooth());
    }

    void backgroundAndPreferences()
    {
        Window w;
        w.window.on_actionGrey_triggered();
        QCOMPARE(w.window.canvas->backgroundBrush().color(), QColor(0xc0, 0xc0, 0xc0));
        w.window.on_actionBlack_triggered();
        QCOMPARE(w.window.canvas->backgroundBrush().color(), QColor(Qt::black));

        for (bool on : {true, false}) {
            w.window.on_actionAlways_Play_Subentities_toggled(on);
            // A missing key also reads as false, so the pass with true is the one that proves this
            // value was written. For openGLEnabled, stored inverted, it is the pass with false.
            QCOMPARE(QSettings().value("alwaysPlaySubEntities").toBool(), on);
            QCOMPARE(KelvaneSettings::alwaysPlaySubEntities, on);
            w.window.on_actionDisable_Open_GL_requires_restart_toggled(on);
            QCOMPARE(QSettings().value("openGLEnabled").toBool(), !on);
        }
    }
};

QTEST_MAIN(TestViewCommands)
#include "tst_viewcommands.moc"
