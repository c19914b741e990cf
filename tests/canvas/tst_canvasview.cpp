/*
 * Sends wheel, mouse and key events to a canvas view and checks the zoom, the moves that reach the
 * scene and the pixels drawn. ViewFixture makes a document, lets its build callback add objects,
 * then sets up an entity instance and shows the view. Events are delivered synchronously,
 * MoveRecorder notes what the view passes on to the scene, and pixelAt() grabs the viewport for
 * the drawing tests. The pixel-art and guide-line settings are global, so tests that switch them
 * switch them back before the next check, because a failed check returns at once.
 */
#include <QtTest>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUndoStack>

#include <functional>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/transformcontrolitemgroup.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

namespace {

// Turns the wheel over the middle of target by delta, given as the vertical angle delta.
// sendEvent() returns after the event is handled, so callers can check the result at once.
void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(target->width() / 2, target->height() / 2);
    QWheelEvent event(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

// A move carries no button of its own; the held ones go in buttons, which makes it a drag. No
// press is sent first, and the real pointer stays where it is.
void move(QWidget* target, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Records the scene positions of the mouse moves that reach the scene.
class MoveRecorder : public QObject
{
public:
    QList<QPointF> moves;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::GraphicsSceneMouseMove)
            moves.append(static_cast<QGraphicsSceneMouseEvent*>(event)->scenePos());
        return false;
    }
};

// The view showing one animation at 100 % over a 400 x 400 scene centred on the origin;
// build adds to the document before the instance is made.
struct ViewFixture
{
    // The order matters: the scene gets its model and build fills the document before the instance
    // is set up on it. While build runs, instance is still null.
    explicit ViewFixture(const std::function<void(ViewFixture&)>& build = {}) : fixture(&stack)
    {
        view.resize(200, 200);
        view.setSmoothing(false);
        EditorContext::mainScene = view.scene();
        view.scene()->setModel(&fixture.document);
        view.scene()->setSceneRect(-200, -200, 400, 400);
        if (build)
            build(*this);
        instance = view.scene()->appendEntityInstance(new EntityInstance);
        instance->setup(fixture.entity, fixture.animation, nullptr);
        KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
        instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::lastUpdateTime);
        view.show();
        view.centerOn(0, 0);
    }

    // A 40 x 20 sprite of one colour centred on (x, y) at the given opacity.
    Object* addSprite(const QString& name, QPointF at, QColor colour, double alpha)
    {
        Folder* folder = new Folder(name);
        fixture.document.appendFolder(folder);
        File* file = new File(name + QStringLiteral("/picture.png"));
        folder->appendFile(file);
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(colour);
        file->setPixmap(QPixmap::fromImage(picture));
        Object* sprite = fixture.addObject(name, SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), sprite);
        DisplayInfo pose = transform(at.x(), at.y());
        pose.setAlpha(alpha);
        // Puts the pivot in the middle of the picture, so a 40 x 20 sprite at (-150, 120) covers x
        // from -170 to -130 and y from 110 to 130.
        pose.setPivot(0.5, 0.5, false);
        fixture.addKey(sprite, 0, pose)->fileInfo().setFile(file);
        return sprite;
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // view still exists.
    ~ViewFixture() { EditorContext::mainScene = nullptr; }

    // Grabbing renders the viewport again, so each call sees the current state. The point has to
    // be inside the visible part, roughly 100 units either side of the origin at 100 %.
    QColor pixelAt(QPointF scenePoint)
    {
        const QImage image = view.viewport()->grab().toImage();
        return image.pixelColor(view.mapFromScene(scenePoint));
    }

    // The fixture takes the stack's address, so the stack is declared first. Destruction runs the
    // other way: the view goes before the document it shows, and the stack last.
    QUndoStack stack;
    ModelFixture fixture;
    KelvaneGraphicsView view;
    EntityInstance* instance = nullptr;
};

// Allows 3 steps per channel, alpha included, for the rounding of a blend that goes through an
// intermediate image.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3
           && qAbs(a.alpha() - b.alpha()) <= 3;
}

}

class TestCanvasView : public QObject
{
    Q_OBJECT

private slots:
    void wheelZoomSteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");

        QTest::newRow("in at 100") << 100 << 120 << int(Qt::NoModifier) << 107;
        QTest::newRow("out at 100") << 100 << -120 << int(Qt::NoModifier) << 92;
        QTest::newRow("control in at 100") << 100 << 120 << int(Qt::ControlModifier) << 139;
        QTest::newRow("control with shift is plain") << 100 << 120 << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                     << 107;
        // A delta of 0 gives the same result as a forward turn.
        QTest::newRow("zero delta zooms in") << 100 << 0 << int(Qt::NoModifier) << 107;
        QTest::newRow("out at 1 stays") << 1 << -120 << int(Qt::NoModifier) << 1;
        // At 1 the step is still a whole percent; otherwise the wheel could not leave the lower
        // limit.
        QTest::newRow("in at 1") << 1 << 120 << int(Qt::NoModifier) << 2;
        QTest::newRow("control out at 2 stops at 1") << 2 << -120 << int(Qt::ControlModifier) << 1;
        QTest::newRow("in at 10000 stays") << 10000 << 120 << int(Qt::NoModifier) << 10000;
        QTest::newRow("out at 10000") << 10000 << -120 << int(Qt::NoModifier) << 9600;
    }

    void wheelZoomSteps()
    {
        QFETCH(int, from);
        QFETCH(int, delta);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        ViewFixture f;
        f.view.setZoom(from);
        // Created after setZoom(), so it counts just the wheel's signal. One is expected even in
        // the rows where the zoom stays at its limit.
        QSignalSpy whole(&f.view, &KelvaneGraphicsView::intZoomChanged);
        const int scroll = f.view.verticalScrollBar()->value();

        wheel(f.view.viewport(), delta, Qt::KeyboardModifiers(modifiers));

        QCOMPARE(f.view.zoomPercent(), expected);
        QCOMPARE(whole.count(), 1);
        QCOMPARE(whole.at(0).at(0).toInt(), expected);
        QCOMPARE(f.view.transform().m11(), expected / 100.0);
        QCOMPARE(f.view.scene()->zoom(), expected / 100.0);
        if (from == expected)
            QCOMPARE(f.view.verticalScrollBar()->value(), scroll);  // the wheel never scrolls
    }

    // Empty, degenerate and non-finite rectangles leave the zoom alone; fits stay in range.
    void zoomForRectStaysInRange_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("expected");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The 200 x 200 viewport gives 200 / 100 = 2 for the width and 200 / 50 = 4 for the
        // height; the smaller wins, so 200 %.
        QTest::newRow("fits twice") << QRectF(0, 0, 100, 50) << 200;
        QTest::newRow("narrow side decides") << QRectF(-50, -50, 400, 100) << 50;
        // 130 is the zoom set beforehand, so this and the next three rows expect no change.
        QTest::newRow("zero width") << QRectF(0, 0, 0, 80) << 130;
        QTest::newRow("zero height") << QRectF(0, 0, 80, 0) << 130;
        QTest::newRow("null") << QRectF() << 130;
        QTest::newRow("not finite") << QRectF(0, 0, nan, 10) << 130;
        QTest::newRow("tiny is clamped") << QRectF(0, 0, 0.001, 0.001) << 10000;
        QTest::newRow("huge is clamped") << QRectF(0, 0, 1e9, 1e9) << 1;
    }

    void zoomForRectStaysInRange()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, expected);
        ViewFixture f;
        // Without bars and frame the viewport is exactly 200 x 200, the size the expected numbers
        // are worked out from.
        f.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        f.view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        f.view.setFrameShape(QFrame::NoFrame);
        f.view.setZoom(130);
        QCOMPARE(f.view.viewport()->size(), QSize(200, 200));

        f.view.setZoom(rect);

        QCOMPARE(f.view.zoomPercent(), expected);
        QVERIFY(f.view.transform().m11() > 0.0);
    }

    // A burst of drag moves: the first reaches the scene at once, the newest when the throttle
    // fires, none in between; while a pose refresh runs nothing is handled.
    void mouseMoveThrottleKeepsNewest()
    {
        ViewFixture f;
        f.view.setDragMode(QGraphicsView::NoDrag);
        MoveRecorder recorder;
        f.view.scene()->installEventFilter(&recorder);
        QWidget* viewport = f.view.viewport();

        move(viewport, QPoint(10, 10), Qt::LeftButton);
        move(viewport, QPoint(20, 20), Qt::LeftButton);
        move(viewport, QPoint(30, 30), Qt::LeftButton);
        QCOMPARE(recorder.moves.size(), 1);
        QCOMPARE(recorder.moves.at(0), f.view.mapToScene(QPoint(10, 10)));
        // Runs the event loop until the throttle has delivered the kept move; (20, 20) was
        // replaced by (30, 30) and does not arrive.
        QTRY_COMPARE(recorder.moves.size(), 2);
        QCOMPARE(recorder.moves.at(1), f.view.mapToScene(QPoint(30, 30)));

        KelvaneSettings::refreshSuppressionQueue.append(true);
        // Waits for the throttle to rest, so the next moves are held back by the refresh and not
        // by a timer still running.
        QTRY_VERIFY(!f.view.mouseMoveTimer->isActive());
        move(viewport, QPoint(40, 40), Qt::LeftButton);
        move(viewport, QPoint(50, 50), Qt::LeftButton);
        QTest::qWait(60);
        QCOMPARE(recorder.moves.size(), 2);
        // Once the queue is empty the kept move arrives without new input: (50, 50), with (40, 40)
        // dropped.
        KelvaneSettings::refreshSuppressionQueue.clear();
        QTRY_COMPARE(recorder.moves.size(), 3);
        QCOMPARE(recorder.moves.at(2), f.view.mapToScene(QPoint(50, 50)));
        f.view.scene()->removeEventFilter(&recorder);
    }

    // With input blocked a left drag reaches nothing, but a middle drag still pans.
    void blockedInputStillPans()
    {
        ViewFixture f;
        // At 400 % the scene is 1600 pixels wide in a 200 pixel view, which leaves room to scroll.
        f.view.setZoom(400);
        f.view.centerOn(0, 0);
        f.view.setIgnoreInput(true);
        MoveRecorder recorder;
        f.view.scene()->installEventFilter(&recorder);
        QWidget* viewport = f.view.viewport();

        move(viewport, QPoint(50, 50), Qt::LeftButton);
        QCOMPARE(recorder.moves.size(), 0);
        QTRY_VERIFY(!f.view.mouseMoveTimer->isActive());

        const int before = f.view.horizontalScrollBar()->value();
        QTest::mousePress(viewport, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
        QVERIFY(f.view.panning);
        move(viewport, QPoint(60, 100), Qt::MiddleButton);
        QTest::mouseRelease(viewport, Qt::MiddleButton, Qt::NoModifier, QPoint(60, 100));
        // The pointer went 40 pixels left, from 100 to 60, and the content follows it, so the
        // bar's value grows by 40.
        QCOMPARE(f.view.horizontalScrollBar()->value(), before + 40);
        QVERIFY(!f.view.panning);
        QCOMPARE(f.view.dragMode(), QGraphicsView::RubberBandDrag);
        f.view.scene()->removeEventFilter(&recorder);
    }

    // The origin cross takes the inverted background, guide lines only its red inverted.
    void crossAndGuideColours_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("cross");
        QTest::addColumn<QColor>("guide");

        // Inverting just red turns (0, 0, 0) into (255, 0, 0), red, and in the next row (255, 255,
        // 255) into (0, 255, 255), cyan.
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << QColor(Qt::red);
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::cyan);
    }

    void crossAndGuideColours()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, cross);
        QFETCH(QColor, guide);
        ViewFixture f;
        // The first guide is vertical at x = 30, the second horizontal at y = -40; each point
        // sampled on a line below keeps clear of the other lines.
        f.fixture.animation->appendGuideLine(30, true);
        f.fixture.animation->appendGuideLine(-40, false);
        f.view.setBackgroundBrush(QBrush(background));

        QCOMPARE(f.pixelAt(QPointF(0, 50)), cross);
        QCOMPARE(f.pixelAt(QPointF(50, 0)), cross);
        QCOMPARE(f.pixelAt(QPointF(30, 50)), guide);
        QCOMPARE(f.pixelAt(QPointF(50, -40)), guide);
        QCOMPARE(f.pixelAt(QPointF(50, 50)), background);

        KelvaneSettings::drawGuidelines = false;
        f.view.invalidateBackground();
        const QColor hidden = f.pixelAt(QPointF(30, 50));
        KelvaneSettings::drawGuidelines = true;
        QCOMPARE(hidden, background);
    }

    // The cross marks the recentre offset, truncated to whole units, not the scene origin.
    void crossFollowsRecenterOffset()
    {
        ViewFixture f;
        f.view.setBackgroundBrush(QBrush(Qt::black));
        QCOMPARE(f.pixelAt(QPointF(0, 50)), QColor(Qt::white));

        // Truncation goes towards zero: 30.8 becomes 30 and -20.6 becomes -20, where rounding
        // would give 31 and -21.
        f.view.scene()->setRecenterOffset(QPointF(30.8, -20.6));

        QCOMPARE(f.pixelAt(QPointF(30, 50)), QColor(Qt::white));
        QCOMPARE(f.pixelAt(QPointF(50, -20)), QColor(Qt::white));
        QCOMPARE(f.pixelAt(QPointF(0, 50)), QColor(Qt::black));
        QCOMPARE(f.pixelAt(QPointF(50, 0)), QColor(Qt::black));
        QCOMPARE(f.pixelAt(QPointF(31, 50)), QColor(Qt::black));
    }

    // A half-transparent sprite looks the same with and without the pixel-art pass: drawn
    // once, into the image only; the sprite flag is back afterwards.
    void pixelArtDrawsSpritesOnce_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("opaque background") << QColor(Qt::white);
        QTest::newRow("clear background") << QColor(Qt::transparent);
    }

    void pixelArtDrawsSpritesOnce()
    {
        QFETCH(QColor, background);
        // Over white, red at 0.5 gives about (255, 128, 128); drawn a second time it would be
        // about (255, 64, 64), far beyond what near() allows.
        ViewFixture f([](ViewFixture& v) { v.addSprite(QStringLiteral("sprite"), QPointF(50, 50), Qt::red, 0.5); });
        f.view.setBackgroundBrush(QBrush(background));
        const QColor plain = f.pixelAt(QPointF(50, 50));
        QVERIFY2(plain != background, "the sprite is drawn");

        KelvaneSettings::pixelArtMode = true;
        f.view.viewport()->update();
        const QColor pixelArt = f.pixelAt(QPointF(50, 50));
        KelvaneSettings::pixelArtMode = false;

        QVERIFY2(near(pixelArt, plain), qPrintable(QStringLiteral("pixel art %1 alpha %2, plain %3 alpha %4")
                                                       .arg(pixelArt.name())
                                                       .arg(pixelArt.alpha())
                                                       .arg(plain.name())
                                                       .arg(plain.alpha())));
        QVERIFY(f.view.scene()->showSprites);
        QVERIFY(!f.view.scene()->pixelPass);
        QVERIFY(!f.view.scene()->offscreen);
    }

    // A bone looks the same with and without the pixel-art pass: the image holds only sprites,
    // so the bone is drawn once, sharp, above it.
    void pixelArtDrawsBonesOnce()
    {
        ViewFixture f([](ViewFixture& v) {
            Object* bone = v.fixture.addObject("bone", BoneObjectType);
            v.fixture.addRef(v.fixture.addMainlineKey(0), bone);
            v.fixture.addKey(bone, 0, transform(-50, 30, 0, 0.5, 1));
        });
        const QPointF body(-25, 30);
        const QColor plain = f.pixelAt(body);
        QVERIFY2(plain != QColor(Qt::lightGray), "the bone is drawn");
        KelvaneSettings::pixelArtMode = true;
        f.view.viewport()->update();
        const QColor pixelArt = f.pixelAt(body);
        KelvaneSettings::pixelArtMode = false;
        QVERIFY2(near(pixelArt, plain), qPrintable(pixelArt.name() + QStringLiteral(" against ") + plain.name()));
    }

    // Zooming to a selection measures the items' shapes and never zooms in.
    void selectionFitUsesShapes()
    {
        Object* sprite = nullptr;
        // Captured by reference because build runs inside the constructor and hands the sprite out
        // this way.
        ViewFixture f([&sprite](ViewFixture& v) {
            sprite = v.addSprite(QStringLiteral("sprite"), QPointF(-150, 120), Qt::blue, 1.0);
        });
        ObjectGraphicsProxy* item = f.instance->timelineProxy(sprite);
        QVERIFY(item);
        item->setSelected(true);
        const QRectF r = KelvaneCanvasScene::certainItemsBoundingRect({item});
        QCOMPARE(r, QRectF(-170, 110, 40, 20));

        // The sprite lies outside the 200 x 200 units in view, so the view has to scroll. It would
        // fit at up to about 500 %, yet the zoom stays at 100.
        f.view.onSelectionChanged();

        QCOMPARE(f.view.zoomPercent(), 100);
        QVERIFY(f.view.viewportRect(false).contains(r));
    }

    // P over a selected item makes it the transform box's primary object.
    void pKeyPicksPrimaryObject()
    {
        Object* sprite = nullptr;
        ViewFixture f([&sprite](ViewFixture& v) {
            sprite = v.addSprite(QStringLiteral("sprite"), QPointF(20, 20), Qt::blue, 1.0);
        });
        ObjectGraphicsProxy* item = f.instance->timelineProxy(sprite);
        QVERIFY(item);
        item->setSelected(true);
        // Selecting may already have set a primary object; clearing it leaves the key press to set
        // it.
        f.view.scene()->transformBox()->setPrimaryChild(nullptr);

        // A key event has no position, so the pointer is placed over the sprite through
        // InputState, in global coordinates, and cleared again afterwards.
        InputState::setCursorPos(f.view.mapToGlobal(f.view.mapFromScene(QPointF(20, 20))));
        QTest::keyClick(&f.view, Qt::Key_P);
        InputState::clear();

        QCOMPARE(f.view.scene()->transformBox()->primaryChild(), item);
    }
};

QTEST_MAIN(TestCanvasView)
#include "tst_canvasview.moc"
