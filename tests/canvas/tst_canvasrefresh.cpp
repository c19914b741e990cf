/*
 * Checks what ends up on screen when the canvas draws or is refreshed: which paints go through the
 * pixel-art image, whether a magnified picture is blended, and whether an edit rebuilds the
 * animation's items. The first two tests show a view and grab it; the third needs no view and asks
 * the entity instance for its items. Data rows supply the setting and the outcome expected from
 * it. The pixel-art setting and the main scene pointer are global, so cleanup() resets them
 * between runs.
 */
#include <QtTest>
#include <QGraphicsRectItem>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "support/modelfixture.h"

namespace {

// Remembers, for each time it is painted, whether the scene was drawing the pixel-art image.
class PaintProbe : public QGraphicsRectItem
{
public:
    explicit PaintProbe(KelvaneCanvasScene* canvas) : QGraphicsRectItem(-20, -20, 40, 40), canvas(canvas) {}
    // Reads the scene's offscreen flag at the moment of the call, so one grab can raise both
    // counters.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        (canvas->offscreen ? inPixelPass : direct) += 1;
        QGraphicsRectItem::paint(painter, option, widget);
    }
    KelvaneCanvasScene* canvas;
    int inPixelPass = 0;
    int direct = 0;
};

}

class TestCanvasRefresh : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, even when a failed check has left the test early, so
    // neither a set flag nor a pointer to a destroyed local scene reaches the next run.
    void cleanup()
    {
        KelvaneSettings::pixelArtMode = false;
        EditorContext::mainScene = nullptr;
    }

    // The pixel-art pass draws the visible area into one image: only at 100 % and above, and
    // only while that image stays within 4096 x 4096 pixels.
    void pixelPassOnlyWhenItFits_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("passTaken");

        QTest::newRow("100 %") << QSize(300, 300) << 100 << true;
        QTest::newRow("below 100 %") << QSize(300, 300) << 99 << false;
        QTest::newRow("1 %") << QSize(300, 300) << 1 << false;
        QTest::newRow("larger than the cap") << QSize(4300, 4300) << 100 << false;
        // At 200 % the same view covers about 2150 scene units a side, which fits under the cap:
        // the image is sized by scene units, not by view pixels.
        QTest::newRow("same view zoomed in") << QSize(4300, 4300) << 200 << true;
    }

    void pixelPassOnlyWhenItFits()
    {
        QFETCH(QSize, viewSize);
        QFETCH(int, zoom);
        QFETCH(bool, passTaken);
        KelvaneSettings::pixelArtMode = true;
        KelvaneGraphicsView view;
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(viewSize);
        // At 1 % a 300 pixel view spans 30000 units, so the scene is made larger than that for the
        // origin to stay in the centre.
        view.scene()->setSceneRect(-50000, -50000, 100000, 100000);
        PaintProbe* probe = new PaintProbe(view.scene());
        view.scene()->addItem(probe);
        view.setZoom(zoom);
        view.show();
        view.centerOn(0, 0);
        // Renders synchronously, so the counters are final when the checks run.
        view.grab();
        QCOMPARE(probe->inPixelPass > 0, passTaken);
        QVERIFY(probe->direct > 0);
    }

    // Smooth drawing blends the pixels of a magnified image on the canvas; pixel-exact drawing
    // shows only the image's own colours.
    void smoothTransform_data()
    {
        QTest::addColumn<bool>("smooth");
        QTest::newRow("smooth") << true;
        QTest::newRow("pixel-exact") << false;
    }

    void smoothTransform()
    {
        QFETCH(bool, smooth);
        KelvaneGraphicsView view;
        view.resize(200, 200);
        view.scene()->setSceneRect(-100, -100, 200, 200);
        // Scaled by 40, the two pixels become an 80 x 40 area whose colours meet at x = 40.
        QImage picture(2, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        picture.setPixel(1, 0, qRgb(0, 0, 255));
        ObjectGraphicsProxy* item = new ObjectGraphicsProxy;
        item->setPixmap(QPixmap::fromImage(picture));
        item->setScale(40);
        view.scene()->addItem(item);
        QCOMPARE(view.scene()->view(), &view);
        // Setting the opposite value first makes the second call a real change, whatever the scene
        // started with.
        view.scene()->setSmoothTransform(!smooth);
        view.scene()->setSmoothTransform(smooth);
        view.show();
        view.centerOn(40, 20);

        const QImage shown = view.viewport()->grab().toImage();
        const QPoint from = view.mapFromScene(QPointF(4, 20));
        const QPoint to = view.mapFromScene(QPointF(76, 20));
        int blended = 0;
        for (int x = from.x(); x <= to.x(); ++x) {
            const QColor c = shown.pixelColor(x, from.y());
            blended += c != QColor(255, 0, 0) && c != QColor(0, 0, 255);
        }
        // The margin of 10 tolerates a few mixed pixels at the seam, while smoothing mixes many of
        // the 70 or so sampled.
        QCOMPARE(blended > 10, smooth);
    }

    // A canvas edit that changes the animation's structure shows on the canvas only when its
    // bracket asks for the animation to be set again: without it the instance keeps the items
    // it had.
    void resetAnimationRebuildsItems_data()
    {
        QTest::addColumn<bool>("resetAnimation");
        QTest::newRow("reset") << true;
        QTest::newRow("no reset") << false;
    }

    void resetAnimationRebuildsItems()
    {
        QFETCH(bool, resetAnimation);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        KelvaneCanvasScene scene;
        EditorContext::mainScene = &scene;
        scene.setModel(&fixture.document);
        scene.setUndoStack(&stack);
        Object* kept = fixture.addObject("kept", BoxObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        fixture.addRef(key, kept);
        fixture.addKey(kept, 0, transform(10, 10));
        EntityInstance* instance = scene.appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::updateStamp());
        QVERIFY(instance->timelineProxy(kept));

        // The edit: a new object with its timeline, reference and key, and the old one's
        // timeline gone.
        scene.startUndoWithSelection("edit", false, resetAnimation);
        Object* added = fixture.addObject("added", BoxObjectType);
        fixture.addRef(key, added);
        fixture.addKey(added, 0, transform(70, 30));
        // The reference is deleted before the timeline, so the key is not left referring to an
        // object without one.
        key->deleteRef(key->refFromId(kept->id(), -1), false, true);
        fixture.animation->deleteTimeline(fixture.animation->indexOfChild(fixture.timelineOf(kept)));
        scene.endUndoWithSelection(false, resetAnimation, false);

        ObjectGraphicsProxy* item = instance->timelineProxy(added);
        // Without the reset the new object has no item and the removed one keeps its own, although
        // the model has already changed.
        QCOMPARE(item != nullptr, resetAnimation);
        if (item)
            QCOMPARE(item->pos(), QPointF(70, 30));
        QCOMPARE(instance->timelineProxy(kept) != nullptr, !resetAnimation);
        // Both rows record the whole edit as one undo step; the reset adds none.
        QCOMPARE(stack.count(), 1);
    }
};

QTEST_MAIN(TestCanvasRefresh)
#include "tst_canvasrefresh.moc"
