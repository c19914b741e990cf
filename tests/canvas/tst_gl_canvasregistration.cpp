#include <QtTest>
#include <QGLWidget>

#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "support/gllibraries.h"
#include "support/skincanvas.h"

namespace {

// Keeps what it draws in the buffer that is read back.
class UnswappedGlWidget : public QGLWidget
{
public:
    UnswappedGlWidget() { setAutoBufferSwap(false); }
};

// Checks of two colours, each column a little greener: a shift of a fraction of a pixel shows
// at every edge.
QImage checks(QSize size, QColor a, QColor b)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = (x / 3 + y / 3) % 2 ? a : b;
            image.setPixelColor(x, y, QColor(c.red(), (c.green() + 5 * x) % 256, c.blue()));
        }
    }
    return image;
}

// A sprite of its own picture, keyed at time 0 with the pose.
Object* addPictureSprite(SkinCanvas& canvas, const QString& name, const QImage& image, const DisplayInfo& pose)
{
    Folder* folder = new Folder(name);
    canvas.fixture.document.appendFolder(folder);
    File* file = new File(name + QStringLiteral("/picture.png"));
    folder->appendFile(file);
    file->setPixmap(QPixmap::fromImage(image));
    Object* sprite = canvas.fixture.addObject(name, SpriteObjectType);
    canvas.fixture.addRef(canvas.mainlineKey(0), sprite);
    canvas.fixture.addKey(sprite, 0, pose)->fileInfo().setFile(file);
    return sprite;
}

// Share of the pixels of the region with a channel more than 24 apart.
double farShare(const QImage& a, const QImage& b, const QRect& region)
{
    const QRect r = region.intersected(a.rect()).intersected(b.rect());
    qint64 far = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            far += std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))}) > 24;
        }
    }
    return r.isEmpty() ? 1.0 : double(far) / (double(r.width()) * r.height());
}

struct Drawn
{
    QImage frame;
    // Where each object is drawn, in the viewport.
    QRect sprite, rotatedSprite, bone, mesh;
};

// The same scene drawn by the canvas, through OpenGL or the raster engine, smoothed as the
// editor smooths it by default: a sprite and a mesh that stand between pixels, a turned sprite
// and a turned bone, at the zoom.
void draw(bool openGL, int zoom, Drawn& drawn)
{
    SkinCanvas canvas;
    DisplayInfo middle = transform(-60.3, -50.4);
    middle.setPivot(0.5, 0.5, false);
    Object* sprite = addPictureSprite(canvas, QStringLiteral("sprite"), checks(QSize(31, 21), Qt::red, Qt::yellow), middle);
    DisplayInfo turned = transform(-60.3, 30.6, 25.0);
    turned.setPivot(0.5, 0.5, false);
    Object* rotated =
        addPictureSprite(canvas, QStringLiteral("turned"), checks(QSize(30, 20), Qt::cyan, Qt::magenta), turned);
    Object* bone = canvas.addBoneAt(QStringLiteral("bone"), QPointF(10.5, 40.25), 30.0, nullptr, 0.5);
    const QRectF meshArea(20.3, -70.7, 45, 35);
    canvas.addSkin(QStringLiteral("mesh"), checks(QSize(45, 35), Qt::blue, Qt::white), SkinCanvas::grid(meshArea, 3, 2));
    QGLWidget* gl = nullptr;
    if (openGL) {
        keepGlLibrariesLoaded();
        gl = new UnswappedGlWidget;
        canvas.view.setViewport(gl);
        KelvaneGraphicsView::glWidge = gl;
        if (!gl->isValid()) {
            KelvaneGraphicsView::glWidge = nullptr;
            return;
        }
    }
    canvas.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas.view));
    QVERIFY(QTest::qWaitFor([&] { return canvas.view.drawsScene(); }));
    canvas.scene()->setSmoothTransform(true);
    canvas.view.setZoom(zoom);
    canvas.view.centerOn(0, 0);
    const auto inView = [&canvas](const QRectF& scene) {
        return canvas.view.mapFromScene(scene).boundingRect().adjusted(-2, -2, 2, 2);
    };
    drawn.sprite = inView(canvas.item(sprite)->sceneBoundingRect());
    drawn.rotatedSprite = inView(canvas.item(rotated)->sceneBoundingRect());
    drawn.bone = inView(canvas.item(bone)->sceneBoundingRect());
    drawn.mesh = inView(meshArea);
    if (gl) {
        gl->repaint();
        drawn.frame = gl->grabFrameBuffer().convertToFormat(QImage::Format_RGB32);
        KelvaneGraphicsView::glWidge = nullptr;
    } else {
        drawn.frame = canvas.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
}

}

// The canvas through OpenGL draws every kind of object where the raster canvas draws it: its
// sprites, bones and meshes stand together as they do there.
class TestGlCanvasRegistration : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { KelvaneGraphicsView::glWidge = nullptr; }

    void asRaster_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100 %") << 100;
        QTest::newRow("250 %") << 250;
    }
    void asRaster()
    {
        QFETCH(int, zoom);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a display with OpenGL (run under xvfb-run)");
        Drawn raster, gl;
        draw(false, zoom, raster);
        QVERIFY(!QTest::currentTestFailed());
        draw(true, zoom, gl);
        QVERIFY(!QTest::currentTestFailed());
        if (gl.frame.isNull())
            QSKIP("no OpenGL context on this display");
        QCOMPARE(gl.frame.size(), raster.frame.size());
        QCOMPARE(gl.sprite, raster.sprite);
        QCOMPARE(gl.mesh, raster.mesh);

        const double sprite = farShare(raster.frame, gl.frame, raster.sprite);
        const double rotated = farShare(raster.frame, gl.frame, raster.rotatedSprite);
        const double bone = farShare(raster.frame, gl.frame, raster.bone);
        const double mesh = farShare(raster.frame, gl.frame, raster.mesh);
        const QString figures = QStringLiteral("far apart: sprite %1 %, turned sprite %2 %, bone %3 %, mesh %4 %")
                                    .arg(100 * sprite).arg(100 * rotated).arg(100 * bone).arg(100 * mesh);
        qInfo().noquote() << figures;
        // Edges smoothed by samples differ from the painter's exact ones in a few pixels; a
        // picture half a pixel off differs at every edge of its checks.
        for (const double share : {sprite, rotated, bone, mesh})
            QVERIFY2(share < 0.08, qPrintable(figures));
    }
};

QTEST_MAIN(TestGlCanvasRegistration)
#include "tst_gl_canvasregistration.moc"
