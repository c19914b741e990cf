#include <QtTest>

#include <QAction>
#include <QSettings>

#include "app/kelvanewindow.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "support/testsupport.h"

namespace {

// A full start of the editor with a fresh settings store.
struct Start
{
    Start()
    {
        QSettings settings;
        settings.clear();
        settings.setValue(QStringLiteral("openGLEnabled"), false);
        settings.setValue(QStringLiteral("updateCheckSettings"), 3);
        settings.setValue(QStringLiteral("showVideoHelpOnStartup"), false);
        settings.sync();
        window = new KelvaneWindow(QStringLiteral("r10"), QStringList{QStringLiteral("kelvane"), QStringLiteral("none")});
    }
    ~Start()
    {
        delete window;
        delete KelvaneWindow::kelx;
        KelvaneWindow::kelx = nullptr;
    }
    QAction* action(const char* name) const { return window->heldAction(QLatin1String(name)); }
    int zoom() const { return window->canvas->zoomPercent(); }
    bool smooth() const { return window->canvas->renderHints() & QPainter::SmoothPixmapTransform; }

    KelvaneWindow* window;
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
        QTest::newRow("123.4 % in") << 1.234 << 5 << 128;
        QTest::newRow("5 % out") << 0.05 << -5 << 5;
        QTest::newRow("7 % out") << 0.07 << -5 << 5;
        QTest::newRow("800 % in") << 8.0 << 5 << 800;
        QTest::newRow("798 % in") << 7.98 << 5 << 800;
        QTest::newRow("not a number") << qQNaN() << 5 << 5;
    }
    void canvasZoomSteps()
    {
        QFETCH(double, factor);
        QFETCH(int, step);
        QFETCH(int, percent);
        QCOMPARE(KelvaneWindow::steppedCanvasZoom(factor, step), percent);
    }

    // The menu's zoom actions act on the canvas; Restore Zoom goes back to 100 %.
    void zoomActions()
    {
        Start start;
        QCOMPARE(start.zoom(), 100);
        start.action("actionZoom_In")->trigger();
        QCOMPARE(start.zoom(), 105);
        QCOMPARE(start.window->canvas->scene()->zoom(), 1.05);
        start.action("actionZoom_Out")->trigger();
        start.action("actionZoom_Out")->trigger();
        QCOMPARE(start.zoom(), 95);
        start.action("actionRestore_Zoom")->trigger();
        QCOMPARE(start.zoom(), 100);
        QCOMPARE(start.window->canvas->transform().m11(), 1.0);
    }

    // Pixel-art mode turns smoothing off and disables Smooth Sampling; turned
    // off again, the Smooth Sampling check decides.
    void smoothingAndPixelArt()
    {
        Start start;
        QAction* smooth = start.action("actionSmooth_Sampling");
        QAction* pixel = start.action("actionPixel_Art_Mode");
        QVERIFY(smooth && pixel);
        smooth->setChecked(true);
        QVERIFY(start.smooth());
        pixel->setChecked(true);
        QVERIFY(!smooth->isEnabled());
        QVERIFY(!start.smooth());
        QVERIFY(KelvaneSettings::pixelArtMode);
        pixel->setChecked(false);
        QVERIFY(smooth->isEnabled());
        QVERIFY(start.smooth());
    }

    void backgroundAndPreferences()
    {
        Start start;
        start.action("actionGrey")->trigger();
        QCOMPARE(start.window->canvas->backgroundBrush().color(), QColor(0xc0, 0xc0, 0xc0));
        start.action("actionBlack")->trigger();
        QCOMPARE(start.window->canvas->backgroundBrush().color(), QColor(Qt::black));

        QAction* always = start.action("actionAlways_Play_Subentities");
        always->setChecked(!always->isChecked());
        QCOMPARE(QSettings().value("alwaysPlaySubEntities").toBool(), always->isChecked());
        QCOMPARE(KelvaneSettings::alwaysPlaySubEntities, always->isChecked());
        QAction* noGl = start.action("actionDisable_Open_GL_requires_restart");
        noGl->setChecked(!noGl->isChecked());
        QCOMPARE(QSettings().value("openGLEnabled").toBool(), !noGl->isChecked());
    }
};

QTEST_MAIN(TestViewCommands)
#include "tst_viewcommands.moc"
