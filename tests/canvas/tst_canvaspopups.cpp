#include <QtTest>

#include <QGraphicsProxyWidget>
#include <QGroupBox>

#include "app/kelvanewindow.h"
#include "canvas/boneinheritanceselector.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/imagestripsourceform.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/persistentimageselector.h"
#include "canvas/subentitycanvasform.h"
#include "document/file.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/editcanvas.h"

namespace {

// The canvas over a project folder on disk holding mouth/a.png and mouth/b.png;
// a bone "arm" at (100, 100) and a sprite "lips" at (-100, -100) showing a.png,
// child of the bone or not.
struct Popups : EditCanvas
{
    explicit Popups(bool parented)
    {
        // The strip loads its thumbnails through the main window's project.
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &fixture.document;
        EditorContext::mainScene = scene();
        scene()->setUndoStack(&stack);
        fixture.document.setFilePath(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("mouth"));
        for (const char* name : {"a", "b"}) {
            QImage image(40, 20, QImage::Format_ARGB32);
            image.fill(Qt::red);
            image.save(dir.filePath(QStringLiteral("mouth/%1.png").arg(name)));
        }
        arm = addBone(QStringLiteral("arm"), QPointF(100, 100));
        lips = fixture.addObject(QStringLiteral("lips"), SpriteObjectType);
        fixture.addRef(mainlineKey(0), lips, parented ? arm : nullptr);
        DisplayInfo pose = transform(parented ? -200 : -100, parented ? -200 : -100);
        pose.setPivot(0.5, 0.5, false);
        fixture.addKey(lips, 0, pose)->fileInfo().setFile(fixture.document.file(QStringLiteral("mouth/a.png"), true));
    }
    void start()
    {
        show(0);
        view.resize(600, 600);
        view.centerOn(0, 0);
    }
    ~Popups()
    {
        InputState::clear();
        KelvaneWindow::kelx = nullptr;
        EditorContext::mainWindow = nullptr;
    }
    ImageStripSourceForm* strip() { return scene()->imageStripForm(); }
    BoneInheritanceSelector* inheritance() { return scene()->inheritanceSelector(); }
    bool stripShown() { return strip()->selector->proxyWidget->isVisible(); }
    bool inheritanceShown() { return inheritance()->proxyWidget->isVisible(); }
    QPointF lipsAt() { return item(lips)->sceneBoundingRect().center(); }
    void rightPress(QPointF at)
    {
        InputState::setMouseButtons(Qt::RightButton);
        press(at, Qt::RightButton);
    }
    void rightRelease(QPointF at)
    {
        InputState::setMouseButtons(Qt::NoButton);
        release(at, Qt::RightButton);
    }

    KelvaneWindow window;
    QTemporaryDir dir;
    Object* arm = nullptr;
    Object* lips = nullptr;
};

}

// The right-button pop-ups the canvas opens over its objects.
class TestCanvasPopups : public QObject
{
    Q_OBJECT

private slots:
    // Held past the delay, a right press on a sprite opens the image strip
    // below the pointer, and the inheritance pop-up above it when the sprite
    // has a parent; both are built once and kept.
    void heldRightPressOpensThePopups_data()
    {
        QTest::addColumn<bool>("parented");
        QTest::newRow("child of a bone") << true;
        QTest::newRow("root sprite") << false;
    }
    void heldRightPressOpensThePopups()
    {
        QFETCH(bool, parented);
        Popups canvas(parented);
        canvas.start();
        ImageStripSourceForm* strip = canvas.strip();
        BoneInheritanceSelector* inheritance = canvas.inheritance();
        const QPointF at = canvas.lipsAt();
        canvas.rightPress(at);
        QTRY_VERIFY(canvas.stripShown());
        QCOMPARE(strip->selector->objectItem(), canvas.item(canvas.lips));
        QVERIFY(strip->selector->proxyWidget->scenePos().y() > at.y());
        QCOMPARE(canvas.inheritanceShown(), parented);
        if (parented) {
            QCOMPARE(inheritance->objectItem(), canvas.item(canvas.lips));
            QVERIFY(inheritance->proxyWidget->scenePos().y() < at.y());
            QVERIFY(inheritance->ikGroup->isHidden());
        }
        QCOMPARE(canvas.scene()->imageStripForm(), strip);
        QCOMPARE(canvas.scene()->inheritanceSelector(), inheritance);
        canvas.rightRelease(at);
    }

    // A right click released before the delay opens neither pop-up.
    void quickRightClickOpensNothing()
    {
        Popups canvas(true);
        canvas.start();
        const QPointF at = canvas.lipsAt();
        canvas.rightPress(at);
        canvas.rightRelease(at);
        QTest::qWait(2 * KelvaneCanvasScene::PopupDelayMs);
        QVERIFY(!canvas.stripShown());
        QVERIFY(!canvas.inheritanceShown());
    }

    // A bone with a parent gets the IK group too; the pop-ups keep their size
    // on screen at any zoom.
    void boneAndZoom()
    {
        Popups canvas(false);
        Object* hand = canvas.addBone(QStringLiteral("hand"), QPointF(40, 0), canvas.arm);
        canvas.start();
        canvas.scene()->setZoom(2.0);
        ObjectGraphicsProxy* item = canvas.item(hand);
        const QPointF at = item->sceneBoundingRect().center();
        canvas.rightPress(at);
        BoneInheritanceSelector* inheritance = canvas.inheritance();
        QTRY_VERIFY(canvas.inheritanceShown());
        QCOMPARE(inheritance->objectItem(), item);
        QVERIFY(!inheritance->ikGroup->isHidden());
        QCOMPARE(inheritance->proxyWidget->scale(), 0.5);
        QVERIFY(!canvas.stripShown());
        canvas.rightRelease(at);
    }

    // The image hovered in the strip is kept at the release, as one named step.
    void stripChoiceIsOneStep()
    {
        Popups canvas(false);
        canvas.start();
        const QPointF at = canvas.lipsAt();
        canvas.rightPress(at);
        QTRY_VERIFY(canvas.stripShown());
        PersistentImageSelector* selector = canvas.strip()->selector;
        const int b = selector->uniqueImages.indexOf(canvas.fixture.document.filePath() + "mouth/b.png");
        QVERIFY(b >= 0);
        selector->setCell(0, b);
        canvas.rightRelease(at);
        QTRY_COMPARE(canvas.steps(), QStringList{"sprite 'lips' image changed"});
        Timeline* timeline = canvas.fixture.timelineOf(canvas.lips);
        QCOMPARE(timeline->key(0)->fileInfo().file(false)->fileName(false), QStringLiteral("mouth/b.png"));
    }

    // A right drag over a sub-entity points the sub-entity controls at it.
    void rightDragOnASubEntityOpensItsControls()
    {
        EditCanvas canvas;
        canvas.scene()->setUndoStack(&canvas.stack);
        Object* lips = canvas.addSprite(QStringLiteral("lips"), QPointF(0, 0));
        Q_UNUSED(lips);
        auto* idle = new Animation(QStringLiteral("idle"));
        idle->setLength(1000);
        canvas.fixture.entity->appendAnimation(idle);
        idle->appendObjectAsTimeline(canvas.fixture.entity->objectFromName(QStringLiteral("lips")))
            ->appendTimelineKey(new TimelineKey(transform(0, 0), 0), true, true);
        Object* head = canvas.fixture.addObject(QStringLiteral("head"), SubEntityObjectType);
        canvas.fixture.addRef(canvas.mainlineKey(0), head);
        TimelineKey* key = canvas.fixture.addKey(head, 0, transform(150, 150));
        key->entityInfo().animationAddress() = idle->address();
        canvas.show(0);
        ObjectGraphicsProxy* item = canvas.item(head);
        QVERIFY(item);
        InputState::setMouseButtons(Qt::RightButton);
        item->setSelected(true);
        const QPointF at = item->sceneBoundingRect().center();
        canvas.press(at, Qt::RightButton);
        canvas.move(at + QPointF(3, 3), Qt::RightButton);
        SubEntityCanvasForm* form = canvas.scene()->subEntityForm();
        QCOMPARE(form->target(), item);
        QVERIFY(form->proxyWidget->isVisible());
        QCOMPARE(form->currentAnimationName, QStringLiteral("idle"));
        // Let go without a change: the controls close and record nothing.
        InputState::setMouseButtons(Qt::NoButton);
        canvas.release(at + QPointF(3, 3), Qt::RightButton);
        QTRY_VERIFY(!form->proxyWidget->isVisible());
        QCOMPARE(canvas.stack.count(), 0);
        InputState::clear();
    }
};

QTEST_MAIN(TestCanvasPopups)
#include "tst_canvaspopups.moc"
