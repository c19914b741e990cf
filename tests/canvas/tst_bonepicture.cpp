/*
 * Draws four bones in a real graphics view, grabs the viewport and compares it with stored
 * pictures, so that a drawing change shows up unless it stays on thin edges. BoneView builds the
 * model, hands it to the scene and shows the view; grabAt frames a spot and returns its pixels.
 * offEdgeDifference then looks for the first pixel that counts as a change, using differ for the
 * tolerance and onEdge to forgive outlines.
 */
#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "support/modelfixture.h"
#include "support/testsupport.h"

namespace {

// A few bones, chained, turned, scaled and mirrored, in the editor's smoothed view.
struct BoneView
{
    BoneView() : fixture(&stack)
    {
        view.resize(400, 300);
        view.setSmoothing(true);
        // A global pointer to this view's scene. The destructor body clears it while the view
        // member still exists, so it does not outlive the scene.
        EditorContext::mainScene = view.scene();
        view.scene()->setModel(&fixture.document);
        Object* upper = fixture.addObject(QStringLiteral("upper"), BoneObjectType);
        Object* lower = fixture.addObject(QStringLiteral("lower"), BoneObjectType);
        Object* wide = fixture.addObject(QStringLiteral("wide"), BoneObjectType);
        Object* mirrored = fixture.addObject(QStringLiteral("mirrored"), BoneObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        fixture.addRef(key, upper);
        // The third argument makes upper the parent, which forms the chain; the other three bones
        // are roots.
        fixture.addRef(key, lower, upper);
        fixture.addRef(key, wide);
        fixture.addRef(key, mirrored);
        fixture.addKey(upper, 0, transform(-150, 40, -20));
        fixture.addKey(lower, 0, transform(200, 0, 55));
        fixture.addKey(wide, 0, transform(-120, -60, 160, 0.7, 2.5));
        fixture.addKey(mirrored, 0, transform(20, -90, 10, -0.8, 1.0));
        instance = view.scene()->appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        // One stamp serves both the global and the call below, so the pose is set under the time
        // the settings hold as the latest.
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::lastUpdateTime);
        view.show();
    }
    ~BoneView() { EditorContext::mainScene = nullptr; }

    QImage grabAt(int zoom, QPointF centre)
    {
        // centerOn works with the scale in force, so the zoom has to be set first.
        view.setZoom(zoom);
        view.centerOn(centre);
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Members are built in this order and destroyed in reverse: the fixture takes the stack's
    // address, and the view goes before the model its scene shows.
    QUndoStack stack;
    ModelFixture fixture;
    KelvaneGraphicsView view;
    EntityInstance* instance = nullptr;
};

bool differ(QRgb a, QRgb b)
{
    // A channel may be off by 16: 100 against 116 is the same, 100 against 117 differs.
    const int tolerance = 16;
    return qAbs(qRed(a) - qRed(b)) > tolerance || qAbs(qGreen(a) - qGreen(b)) > tolerance
           || qAbs(qBlue(a) - qBlue(b)) > tolerance || qAbs(qAlpha(a) - qAlpha(b)) > tolerance;
}

// A pixel on an edge of the picture: one of its four neighbours differs from it.
bool onEdge(const QImage& image, int x, int y)
{
    const QRgb own = image.pixel(x, y);
    const QPoint steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const QPoint& step : steps) {
        const QPoint at(x + step.x(), y + step.y());
        // A neighbour outside the image is skipped, so a corner pixel is judged by two neighbours.
        if (image.rect().contains(at) && differ(own, image.pixel(at)))
            return true;
    }
    return false;
}

// The first pixel that differs from the expected picture away from its edges: more than one
// pixel from every edge pixel. Null when there is none.
QPoint offEdgeDifference(const QImage& expected, const QImage& shown)
{
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (!differ(expected.pixel(x, y), shown.pixel(x, y)))
                continue;
            bool nearEdge = false;
            // Edges are sought in the expected picture alone, in the 3 by 3 block round the pixel.
            // A new line drawn across a plain fill is therefore reported and not excused as an
            // edge.
            for (int dy = -1; dy <= 1 && !nearEdge; ++dy)
                for (int dx = -1; dx <= 1 && !nearEdge; ++dx)
                    nearEdge = expected.rect().contains(x + dx, y + dy) && onEdge(expected, x + dx, y + dy);
            if (!nearEdge)
                return QPoint(x, y);
        }
    }
    // The scan starts at (0, 0), so no real pixel can be mistaken for this value.
    return QPoint(-1, -1);
}

}

class TestBonePicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The bones look as they always have, at 100 % and close up: any pixel that changed
    // lies on the thin edge of an outline, and the fills, outlines and background are kept.
    void bonesLookTheSame_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QString>("picture");
        QTest::newRow("100 %") << 100 << QPointF(0, 0) << QStringLiteral("canvas/bones_100.png");
        // At 400 % the 400 by 300 view covers roughly 100 by 75 scene units round (40, 0).
        QTest::newRow("400 %") << 400 << QPointF(40, 0) << QStringLiteral("canvas/bones_400.png");
    }

    void bonesLookTheSame()
    {
        QFETCH(int, zoom);
        QFETCH(QPointF, centre);
        QFETCH(QString, picture);
        BoneView bones;
        const QImage shown = bones.grabAt(zoom, centre);
        const QImage expected(TestSupport::fixturePath(picture));
        if (expected.isNull()) {
            const QString saved = QDir::temp().filePath(QFileInfo(picture).fileName());
            shown.save(saved);
            QFAIL(qPrintable(QStringLiteral("no picture %1; this one is saved as %2").arg(picture, saved)));
        }
        // Must come before the scan, which reads the shown picture at the expected picture's
        // coordinates.
        QCOMPARE(shown.size(), expected.size());
        const QPoint at = offEdgeDifference(expected.convertToFormat(QImage::Format_ARGB32), shown);
        QVERIFY2(at == QPoint(-1, -1), qPrintable(QStringLiteral("pixel (%1, %2) differs off the edges")
                                                       .arg(at.x())
                                                       .arg(at.y())));
    }
};

QTEST_MAIN(TestBonePicture)
#include "tst_bonepicture.moc"
