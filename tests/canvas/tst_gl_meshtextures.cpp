#include <QtTest>
#include <QGLContext>
#include <QGLFramebufferObject>
#include <QGLWidget>
#include <QPaintEngine>
#include <QPainter>

#include <limits>
#include <memory>

#include <GL/gl.h>

#include "canvas/glmeshsink.h"
#include "canvas/gltexturestore.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/skinsatellite.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "mesh/meshsink.h"
#include "support/gllibraries.h"
#include "support/paintcounter.h"
#include "support/skincanvas.h"

namespace {

// Keeps what it draws in the buffer that is read back.
class UnswappedGlWidget : public QGLWidget
{
public:
    UnswappedGlWidget() { setAutoBufferSwap(false); }
};

// Draws the quads as the canvas does, the picture bound by Qt's own upload for this paint
// alone: the pixels the canvas must keep.
class QtUploadSink : public MeshSink
{
public:
    explicit QtUploadSink(QGLWidget* widget) : widget(widget) {}

    bool begin(const QPixmap& texture) override
    {
        painter = widget->paintEngine() ? widget->paintEngine()->painter() : nullptr;
        if (!painter)
            return false;
        painter->beginNativePainting();
        id = widget->bindTexture(texture, GL_TEXTURE_2D, GL_RGBA, QGLContext::LinearFilteringBindOption);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glBegin(GL_QUADS);
        return true;
    }
    void quad(const Vert& a, const Vert& b, const Vert& c, const Vert& d) override
    {
        for (const Vert* corner : {&a, &b, &c, &d}) {
            glTexCoord2f(float(corner->u), float(corner->v));
            glVertex2f(float(corner->x), float(corner->y));
        }
    }
    void end() override
    {
        glEnd();
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        widget->deleteTexture(id);
        painter->endNativePainting();
    }

private:
    QGLWidget* widget;
    QPainter* painter = nullptr;
    GLuint id = 0;
};

const QColor opaqueTop(20, 60, 220);
const QColor clearBottom(230, 40, 40, 128);

// Its top half opaque, its bottom half half transparent: a flipped upload, or one with its
// alpha other than Qt's, draws other colours.
QImage halves(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(clearBottom);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, side, side / 2), opaqueTop);
    return image;
}

// The canvas drawing skins through its OpenGL viewport; each paint() is a repaint of the view.
struct GlSkinCanvas
{
    std::unique_ptr<SkinCanvas> canvas{new SkinCanvas};
    QGLWidget* gl = nullptr;

    ~GlSkinCanvas() { KelvaneGraphicsView::glWidge = nullptr; }

    // False when the display has no OpenGL.
    bool useGl()
    {
        keepGlLibrariesLoaded();
        gl = new UnswappedGlWidget;
        canvas->view.setViewport(gl);
        KelvaneGraphicsView::glWidge = gl;
        canvas->view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return gl->isValid();
    }
    Object* addSkin(const QString& name, QRectF over, int side = 64)
    {
        return canvas->addSkin(name, halves(side), SkinCanvas::grid(over, 2, 2));
    }
    bool show()
    {
        canvas->show();
        if (!QTest::qWaitForWindowExposed(&canvas->view))
            return false;
        if (!QTest::qWaitFor([this] { return canvas->view.drawsScene(); }))
            return false;
        canvas->view.centerOn(0, 0);
        QCoreApplication::processEvents();
        return true;
    }
    void paint(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            gl->repaint();
    }
    GlTextureStore* store() const { return GlTextureStore::existing(gl->context()->contextHandle()); }
    qint64 pictureKey(Object* skin) const { return canvas->item(skin)->pixmap().cacheKey(); }
    bool isTexture(unsigned id) const
    {
        gl->makeCurrent();
        return glIsTexture(id) == GL_TRUE;
    }
};

bool near(QColor a, QColor b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A picture whose halves, and whose colours, tell it from the others at any size.
QImage twoTone(int side, int seed)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((seed * 90) % 360, 200, 230));
    QPainter painter(&image);
    painter.fillRect(QRect(0, side / 2, side, side - side / 2), QColor::fromHsv((seed * 90 + 45) % 360, 255, 120));
    return image;
}

// Black and white columns two pixels wide: grey once scaled down.
QImage stripes(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// Three sprites and a mesh, each on its own 1024 px picture shown about 100 px wide, drawn
// through a store of the given budget.
struct PictureScene
{
    static const int Side = 1024;
    GlSkinCanvas on;
    QVector<ObjectGraphicsProxy*> items;
    GlTextureStore* store = nullptr;

    // False when the display has no OpenGL.
    bool useGl() { return on.useGl(); }
    bool show(qint64 budget, bool striped = false)
    {
        const QPointF at[] = {{-150, -150}, {50, -150}, {-150, 50}};
        QVector<Object*> objects;
        for (int i = 0; i < 3; ++i)
            objects.append(on.canvas->addSprite(QStringLiteral("sprite%1").arg(i), at[i]));
        objects.append(on.canvas->addSkin(QStringLiteral("mesh"), twoTone(Side, 3),
                                          SkinCanvas::grid(QRectF(50, 50, 100, 100), 2, 2)));
        on.canvas->scene()->showSprites = false;
        if (!on.show())
            return false;
        for (int i = 0; i < objects.size(); ++i) {
            items.append(on.canvas->item(objects.at(i)));
            if (!items.last())
                return false;
            if (i < 3) {
                items.last()->setPixmap(QPixmap::fromImage(striped ? stripes(Side) : twoTone(Side, i)));
                items.last()->setScale(0.1);
            }
        }
        on.gl->makeCurrent();
        store = GlTextureStore::of(on.gl->context()->contextHandle());
        store->setByteBudget(budget);
        on.canvas->scene()->showSprites = true;
        return true;
    }
    // Paints until the store asks for no more paints.
    bool settle()
    {
        on.paint();
        return QTest::qWaitFor([this] { return !store->uploading(); }, 10000);
    }
    QSize level(int i) const { return store->textureSize(items.at(i)->pixmap().cacheKey()); }
    // Where the item's picture shows its two halves, in the view.
    QVector<QPoint> halfPoints(int i) const
    {
        const QRectF shown = i < 3 ? items.at(i)->sceneBoundingRect() : QRectF(50, 50, 100, 100);
        return {on.canvas->viewPoint(QPointF(shown.center().x(), shown.top() + shown.height() / 4)),
                on.canvas->viewPoint(QPointF(shown.center().x(), shown.bottom() - shown.height() / 4))};
    }
    // The pictures drawn as the raster view draws them, within the tolerance.
    void compareWithRaster(int tolerance)
    {
        const QImage frame = on.gl->grabFrameBuffer();
        QImage raster(on.canvas->view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&raster);
            on.canvas->view.render(&painter, QRectF(raster.rect()), on.canvas->view.viewport()->rect());
        }
        for (int i = 0; i < items.size(); ++i) {
            for (const QPoint& at : halfPoints(i)) {
                if (!frame.rect().contains(at))
                    continue;
                const QColor drawn = frame.pixelColor(at), expected = raster.pixelColor(at);
                QVERIFY2(near(drawn, expected, tolerance),
                         qPrintable(QStringLiteral("picture %1 at %2,%3: %4 for %5")
                                        .arg(i)
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(drawn.name(), expected.name())));
            }
        }
    }
};

// Each item's picture drawn in the last paint of the OpenGL view where the raster view draws it.
void compareItems(GlSkinCanvas& on, const QVector<ObjectGraphicsProxy*>& items)
{
    const QImage frame = on.gl->grabFrameBuffer();
    QImage raster(on.canvas->view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&raster);
        on.canvas->view.render(&painter, QRectF(raster.rect()), on.canvas->view.viewport()->rect());
    }
    for (ObjectGraphicsProxy* item : items) {
        const QRectF shown = item->sceneBoundingRect();
        for (double part : {0.25, 0.75}) {
            const QPoint at = on.canvas->viewPoint(QPointF(shown.center().x(), shown.top() + shown.height() * part));
            QVERIFY(frame.rect().contains(at));
            QVERIFY2(near(frame.pixelColor(at), raster.pixelColor(at), 6),
                     qPrintable(frame.pixelColor(at).name() + QLatin1Char(' ') + raster.pixelColor(at).name()));
        }
    }
}

// A turn of the mouse wheel over the middle of the widget.
void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(target->width() / 2, target->height() / 2);
    QWheelEvent event(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// Reads the store's figures of each paint done, as the next paint of the widget begins.
class PaintTimeWatch : public QObject
{
public:
    explicit PaintTimeWatch(GlSkinCanvas& on) : on(on)
    {
        on.gl->installEventFilter(this);
        if (on.store())
            seen = on.store()->paintsDone();
    }
    ~PaintTimeWatch() override { on.gl->removeEventFilter(this); }
    // Takes the figures of the last paint done, once, if it uploaded.
    void read()
    {
        GlTextureStore* store = on.store();
        if (!store || store->paintsDone() == seen)
            return;
        // Paints are read one by one: one done unread is a fault of the watch.
        unread += store->paintsDone() - seen - 1;
        seen = store->paintsDone();
        if (store->lastPaintSteps() == 0)
            return;
        const qint64 spent = store->lastPaintUploadNs();
        const qint64 step = store->lastPaintLongestStepNs();
        if (spent > longest) {
            longest = spent;
            longestStepThen = step;
        }
        overrun = std::max(overrun, spent - step - store->uploadBudgetNs());
        if (store->lastPaintLeftRows() && spent < store->uploadBudgetNs())
            ++stoppedShort;
        mostPreviews = std::max(mostPreviews, store->lastPaintPreviewBytes());
        total += spent;
        ++paints;
    }
    GlSkinCanvas& on;
    // The longest paint's upload time and its longest step; how far any paint went past its
    // time beyond its longest step; paints that left rows with time to spare.
    qint64 longest = 0;
    qint64 longestStepThen = 0;
    qint64 overrun = std::numeric_limits<qint64>::min();
    int stoppedShort = 0;
    qint64 mostPreviews = 0;
    qint64 total = 0;
    // Paints that uploaded.
    int paints = 0;
    quint64 seen = 0;
    quint64 unread = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            read();
        return false;
    }
};

}

#define NEEDS_GL(fixture)                                                                                             \
    if (QGuiApplication::platformName() != QLatin1String("xcb"))                                                     \
        QSKIP("needs a display with OpenGL (run under xvfb-run)");                                                   \
    if (!(fixture).useGl())                                                                                          \
        QSKIP("no OpenGL context on this display");

// The pictures of skins drawn through the canvas's OpenGL viewport live on the GL side once
// per picture, and go when they are no longer drawn.
class TestGlMeshTextures : public QObject
{
    Q_OBJECT

private slots:
    void repaintsUploadOnce()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        Object* skin = on.addSkin(QStringLiteral("flag"), QRectF(40, 40, 120, 80));
        QVERIFY(on.show());
        on.paint(30);
        GlTextureStore* store = on.store();
        QVERIFY(store);
        QCOMPARE(store->uploads(), 1);
        QCOMPARE(store->live(), 1);
        QCOMPARE(store->liveBytes(), qint64(64 * 64 * 4));
        QCOMPARE(GlTextureStore::liveEverywhere(), 1);
        QVERIFY(on.isTexture(store->texture(on.pictureKey(skin))));
    }

    // A tint makes the item a new picture.
    void changedPictureFreesTheOld()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        Object* skin = on.addSkin(QStringLiteral("flag"), QRectF(40, 40, 120, 80));
        QVERIFY(on.show());
        on.paint(3);
        GlTextureStore* store = on.store();
        QVERIFY(store);
        const qint64 oldKey = on.pictureKey(skin);
        const unsigned oldId = store->texture(oldKey);
        QVERIFY(oldId);

        on.canvas->item(skin)->setEffectColor(QColor(255, 255, 0), false);
        QVERIFY(on.pictureKey(skin) != oldKey);
        on.paint(3);
        QCOMPARE(store->uploads(), 2);
        QCOMPARE(store->live(), 1);
        QCOMPARE(store->texture(oldKey), 0u);
        QVERIFY(store->texture(on.pictureKey(skin)));
        QVERIFY(!on.isTexture(oldId));
    }

    // Two skins of one picture: its texture stays while either draws it.
    void sharedPictureFreedWithItsLastDrawer()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        Object* first = on.addSkin(QStringLiteral("flag"), QRectF(40, 40, 120, 80));
        Object* second = on.addSkin(QStringLiteral("pennant"), QRectF(200, 40, 120, 80));
        // The second file holds the first's very pixmap.
        KelxData& document = on.canvas->fixture.document;
        document.folder(1)->file(0)->setPixmap(document.folder(0)->file(0)->pixmap());
        QVERIFY(on.show());
        on.paint(3);
        GlTextureStore* store = on.store();
        QVERIFY(store);
        const qint64 shared = on.pictureKey(first);
        QCOMPARE(on.pictureKey(second), shared);
        QCOMPARE(store->live(), 1);

        on.canvas->item(first)->setEffectColor(QColor(255, 255, 0), false);
        on.paint(3);
        QCOMPARE(store->live(), 2);
        QVERIFY(store->texture(shared));

        on.canvas->item(second)->setEffectColor(QColor(0, 255, 255), false);
        on.paint(3);
        QCOMPARE(store->live(), 2);
        QCOMPARE(store->texture(shared), 0u);
        QVERIFY(store->texture(on.pictureKey(first)));
        QVERIFY(store->texture(on.pictureKey(second)));
    }

    // Checked from a context sharing the textures, which outlives the view's.
    void viewGoneFreesItsTextures()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        Object* skin = on.addSkin(QStringLiteral("flag"), QRectF(40, 40, 120, 80));
        QVERIFY(on.show());
        QGLWidget witness(nullptr, on.gl);
        witness.resize(8, 8);
        witness.winId();
        QVERIFY(witness.isSharing());
        on.paint(2);
        QVERIFY(on.store());
        const unsigned id = on.store()->texture(on.pictureKey(skin));
        QVERIFY(id);
        witness.makeCurrent();
        QVERIFY(glIsTexture(id));

        on.canvas.reset();
        QCOMPARE(GlTextureStore::liveEverywhere(), 0);
        witness.makeCurrent();
        QVERIFY(!glIsTexture(id));
    }

    // Three pictures drawn, then hidden for some paints.
    void undrawnPicturesFreed_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("undrawnPaints");
        QTest::addColumn<int>("kept");
        const qint64 picture = 64 * 64 * 4;
        const qint64 roomy = GlTextureStore::DefaultByteBudget;
        const int limit = GlTextureStore::KeptPaints;
        QTest::newRow("a paint short of the limit") << roomy << limit - 1 << 3;
        QTest::newRow("at the limit") << roomy << limit << 0;
        QTest::newRow("beyond the budget") << picture + picture / 2 << 1 << 1;
        QTest::newRow("exactly the budget") << 2 * picture << 1 << 2;
    }
    void undrawnPicturesFreed()
    {
        QFETCH(qint64, budget);
        QFETCH(int, undrawnPaints);
        QFETCH(int, kept);
        GlSkinCanvas on;
        NEEDS_GL(on);
        for (int i = 0; i < 3; ++i)
            on.addSkin(QStringLiteral("skin%1").arg(i), QRectF(-150 + 100 * i, 40, 80, 80));
        QVERIFY(on.show());
        on.paint();
        GlTextureStore* store = on.store();
        QVERIFY(store);
        store->setByteBudget(budget);
        on.paint();
        // Pictures drawn in the paint stay whatever the budget.
        QCOMPARE(store->live(), 3);

        on.canvas->scene()->showSprites = false;
        on.paint(undrawnPaints);
        QCOMPARE(store->live(), kept);
        QVERIFY(store->liveBytes() <= budget);
        QCOMPARE(GlTextureStore::liveEverywhere(), kept);

        store->setByteBudget(GlTextureStore::DefaultByteBudget);
        on.canvas->scene()->showSprites = true;
        on.paint(2);
        QCOMPARE(store->live(), 3);
        QCOMPARE(store->uploads(), 3 + 3 - kept);
    }

    // The bytes a new picture takes are made room for before it goes up, among the pictures
    // not drawn in the present paint, the least recently drawn first.
    void uploadMakesRoomFirst()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        QVERIFY(on.show());
        on.gl->makeCurrent();
        GlTextureStore* store = GlTextureStore::of(on.gl->context()->contextHandle());
        const qint64 picture = 64 * 64 * 4;
        store->setByteBudget(2 * picture);
        const QPixmap first = QPixmap::fromImage(halves(64));
        const QPixmap second = QPixmap::fromImage(halves(64));
        const QPixmap third = QPixmap::fromImage(halves(64));
        QVERIFY(store->bind(first, nullptr));
        store->paintDone();
        QVERIFY(store->bind(second, nullptr));
        store->paintDone();
        QVERIFY(store->bind(third, nullptr));
        QCOMPARE(store->live(), 2);
        QCOMPARE(store->liveBytes(), 2 * picture);
        QCOMPARE(store->texture(first.cacheKey()), 0u);
        QVERIFY(store->texture(second.cacheKey()));
        // Drawn in the same paint, both stay.
        const QPixmap fourth = QPixmap::fromImage(halves(64));
        QVERIFY(store->bind(second, nullptr));
        QVERIFY(store->bind(fourth, nullptr));
        QCOMPARE(store->live(), 3);
        QVERIFY(store->texture(second.cacheKey()) && store->texture(third.cacheKey()));
    }

    // A picture over a step goes up a step a paint while the paint's upload time takes no more
    // than one, drawn from a small copy meanwhile; once whole, the copy is freed.
    void largePictureGoesUpInSteps()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        QVERIFY(on.show());
        on.gl->makeCurrent();
        GlTextureStore* store = GlTextureStore::of(on.gl->context()->contextHandle());
        store->setUploadBudget(1);
        const int side = 2048;
        const qint64 whole = qint64(side) * side * 4;
        const int steps = int(whole / GlTextureStore::StepBytes);
        QVERIFY(steps > 2);
        const QPixmap big = QPixmap::fromImage(halves(side));
        const unsigned first = store->bind(big, nullptr);
        QVERIFY(first);
        QVERIFY(first != store->texture(big.cacheKey()));
        QCOMPARE(store->textureSize(big.cacheKey()), QSize(side, side));
        QVERIFY(store->liveBytes() > whole);
        store->paintDone();
        for (int paint = 1; paint < steps; ++paint) {
            QVERIFY(store->uploading());
            QCOMPARE(store->lastPaintSteps(), 1);
            QCOMPARE(store->lastPaintBytes(), GlTextureStore::StepBytes);
            // The small copy, until the last step.
            QCOMPARE(store->bind(big, nullptr) == store->texture(big.cacheKey()), paint == steps - 1);
            store->paintDone();
        }
        QVERIFY(!store->uploading());
        QCOMPARE(store->liveBytes(), whole);
        QCOMPARE(store->uploads(), 1);
    }

    // The paints that follow finish the picture by themselves; its rows are where they belong.
    void largePictureDrawnWhole()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        on.addSkin(QStringLiteral("big"), QRectF(40, 40, 120, 80), 2048);
        QVERIFY(on.show());
        on.paint();
        QVERIFY(on.store());
        QTRY_VERIFY(!on.store()->uploading());
        on.paint();
        const QImage frame = on.gl->grabFrameBuffer();
        const QColor top = frame.pixelColor(on.canvas->viewPoint(QPointF(100, 55)));
        const QColor bottom = frame.pixelColor(on.canvas->viewPoint(QPointF(100, 105)));
        QVERIFY2(near(top, opaqueTop), qPrintable(top.name()));
        QVERIFY2(!near(bottom, opaqueTop, 40), qPrintable(bottom.name()));
    }

    // A sprite's picture over BandBytes is laid in bands that each take a row of their
    // neighbours: drawn scaled, its rows blend across the seam as the raster view's do.
    void spriteInBands()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        // All of it in the view, its ends and its seam, shown over half its height: held whole.
        on.canvas->view.resize(400, 700);
        Object* sprite = on.canvas->addSprite(QStringLiteral("tall"), QPointF(0, -100));
        QVERIFY(on.show());
        const int width = 512, height = 1024;
        QImage ramp(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            const int level = y * 255 / (height - 1);
            QRgb* line = reinterpret_cast<QRgb*>(ramp.scanLine(y));
            std::fill(line, line + width, qRgb(level, 255 - level, (y / 64) % 2 ? 200 : 40));
        }
        ObjectGraphicsProxy* item = on.canvas->item(sprite);
        item->setPixmap(QPixmap::fromImage(ramp));
        item->setScale(0.6);
        on.canvas->view.centerOn(item->sceneBoundingRect().center());
        on.paint();
        QVERIFY(on.store());
        QTRY_VERIFY(!on.store()->uploading());
        on.paint();
        const qint64 row = width * 4;
        QCOMPARE(GlTextureStore::BandBytes / row, qint64(height / 2));
        QCOMPARE(on.store()->liveBytes(), row * 2 * (height / 2 + 1));

        const QImage frame = on.gl->grabFrameBuffer();
        QImage raster(on.canvas->view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&raster);
            on.canvas->view.render(&painter, QRectF(raster.rect()), on.canvas->view.viewport()->rect());
        }
        const QRectF shown = item->sceneBoundingRect();
        const QPoint top = on.canvas->viewPoint(QPointF(shown.center().x(), shown.top() + 4));
        const QPoint bottom = on.canvas->viewPoint(QPointF(shown.center().x(), shown.bottom() - 4));
        for (int y = top.y(); y <= bottom.y(); ++y) {
            const QColor drawn = frame.pixelColor(top.x(), y), expected = raster.pixelColor(top.x(), y);
            QVERIFY2(near(drawn, expected, 6),
                     qPrintable(QStringLiteral("row %1: %2 for %3").arg(y).arg(drawn.name(), expected.name())));
        }
    }

    // A picture over the budget drawn whole, its side not known, is made as large as the budget
    // holds: the rows its bands take of their neighbours within it too.
    void largestLevelWithinTheBudget_data()
    {
        QTest::addColumn<bool>("banded");
        QTest::newRow("a sprite's, in bands") << true;
        QTest::newRow("a mesh's") << false;
    }
    void largestLevelWithinTheBudget()
    {
        QFETCH(bool, banded);
        GlSkinCanvas on;
        NEEDS_GL(on);
        QVERIFY(on.show());
        on.gl->makeCurrent();
        GlTextureStore* store = GlTextureStore::of(on.gl->context()->contextHandle());
        const int side = 1024;
        const qint64 budget = qint64(3) << 20;
        store->setByteBudget(budget);
        const QPixmap big = QPixmap::fromImage(halves(side));
        if (banded)
            QVERIFY(!store->pieces(big, nullptr, true).isEmpty());
        else
            QVERIFY(store->bind(big, nullptr, true));
        const QSize level = store->textureSize(big.cacheKey());
        QCOMPARE(store->liveBytes(), GlTextureStore::levelBytes(level, banded));
        QVERIFY2(store->liveBytes() <= budget, qPrintable(QString::number(store->liveBytes())));
        // Not halved for want of a few rows.
        QVERIFY2(level.width() * 10 > side * 8, qPrintable(QString::number(level.width())));
    }

    // The sizes the pictures of a paint are held at, the budget between the rows' totals.
    void levelsForTheBudget_data()
    {
        QTest::addColumn<QVector<QSize>>("full");
        QTest::addColumn<QVector<double>>("shown");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QVector<QSize>>("held");
        // Sprites' pictures, in bands, rather than meshes'; the levels they hold now.
        QTest::addColumn<bool>("sprites");
        QTest::addColumn<QVector<QSize>>("now");
        const QSize big(1024, 1024), mid(512, 512), small(256, 256);
        const qint64 bigBytes = 1024 * 1024 * 4, midBytes = 512 * 512 * 4, smallBytes = 256 * 256 * 4;
        QTest::newRow("they fit exactly") << QVector<QSize>{big, big} << QVector<double>{100, 100} << 2 * bigBytes
                                          << QVector<QSize>{big, big} << false << QVector<QSize>();
        // Halved to within twice its shown side, where the picture shown larger keeps all.
        QTest::newRow("a byte over") << QVector<QSize>{big, big} << QVector<double>{100, 100} << 2 * bigBytes - 1
                                     << QVector<QSize>{mid, big} << false << QVector<QSize>();
        QTest::newRow("halved again") << QVector<QSize>{big, big} << QVector<double>{100, 100}
                                      << bigBytes + smallBytes << QVector<QSize>{small, big} << false
                                      << QVector<QSize>();
        QTest::newRow("within twice the side shown") << QVector<QSize>{big, big} << QVector<double>{300, 100}
                                                     << bigBytes + smallBytes << QVector<QSize>{mid, mid} << false
                                                     << QVector<QSize>();
        QTest::newRow("the largest first") << QVector<QSize>{mid, QSize(2048, 2048), big}
                                           << QVector<double>{100, 100, 100} << midBytes + smallBytes + bigBytes
                                           << QVector<QSize>{mid, small, big} << false << QVector<QSize>();
        // Shown at their size, the one of the most bytes is halved; the first of equals.
        QTest::newRow("shown at their size") << QVector<QSize>{big, mid, big} << QVector<double>{1024, 512, 1024}
                                             << bigBytes + 2 * midBytes << QVector<QSize>{mid, mid, big} << false
                                             << QVector<QSize>();
        QTest::newRow("a side not known is not judged") << QVector<QSize>{big, big} << QVector<double>{0, 100}
                                                        << bigBytes + smallBytes << QVector<QSize>{big, small} << false
                                                        << QVector<QSize>();
        QTest::newRow("down to the floor") << QVector<QSize>{big, QSize(300, 300)} << QVector<double>{1024, 300}
                                           << qint64(1) << QVector<QSize>{small, QSize(300, 300)} << false
                                           << QVector<QSize>();
        QTest::newRow("wide, by its longest side")
            << QVector<QSize>{QSize(4096, 1024)} << QVector<double>{300} << qint64(1024 * 1024)
            << QVector<QSize>{QSize(1024, 256)} << false << QVector<QSize>();
        // A sprite's picture whose side is known asks for the smallest halving still as large as
        // it is shown, or for the larger level it holds, while there is room.
        const qint64 roomy = GlTextureStore::DefaultByteBudget;
        QTest::newRow("sprites at the side shown") << QVector<QSize>{big, big, big} << QVector<double>{300, 512, 513}
                                                   << roomy << QVector<QSize>{mid, mid, big} << true
                                                   << QVector<QSize>();
        QTest::newRow("a sprite shown larger than its picture")
            << QVector<QSize>{big} << QVector<double>{3000} << roomy << QVector<QSize>{big} << true << QVector<QSize>();
        QTest::newRow("a sprite's side not known") << QVector<QSize>{big} << QVector<double>{0} << roomy
                                                   << QVector<QSize>{big} << true << QVector<QSize>{small};
        QTest::newRow("a sprite shown tiny, at the floor") << QVector<QSize>{big} << QVector<double>{3} << roomy
                                                           << QVector<QSize>{small} << true << QVector<QSize>();
        QTest::newRow("a larger level held is kept") << QVector<QSize>{big, big} << QVector<double>{100, 300} << roomy
                                                     << QVector<QSize>{big, mid} << true
                                                     << QVector<QSize>{big, small};
        // Shown smaller, a larger level held gives way to the budget first.
        const qint64 spriteBig = GlTextureStore::levelBytes(big, true);
        QTest::newRow("a larger level held gives way")
            << QVector<QSize>{big, big} << QVector<double>{100, 600}
            << spriteBig + GlTextureStore::levelBytes(small, true) << QVector<QSize>{small, big} << true
            << QVector<QSize>{big, mid};
    }
    void levelsForTheBudget()
    {
        QFETCH(QVector<QSize>, full);
        QFETCH(QVector<double>, shown);
        QFETCH(qint64, budget);
        QFETCH(QVector<QSize>, held);
        QFETCH(bool, sprites);
        QFETCH(QVector<QSize>, now);
        QVector<GlTextureStore::Want> wants;
        for (int i = 0; i < full.size(); ++i)
            wants.append(GlTextureStore::Want{full.at(i), shown.at(i), sprites, now.value(i)});
        QCOMPARE(GlTextureStore::levelsFor(wants, budget), held);
    }

    // The longest side a picture is shown at, from one edge of a quad, whichever way the quad
    // is turned or the picture's coordinates run.
    void shownSideOfAnEdge_data()
    {
        QTest::addColumn<QTransform>("toDevice");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("uvFrom");
        QTest::addColumn<QPointF>("uvTo");
        QTest::addColumn<double>("side");
        QTest::newRow("a tenth of the picture across") << QTransform() << QPointF(0, 0) << QPointF(10, 0)
                                                      << QPointF(0.2, 0) << QPointF(0.3, 0) << 100.0;
        QTest::newRow("down, zoomed twice") << QTransform::fromScale(2, 2) << QPointF(5, 5) << QPointF(5, 30)
                                            << QPointF(0, 0) << QPointF(0, 0.5) << 100.0;
        QTest::newRow("turned a quarter, the coordinates back") << QTransform().rotate(90) << QPointF(0, 0)
                                                                << QPointF(0, 40) << QPointF(1, 0) << QPointF(0.5, 0)
                                                                << 80.0;
        QTest::newRow("across the diagonal") << QTransform() << QPointF(0, 0) << QPointF(30, 40) << QPointF(0, 0)
                                             << QPointF(0.3, 0.4) << 100.0;
        QTest::newRow("no length in the picture") << QTransform() << QPointF(0, 0) << QPointF(10, 0)
                                                  << QPointF(0.5, 0.5) << QPointF(0.5, 0.5) << 0.0;
    }
    void shownSideOfAnEdge()
    {
        QFETCH(QTransform, toDevice);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QPointF, uvFrom);
        QFETCH(QPointF, uvTo);
        QFETCH(double, side);
        const double shown = GlMeshSink::shownSide(toDevice, Vert(from, uvFrom), Vert(to, uvTo));
        QVERIFY2(qAbs(shown - side) < 1e-6, qPrintable(QString::number(shown)));
    }

    // Pictures over the budget are held at reduced levels, each drawn, the store within its
    // budget (or its pictures' smallest levels), and no paint asked once they are.
    void picturesOverTheBudget_data()
    {
        QTest::addColumn<qint64>("budget");
        const qint64 picture = PictureScene::Side * PictureScene::Side * 4;
        QTest::newRow("a picture and a half") << picture + picture / 2;
        QTest::newRow("below the smallest levels") << qint64(100 * 1024);
    }
    void picturesOverTheBudget()
    {
        QFETCH(qint64, budget);
        PictureScene scene;
        NEEDS_GL(scene);
        QVERIFY(scene.show(budget));
        QVERIFY(scene.settle());
        const qint64 floors = 4 * qint64(GlTextureStore::PreviewSide) * GlTextureStore::PreviewSide * 4;
        QVERIFY2(scene.store->liveBytes() <= std::max(budget, floors), qPrintable(QString::number(scene.store->liveBytes())));
        QCOMPARE(scene.store->live(), 4);
        int reduced = 0;
        for (int i = 0; i < 4; ++i)
            reduced += scene.level(i).width() < PictureScene::Side;
        QVERIFY(reduced >= 3);

        // The paints the scene's own changes asked for are over, and those of the markers'
        // warm-up a while after the first drawing; the store asks for none.
        QTRY_VERIFY_WITH_TIMEOUT(scene.on.canvas->view.warmed, 30000);
        QTest::qWait(200);
        PaintCounter counter;
        scene.on.gl->installEventFilter(&counter);
        QTest::qWait(300);
        QCOMPARE(counter.paints, 0);
        QVERIFY(!scene.store->uploading());
        scene.compareWithRaster(24);
    }

    // A sprite's picture is held at the smallest halving of its size still as large as it is
    // shown, not whole. A step of the wheel that shows it larger makes a larger level, the
    // picture drawn from the level it has meanwhile; shown smaller again, the larger one stays.
    void levelFollowsTheSideShown()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        Object* sprite = on.canvas->addSprite(QStringLiteral("large"), QPointF(-100, -100));
        on.canvas->scene()->showSprites = false;
        QVERIFY(on.show());
        ObjectGraphicsProxy* item = on.canvas->item(sprite);
        QVERIFY(item);
        const int side = 2048;
        item->setPixmap(QPixmap::fromImage(twoTone(side, 1)));
        // 450 px.
        item->setScale(0.22);
        KelvaneGraphicsView& view = on.canvas->view;
        view.centerOn(item->sceneBoundingRect().center());
        on.gl->makeCurrent();
        GlTextureStore* store = GlTextureStore::of(on.gl->context()->contextHandle());
        on.canvas->scene()->showSprites = true;
        const auto settle = [&]() {
            on.paint();
            return QTest::qWaitFor([store] { return !store->uploading(); }, 20000);
        };
        QVERIFY(settle());
        const qint64 key = item->pixmap().cacheKey();
        const QSize fitted(side / 4, side / 4);
        QCOMPARE(store->textureSize(key), fitted);
        QCOMPARE(store->liveBytes(), GlTextureStore::levelBytes(fitted, true));
        on.paint();
        compareItems(on, {item});
        if (QTest::currentTestFailed())
            return;

        // Zoomed in to about 626 px; a step of upload a paint, so the paints between are seen.
        store->setUploadBudget(1);
        wheel(view.viewport(), 120, Qt::ControlModifier);
        QCOMPARE(view.zoomPercent(), KelvaneGraphicsView::wheelZoom(100, 120, Qt::ControlModifier));
        on.paint(2);
        const QSize larger(side / 2, side / 2);
        QCOMPARE(store->textureSize(key), larger);
        QVERIFY(store->uploading());
        compareItems(on, {item});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settle());
        QCOMPARE(store->textureSize(key), larger);
        on.paint();
        compareItems(on, {item});
        if (QTest::currentTestFailed())
            return;

        // Zoomed out below where it was: the larger level has room, and stays.
        wheel(view.viewport(), -120, Qt::ControlModifier);
        QVERIFY(view.zoomPercent() < 100);
        QVERIFY(settle());
        on.paint(2);
        QCOMPARE(store->textureSize(key), larger);
        QCOMPARE(store->liveBytes(), GlTextureStore::levelBytes(larger, true));
        QVERIFY(!store->uploading());
    }

    // A picture shown larger is made larger where the others leave room; all are back at the
    // levels their sides ask for once there is room for all.
    void shownLargerComesBack()
    {
        PictureScene scene;
        NEEDS_GL(scene);
        const QSize full(PictureScene::Side, PictureScene::Side), half = full / 2;
        const QSize least(GlTextureStore::PreviewSide, GlTextureStore::PreviewSide);
        // Room for the mesh's picture whole alone, not beside the sprites' at the side they are
        // shown at.
        const qint64 picture = PictureScene::Side * PictureScene::Side * 4;
        const qint64 budget = picture + picture / 8;
        QVERIFY(scene.show(budget));
        QVERIFY(scene.settle());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(scene.level(i), least);
        const int mesh = 3;
        QVERIFY(scene.level(mesh).width() < PictureScene::Side);

        // Zoomed in on it, the others out of sight.
        KelvaneGraphicsView& view = scene.on.canvas->view;
        view.setZoom(400);
        view.centerOn(QPointF(100, 100));
        QVERIFY(scene.settle());
        QCOMPARE(scene.level(mesh), full);
        QVERIFY(scene.store->liveBytes() <= budget);
        view.setZoom(100);
        view.centerOn(0, 0);
        QVERIFY(scene.settle());
        QVERIFY(scene.store->liveBytes() <= budget);
        QCOMPARE(scene.store->live(), 4);
        QVERIFY(scene.level(mesh).width() < PictureScene::Side);

        // Shown larger among the others, at 460 px.
        scene.items.at(1)->setScale(0.45);
        QVERIFY(scene.settle());
        QCOMPARE(scene.level(1), half);
        for (int i : {0, 2, 3})
            QVERIFY(scene.level(i).width() < PictureScene::Side);
        QVERIFY(scene.store->liveBytes() <= budget);
        scene.compareWithRaster(24);

        scene.store->setByteBudget(GlTextureStore::DefaultByteBudget);
        QVERIFY(scene.settle());
        const QVector<QSize> levels{least, half, least, full};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(scene.level(i), levels.at(i));
        // Three sprites' pictures, in bands, and the mesh's.
        QCOMPARE(scene.store->liveBytes(), 2 * GlTextureStore::levelBytes(least, true)
                                               + GlTextureStore::levelBytes(half, true)
                                               + GlTextureStore::levelBytes(full, false));
        QCOMPARE(scene.store->live(), 4);
        scene.compareWithRaster(6);
    }

    // A frame drawn on a framebuffer of the context, as an export draws it, has no later paint:
    // a picture held reduced for the canvas is drawn from a level as large as the frame shows it.
    void frameDrawnOnceIsSharp()
    {
        PictureScene scene;
        NEEDS_GL(scene);
        const qint64 picture = PictureScene::Side * PictureScene::Side * 4;
        QVERIFY(scene.show(picture + picture / 2, true));
        QVERIFY(scene.settle());
        int reduced = 0;
        while (reduced < 3 && scene.level(reduced).width() == PictureScene::Side)
            ++reduced;
        QVERIFY(reduced < 3);

        const QSize size(PictureScene::Side, PictureScene::Side);
        const QSize reducedLevel = scene.level(reduced);
        const auto drawFrame = [&]() {
            scene.on.gl->makeCurrent();
            QGLFramebufferObject buffer(size, QGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
            if (!buffer.isValid())
                return QImage();
            {
                QPainter painter(&buffer);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                scene.on.canvas->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                                                 scene.items.at(reduced)->sceneBoundingRect(), Qt::IgnoreAspectRatio);
            }
            return buffer.toImage();
        };
        const QImage frame = drawFrame();
        QVERIFY(!frame.isNull());
        QCOMPARE(scene.level(reduced), size);
        int darkest = 255, lightest = 0;
        for (int x = size.width() / 4; x < size.width() * 3 / 4; ++x) {
            const int grey = qGray(frame.pixel(x, size.height() / 2));
            darkest = std::min(darkest, grey);
            lightest = std::max(lightest, grey);
        }
        QVERIFY2(lightest - darkest > 200, qPrintable(QStringLiteral("%1 to %2").arg(darkest).arg(lightest)));

        // Frames and paints of the canvas taking turns, as while an export runs: the level the
        // frames need is kept; once they stop, the store is within its budget, the picture made
        // smaller again with the canvas's next paints, no smaller than the canvas shows it.
        for (int i = 0; i < 3; ++i) {
            scene.on.paint();
            QCOMPARE(scene.level(reduced), size);
            QVERIFY(!drawFrame().isNull());
        }
        QVERIFY(scene.settle());
        QVERIFY(scene.store->liveBytes() <= picture + picture / 2);
        QVERIFY(scene.settle());
        QVERIFY2(scene.level(reduced).width() < size.width() && scene.level(reduced).width() >= reducedLevel.width(),
                 qPrintable(QString::number(scene.level(reduced).width())));
        QVERIFY(scene.store->liveBytes() <= picture + picture / 2);
    }

    // Pictures that need more than a paint's upload time together go up over several paints,
    // each paint starting no step once its steps took the time, but always making one, and
    // asking for the next paint by itself; each picture is drawn from the first paint on, and
    // whole at the end. The time is a share of what the pictures' upload took in the same run.
    void paintUploadsWithinTheirTime_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("side");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("share");
        const qint64 roomy = GlTextureStore::DefaultByteBudget;
        QTest::newRow("one step a paint") << 10 << 1024 << roomy << 0;
        QTest::newRow("ten pictures, a fifth of their time") << 10 << 1024 << roomy << 5;
        QTest::newRow("four large pictures, a fifth of their time") << 4 << 2048 << roomy << 5;
        // Held below their size: each row of a texture reads several of the picture's.
        QTest::newRow("four pictures held smaller") << 4 << 2048 << (qint64(6) << 20) << 5;
    }
    void paintUploadsWithinTheirTime()
    {
        QFETCH(int, count);
        QFETCH(int, side);
        QFETCH(qint64, budget);
        QFETCH(int, share);
        GlSkinCanvas on;
        NEEDS_GL(on);
        QVector<Object*> sprites;
        for (int i = 0; i < count; ++i)
            sprites.append(on.canvas->addSprite(QStringLiteral("sprite%1").arg(i),
                                                QPointF(-190 + 80 * (i % 5), -150 + 160 * (i / 5))));
        on.canvas->scene()->showSprites = false;
        QVERIFY(on.show());
        QVector<ObjectGraphicsProxy*> items;
        for (int i = 0; i < count; ++i) {
            items.append(on.canvas->item(sprites.at(i)));
            QVERIFY(items.last());
            items.last()->setScale(64.0 / side);
        }
        on.gl->makeCurrent();
        GlTextureStore* store = GlTextureStore::of(on.gl->context()->contextHandle());
        store->setByteBudget(budget);
        on.canvas->scene()->showSprites = true;

        // The same pictures' upload, once, in as many paints as it takes.
        const auto setPictures = [&](int seed) {
            for (int i = 0; i < count; ++i)
                items.at(i)->setPixmap(QPixmap::fromImage(twoTone(side, seed + i)));
        };
        qint64 took = 0;
        if (share > 0) {
            setPictures(100);
            PaintTimeWatch reference(on);
            on.paint();
            reference.read();
            QVERIFY(QTest::qWaitFor([store] { return !store->uploading(); }, 60000));
            reference.read();
            took = reference.total;
        }
        store->setUploadBudget(share > 0 ? std::max<qint64>(1, took / share) : 1);

        setPictures(0);
        PaintTimeWatch watch(on);
        on.paint();
        watch.read();
        // The first paint: each picture drawn from something.
        QCOMPARE(store->live(), count);
        compareItems(on, items);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([store] { return !store->uploading(); }, 60000));
        watch.read();
        const QString figures = QStringLiteral("budget %1 ns, paints %2, longest %3 ns, its longest step %4 ns")
                                    .arg(store->uploadBudgetNs())
                                    .arg(watch.paints)
                                    .arg(watch.longest)
                                    .arg(watch.longestStepThen);
        QCOMPARE(watch.unread, quint64(0));
        // A band a paint.
        const int bands = int(qint64(side) * side * 4 / GlTextureStore::BandBytes);
        QVERIFY2(share > 0 || watch.paints == bands * count, qPrintable(figures));
        // No paint went on past its time but by the step it began within it, and none stopped
        // short of it with rows left to upload.
        QVERIFY2(watch.overrun <= 0, qPrintable(figures));
        QVERIFY2(watch.stoppedShort == 0, qPrintable(figures));
        QVERIFY2(watch.mostPreviews <= GlTextureStore::PreviewBytes, qPrintable(QString::number(watch.mostPreviews)));
        for (ObjectGraphicsProxy* item : items)
            QVERIFY(store->texture(item->pixmap().cacheKey()));
        on.paint();
        compareItems(on, items);
        if (QTest::currentTestFailed())
            return;
    }

    // One picture drawn twice in a paint is held at a level for the larger of the two, whichever
    // of them is drawn last, from the paint it first goes up in: with room for all, and while
    // the budget holds the others smaller.
    void pictureDrawnTwiceKeepsTheLargerSide_data()
    {
        QTest::addColumn<bool>("largerFirst");
        QTest::addColumn<bool>("roomy");
        QTest::newRow("the larger one below") << true << false;
        QTest::newRow("the larger one above") << false << false;
        QTest::newRow("the larger one below, room for all") << true << true;
        QTest::newRow("the larger one above, room for all") << false << true;
    }
    void pictureDrawnTwiceKeepsTheLargerSide()
    {
        QFETCH(bool, largerFirst);
        QFETCH(bool, roomy);
        PictureScene scene;
        NEEDS_GL(scene);
        // Room for the shared picture whole, in bands, and for the others at their smallest.
        const QSize least(GlTextureStore::PreviewSide, GlTextureStore::PreviewSide);
        const qint64 picture = GlTextureStore::levelBytes(QSize(PictureScene::Side, PictureScene::Side), true);
        const qint64 budget =
            roomy ? GlTextureStore::DefaultByteBudget : picture + 2 * GlTextureStore::levelBytes(least, true);
        QVERIFY(scene.show(budget));
        // The first two sprites show one picture, one of them at its whole size.
        scene.items.at(1)->setPixmap(scene.items.at(0)->pixmap());
        ObjectGraphicsProxy* large = scene.items.at(largerFirst ? 0 : 1);
        ObjectGraphicsProxy* small = scene.items.at(largerFirst ? 1 : 0);
        large->setScale(1.0);
        small->setScale(0.1);
        (largerFirst ? small : large)->setZValue(1000);
        QVERIFY(scene.settle());
        QVERIFY(scene.settle());
        QCOMPARE(scene.level(0), QSize(PictureScene::Side, PictureScene::Side));
        QCOMPARE(scene.level(2), least);
        if (!roomy)
            QVERIFY(scene.level(3).width() < PictureScene::Side);
        QVERIFY(scene.store->liveBytes() <= budget);
    }

    // A frame drawn once whose pictures go up for the first time in it, the budget too small
    // for both at the side the frame shows them: each is still made at least that large. Three
    // eighths of a picture fit each to a side between the one shown and twice it, and hold one.
    void frameFirstUploadFullBudget()
    {
        PictureScene scene;
        NEEDS_GL(scene);
        const qint64 picture = PictureScene::Side * PictureScene::Side * 4;
        const qint64 budget = picture * 3 / 8;
        QVERIFY(scene.show(budget, true));
        for (int i : {0, 1})
            QVERIFY(scene.level(i).isEmpty());
        const QRectF shown = scene.items.at(0)->sceneBoundingRect().united(scene.items.at(1)->sceneBoundingRect());
        const QSize size(1024, int(1024 * shown.height() / shown.width()));
        scene.on.gl->makeCurrent();
        QGLFramebufferObject buffer(size, QGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
        QVERIFY(buffer.isValid());
        {
            QPainter painter(&buffer);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            scene.on.canvas->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), shown,
                                             Qt::IgnoreAspectRatio);
        }
        const double side = size.width() * scene.items.at(0)->sceneBoundingRect().width() / shown.width();
        for (int i : {0, 1})
            QVERIFY2(scene.level(i).width() >= side,
                     qPrintable(QStringLiteral("picture %1 at %2 for %3").arg(i).arg(scene.level(i).width()).arg(side)));
    }

    // A context taking smaller textures than the picture: the texture is the largest it takes.
    void largestSideForced()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        Object* skin = on.addSkin(QStringLiteral("flag"), QRectF(40, 40, 120, 80), 64);
        on.canvas->scene()->showSprites = false;
        QVERIFY(on.show());
        on.gl->makeCurrent();
        GlTextureStore::of(on.gl->context()->contextHandle())->setLargestSide(32);
        on.canvas->scene()->showSprites = true;
        on.paint(2);
        QVERIFY(on.store());
        QCOMPARE(on.store()->textureSize(on.pictureKey(skin)), QSize(32, 32));
        QCOMPARE(on.store()->liveBytes(), qint64(32 * 32 * 4));
        const QImage frame = on.gl->grabFrameBuffer();
        const QColor top = frame.pixelColor(on.canvas->viewPoint(QPointF(100, 55)));
        QVERIFY2(near(top, opaqueTop), qPrintable(top.name()));
    }

    // A picture wider than the largest texture is drawn from a texture scaled to fit.
    void pictureBeyondTheLargestTexture()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        on.gl->makeCurrent();
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        QVERIFY(largest > 0);
        on.canvas->addSkin(QStringLiteral("wide"), SkinCanvas::twoColours(QSize(largest + 1, 4), Qt::green, Qt::red),
                           SkinCanvas::grid(QRectF(-100, -20, 200, 40), 2, 2));
        QVERIFY(on.show());
        on.paint();
        QVERIFY(on.store());
        QCOMPARE(on.store()->live(), 1);
        QCOMPARE(on.store()->liveBytes(), qint64(largest) * 4 * 4);
        const QImage frame = on.gl->grabFrameBuffer();
        const QColor left = frame.pixelColor(on.canvas->viewPoint(QPointF(-50, 0)));
        const QColor right = frame.pixelColor(on.canvas->viewPoint(QPointF(50, 0)));
        QVERIFY2(near(left, Qt::green), qPrintable(left.name()));
        QVERIFY2(near(right, Qt::red), qPrintable(right.name()));
    }

    // The same pixels as Qt's upload gives, on the first paint and on later ones.
    void drawnPixels()
    {
        GlSkinCanvas on;
        NEEDS_GL(on);
        on.addSkin(QStringLiteral("flag"), QRectF(40, 40, 120, 80), 256);
        QVERIFY(on.show());
        on.paint();
        const QImage first = on.gl->grabFrameBuffer();
        on.paint(2);
        const QImage later = on.gl->grabFrameBuffer();
        QVERIFY(on.store());
        QCOMPARE(on.store()->uploads(), 1);
        QtUploadSink qtUpload(on.gl);
        SkinSatellite::sinkOverride = &qtUpload;
        on.paint();
        SkinSatellite::sinkOverride = nullptr;
        const QImage reference = on.gl->grabFrameBuffer();
        QCOMPARE(first, reference);
        QCOMPARE(later, reference);

        const QColor top = later.pixelColor(on.canvas->viewPoint(QPointF(100, 55)));
        QVERIFY2(near(top, opaqueTop), qPrintable(top.name()));
    }
};

QTEST_MAIN(TestGlMeshTextures)
#include "tst_gl_meshtextures.moc"
