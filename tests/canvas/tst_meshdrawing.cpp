/*
 * Draws skinned sprites on a test canvas and checks the result from two sides: the quads handed to
 * a mesh sink, and the pixels the view paints. Recording diverts the satellites' quads into memory
 * through a static pointer, so the quad tests install it after the canvas is shown and then call
 * grab(), which paints synchronously. The pixel tests leave the pointer null and read colours at
 * scene points turned into view points. The tessellation level is static as well, so tests that
 * change it hold a guard. The last test calls the triangle mapping directly, with no canvas.
 */
#include <QtTest>

#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/skinsatellite.h"
#include "document/commands/refs/deleterefcommand.h"
#include "mesh/meshdrawing.h"
#include "mesh/recordingmeshsink.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "support/skincanvas.h"

namespace {

// Every satellite feeds the recording while it is installed.
struct Recording
{
    // The pointer refers to this object's own member, so a Recording must stay where it was built.
    // Two must not overlap, because the first to end clears the override for both.
    Recording() { SkinSatellite::sinkOverride = &sink; }
    ~Recording() { SkinSatellite::sinkOverride = nullptr; }
    RecordingMeshSink sink;
};

// Puts the shared level back on scope exit, which also covers the early return a failed QVERIFY or
// QCOMPARE makes; otherwise one failure would change the quad counts of later tests.
struct LevelGuard
{
    LevelGuard(int level) : kept(KelvaneSettings::tessellationLevel) { KelvaneSettings::tessellationLevel = level; }
    ~LevelGuard() { KelvaneSettings::tessellationLevel = kept; }
    int kept;
};

// The tolerance is absolute because many expected coordinates are 0, where a relative comparison
// would fail on the slightest rounding.
bool near(QPointF a, QPointF b)
{
    return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9;
}

// Sums the channel differences, from 0 for equal colours to 765 for black against white; alpha is
// ignored.
int colourDistance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

}

// Skinned sprites drawn as textured quads on the canvas.
class TestMeshDrawing : public QObject
{
    Q_OBJECT

private slots:
    void quadsFollowTheLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("quads");
        // The level counts grid points along each side of a segment, so one segment gives (level -
        // 1) squared quads: 25 gives 24 * 24 = 576.
        QTest::newRow("start-up level") << 25 << 576;
        QTest::newRow("lowest level") << 2 << 1;
        QTest::newRow("highest level") << 50 << 49 * 49;
    }

    void quadsFollowTheLevel()
    {
        QFETCH(int, level);
        QFETCH(int, quads);
        // Declared before the canvas, so the level is set before the skin is built and restored
        // only after the canvas is gone.
        LevelGuard guard(level);
        SkinCanvas canvas;
        canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                       SkinCanvas::grid(QRectF(-32, -16, 64, 32), 2, 2));
        canvas.show();
        Recording recording;
        canvas.view.grab();
        QCOMPARE(recording.sink.quads.size(), quads);
        QCOMPARE(recording.sink.textureSize, QSize(64, 32));
        // Only at level 2 is there a single quad, whose corners are then the mesh's own corners.
        if (level != 2)
            return;
        const RecordingMeshSink::Quad& only = recording.sink.quads.first();
        // Corners run top-left, bottom-left, bottom-right, top-right; the positions below follow
        // the same order, so index k pairs the two arrays.
        const QPointF uv[4] = {QPointF(0, 0), QPointF(0, 1), QPointF(1, 1), QPointF(1, 0)};
        const QPointF corner[4] = {QPointF(-32, -16), QPointF(-32, 16), QPointF(32, 16), QPointF(32, -16)};
        for (int k = 0; k < 4; ++k) {
            QVERIFY2(near(only.corners[k].uv(), uv[k]), qPrintable(QString::number(k)));
            QVERIFY2(near(only.corners[k].pos(), corner[k]), qPrintable(QString::number(k)));
        }
    }

    // What the user has hidden, and a segment the shown frame has no reference for, draws nothing.
    void nothingDrawn_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("segment reference missing") << QStringLiteral("reference");
        QTest::newRow("object hidden") << QStringLiteral("hidden");
        QTest::newRow("sprites not shown") << QStringLiteral("sprites");
    }

    void nothingDrawn()
    {
        QFETCH(QString, how);
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::green, Qt::red),
                                      SkinCanvas::grid(QRectF(-32, -16, 64, 32), 2, 2));
        if (how == QLatin1String("reference")) {
            MainlineKey* key = canvas.mainlineKey(0);
            canvas.stack.push(new DeleteRefCommand(key->refFromTimeline(canvas.fixture.timelineOf(flag), 0)));
        }
        canvas.show();
        if (how == QLatin1String("hidden")) {
            canvas.select(flag);
            canvas.scene()->hideSelectedObjects();
        } else if (how == QLatin1String("sprites")) {
            canvas.scene()->showSprites = false;
        }
        Recording recording;
        const QImage shown = canvas.view.grab().toImage();
        QCOMPARE(recording.sink.quads.size(), 0);
        // Taken out by hand while the Recording still lives, so that the second grab reaches the
        // ordinary painter. An empty recording alone would not show that the screen stays clear
        // too.
        SkinSatellite::sinkOverride = nullptr;
        const QImage painted = canvas.view.grab().toImage();
        const QPoint middle = canvas.viewPoint(QPointF(-16, 0));
        // A wide margin instead of plain inequality, so that a faintly blended green would also
        // fail.
        QVERIFY(colourDistance(painted.pixelColor(middle), Qt::green) > 100);
        Q_UNUSED(shown);
    }

    // The raster painter draws the texture where the mesh puts it, bent across two bones.
    void paintsTextureAcrossBones()
    {
        SkinCanvas canvas;
        Object* upper = canvas.addBoneAt(QStringLiteral("upper"), QPointF(-60, -40));
        Object* lower = canvas.addBoneAt(QStringLiteral("lower"), QPointF(60, 0), 90.0, upper);
        SkinInfo mesh = SkinCanvas::grid(QRectF(0, -15, 60, 30), 2, 2);
        // The shared column sits at half the texture: the first segment shows the left half of the
        // picture and the second, ending at u = 1, the right half.
        for (Vert& vert : mesh.segments[0].columns[1])
            vert.u = 0.5;
        mesh.appendSegment();
        QVector<Vert>& end = mesh.segments[1].columns[1];
        end[0] = Vert(60, -15, 1, 0);
        end[1] = Vert(60, 15, 1, 1);
        Object* arm = canvas.addSkin(QStringLiteral("arm"), SkinCanvas::twoColours(QSize(80, 20), Qt::green, Qt::red),
                                     mesh, {upper, lower});
        canvas.show();
        QCOMPARE(canvas.item(arm)->skinSatCount(), 2);
        const QImage frame = canvas.view.grab().toImage();
        // Near the start of the upper bone, and far along the lower one, which points down.
        // Off the bones' own drawing.
        QCOMPARE(frame.pixelColor(canvas.viewPoint(QPointF(-50, -30))), QColor(Qt::green));
        // The lower bone starts at (0, -40), so this point is 52 of 60 units along it and 12 off
        // its axis, inside the 15 unit half width. There u is about 0.5 + 0.5 * 52 / 60 = 0.93,
        // well into the red.
        QCOMPARE(frame.pixelColor(canvas.viewPoint(QPointF(12, 12))), QColor(Qt::red));
        QVERIFY(frame.pixelColor(canvas.viewPoint(QPointF(-50, 40))) != QColor(Qt::red));
    }

    // G shows the tessellation: green where the grid starts, red where it ends.
    void gridDisplayColours()
    {
        LevelGuard guard(5);
        SkinCanvas canvas;
        // With a white picture red and green are equal everywhere, so a difference between them
        // can only come from the grid.
        canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::white, Qt::white),
                       SkinCanvas::grid(QRectF(-32, -16, 64, 32), 2, 2));
        canvas.show();
        canvas.view.setZoom(400);
        const QImage plain = canvas.view.grab().toImage();
        canvas.key(QEvent::KeyPress, Qt::Key_G);
        QVERIFY(canvas.scene()->showMeshWireframe);
        const QImage grid = canvas.view.grab().toImage();
        const QPoint first = canvas.viewPoint(QPointF(-32, -16));
        const QPoint last = canvas.viewPoint(QPointF(32, 16));
        const QColor start = grid.pixelColor(first + QPoint(1, 1));
        const QColor finish = grid.pixelColor(last);
        QVERIFY2(start.green() > start.red() + 30, qPrintable(start.name()));
        QVERIFY2(finish.red() > finish.green() + 30, qPrintable(finish.name()));
        QVERIFY(plain.pixelColor(first + QPoint(1, 1)) != start);
        QCOMPARE(tessellationColor(0, 5, 0, 5), QColor(0, 255, 0));
        QCOMPARE(tessellationColor(4, 5, 4, 5), QColor(255, 0, 0));
        // Halfway along both sides, 1 / (3 - 1) = 0.5, and 127.5 is cut down to 127.
        QCOMPARE(tessellationColor(1, 3, 1, 3), QColor(127, 127, 0));
    }

    // A selected skin shows a dotted white border around each segment, and no inner lines.
    void selectionBorder()
    {
        SkinCanvas canvas;
        Object* flag = canvas.addSkin(QStringLiteral("flag"), SkinCanvas::twoColours(QSize(64, 32), Qt::black, Qt::black),
                                      SkinCanvas::grid(QRectF(-32, -16, 64, 32), 3, 3));
        Object* other = canvas.addSprite(QStringLiteral("other"), QPointF(150, 150));
        canvas.show();
        canvas.view.setZoom(400);
        // Counts lit pixels in a strip 17 wide and 2 high just inside the top edge. The border is
        // dotted, so a single pixel could fall in a gap.
        auto litBelowTopEdge = [&canvas](const QImage& frame) {
            const QPoint edge = canvas.viewPoint(QPointF(0, -16));
            int lit = 0;
            for (int dx = -8; dx <= 8; ++dx)
                for (int dy = 1; dy <= 2; ++dy)
                    lit += qGray(frame.pixel(edge + QPoint(dx, dy))) > 40 ? 1 : 0;
            return lit;
        };
        QCOMPARE(litBelowTopEdge(canvas.view.grab().toImage()), 0);
        // Two objects selected: the mesh controls stay unbound and draw nothing.
        canvas.select(flag);
        canvas.item(other)->setSelected(true);
        const QImage selected = canvas.view.grab().toImage();
        QVERIFY(litBelowTopEdge(selected) > 0);
        // The middle row and column of the 3 by 3 mesh cross here, so a black pixel means no inner
        // line was drawn.
        QCOMPARE(qGray(selected.pixel(canvas.viewPoint(QPointF(0, 0)))), 0);
    }

    void triangleMapCarriesCorners()
    {
        QTransform map;
        // These targets turn the triangle a quarter, double it and move it by (5, 5): (10, 0)
        // becomes (0, 20), then (5, 25).
        QVERIFY(triangleMap(QPointF(0, 0), QPointF(10, 0), QPointF(0, 10), QPointF(5, 5), QPointF(5, 25),
                            QPointF(-15, 5), &map));
        QCOMPARE(map.map(QPointF(10, 0)), QPointF(5, 25));
        QCOMPARE(map.map(QPointF(0, 10)), QPointF(-15, 5));
        // The source points lie on one line, so the triangle has no area and no single affine map
        // is determined.
        QVERIFY(!triangleMap(QPointF(0, 0), QPointF(1, 1), QPointF(2, 2), QPointF(), QPointF(1, 0), QPointF(0, 1),
                             &map));
    }
};

QTEST_MAIN(TestMeshDrawing)
#include "tst_meshdrawing.moc"
