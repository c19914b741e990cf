#include <QtTest>

#include <QGraphicsProxyWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsviewwithrulers.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/subentitycanvasform.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/editcanvas.h"
#include "support/fakeclock.h"

namespace {

QList<QMenu*> openMenus(QWidget* owner)
{
    QList<QMenu*> menus;
    for (QMenu* menu : owner->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        menus << menu;
    return menus;
}

// Stands in for the export box dialog: counts its refreshes and normalises on the last one.
class BoxDialog : public QObject
{
    Q_OBJECT
public:
    explicit BoxDialog(KelvaneCanvasScene* canvas) : scene(canvas)
    {
        connect(canvas, &KelvaneCanvasScene::exportBoxEdited, this, &BoxDialog::updateToScene);
    }
    void updateToScene(bool normalise)
    {
        ++refreshes;
        if (normalise)
            scene->exportBox = scene->exportBox.normalized();
    }
    KelvaneCanvasScene* scene;
    int refreshes = 0;
};

}

class TestCanvasMouseEditing : public QObject
{
    Q_OBJECT

private slots:
    // A drag of the selection is one named step holding a key at the new place; undo gives
    // back the saved project byte for byte.
    void dragIsOneStep_data()
    {
        QTest::addColumn<bool>("both");
        QTest::addColumn<QString>("text");
        QTest::newRow("one object") << false << QStringLiteral("arm moved");
        QTest::newRow("two objects") << true << QStringLiteral("2 objects moved");
    }

    void dragIsOneStep()
    {
        QFETCH(bool, both);
        QFETCH(QString, text);
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        Object* leg = canvas.addSprite(QStringLiteral("leg"), QPointF(100, 0));
        canvas.show();
        const QByteArray before = canvas.saved();
        if (both) {
            canvas.item(arm)->setSelected(true);
            canvas.item(leg)->setSelected(true);
        }
        // Off the centre: with a selection the transform box's pivot lies there.
        canvas.drag(QPointF(10, 5), QPointF(40, 25));
        QCOMPARE(canvas.steps(), QStringList{text});
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(30, 20));
        QCOMPARE(canvas.keyPos(leg, 0), both ? QPointF(130, 20) : QPointF(100, 0));
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
        canvas.stack.redo();
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(30, 20));
    }

    // Moves faster than the view passes them on: the object still ends where the
    // button was let go, not where the last move the view handed on put it.
    void quickDragEndsAtTheRelease()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        canvas.press(QPointF(10, 5));
        QWidget* viewport = canvas.view.viewport();
        for (const QPointF& at : {QPointF(20, 10), QPointF(30, 15), QPointF(40, 25)}) {
            const QPoint point = canvas.viewPoint(at);
            QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
        canvas.release(QPointF(40, 25));
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("arm moved")});
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(30, 20));
    }

    // A click on an object without moving it writes nothing.
    void clickWritesNothing()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        canvas.press(QPointF(0, 0));
        canvas.release(QPointF(0, 0));
        QVERIFY(canvas.item(arm)->isSelected());
        QCOMPARE(canvas.stack.count(), 0);
    }

    // Alt-dragging with the bone tool and one bone selected makes a child bone of it in one
    // step; the new bone is selected and undo removes every trace.
    void altDragMakesChildBone()
    {
        EditCanvas canvas;
        Object* root = canvas.addBone(QStringLiteral("root"), QPointF(-100, -100));
        canvas.show();
        canvas.equip(0);
        canvas.item(root)->setSelected(true);
        const QByteArray before = canvas.saved();
        const int items = canvas.scene()->objectProxies().size();

        canvas.drag(QPointF(50, 50), QPointF(120, 50), Qt::AltModifier);

        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("new bone created")});
        Object* made = canvas.fixture.entity->objectFromName(QStringLiteral("bone_000"));
        QVERIFY(made);
        QVERIFY(made->isBone());
        ObjectRef* ref = canvas.fixture.animation->mainlineKey(0)->refFromId(made->id(), -1);
        QVERIFY(ref);
        QCOMPARE(ref->parentBoneObj(), root);
        QVERIFY(canvas.item(made)->isSelected());
        QCOMPARE(canvas.scene()->spawnPreview, nullptr);
        QCOMPARE(canvas.scene()->objectProxies().size(), items + 1);

        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
    }

    // A second Alt-drag takes the next free name.
    void secondNewBoneTakesNextName()
    {
        EditCanvas canvas;
        canvas.addBone(QStringLiteral("bone_000"), QPointF(-100, -100));
        canvas.show();
        canvas.equip(0);
        canvas.drag(QPointF(50, 50), QPointF(120, 50), Qt::AltModifier);
        QVERIFY(canvas.fixture.entity->objectFromName(QStringLiteral("bone_001")));
    }

    // An Alt-click, or an Alt-drag shorter than 10 pixels, creates nothing and leaves no preview.
    void shortAltDragCreatesNothing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<double>("distance");
        QTest::newRow("point click") << 2 << 0.0;
        QTest::newRow("bone 9 px") << 0 << 9.0;
        QTest::newRow("box 9 px") << 1 << 9.0;
    }

    void shortAltDragCreatesNothing()
    {
        QFETCH(int, tool);
        QFETCH(double, distance);
        EditCanvas canvas;
        canvas.addSprite(QStringLiteral("arm"), QPointF(-100, -100));
        canvas.show();
        canvas.equip(tool);
        const QByteArray before = canvas.saved();
        const int items = canvas.scene()->objectProxies().size();
        canvas.drag(QPointF(50, 50), QPointF(50 + distance, 50), Qt::AltModifier);
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(canvas.scene()->spawnPreview, nullptr);
        QCOMPARE(canvas.scene()->objectProxies().size(), items);
        QCOMPARE(canvas.saved(), before);
    }

    // A commit that cannot finish (here: nothing shown on the canvas) drops its preview
    // instead of leaving it on the canvas for good.
    void failedNewObjectDropsPreview()
    {
        EditCanvas canvas;
        canvas.view.show();
        canvas.equip(1);
        canvas.drag(QPointF(50, 50), QPointF(120, 90), Qt::AltModifier);
        QCOMPARE(canvas.scene()->spawnPreview, nullptr);
        QVERIFY(canvas.scene()->objectProxies().isEmpty());
        QCOMPARE(canvas.stack.count(), 0);
    }

    // A new bone under a parent at scale 0 keeps its unscaled default size: nothing
    // infinite reaches the saved project.
    void newObjectSizeUnderDegenerateParent_data()
    {
        QTest::addColumn<double>("parentScale");
        QTest::newRow("scale 1") << 1.0;
        QTest::newRow("scale 0") << 0.0;
    }

    void newObjectSizeUnderDegenerateParent()
    {
        QFETCH(double, parentScale);
        EditCanvas canvas;
        Object* root = canvas.addBone(QStringLiteral("root"), QPointF(-100, -100), nullptr, 0, parentScale);
        canvas.show();
        canvas.equip(0);
        canvas.item(root)->setSelected(true);
        canvas.drag(QPointF(50, 50), QPointF(120, 50), Qt::AltModifier);
        Object* made = canvas.fixture.entity->objectFromName(QStringLiteral("bone_000"));
        QVERIFY(made);
        const DisplayInfo size = made->defaultState().displayInfo();
        QVERIFY(std::isfinite(size.width()) && std::isfinite(size.height()));
        if (parentScale == 0.0) {
            QCOMPARE(size.width(), 200.0);
            QCOMPARE(size.height(), 10.0);
        }
        const QString saved = QString::fromUtf8(canvas.saved());
        QVERIFY(!saved.contains(QRegularExpression(QStringLiteral(":\\s*-?(inf|nan|null)"),
                                                   QRegularExpression::CaseInsensitiveOption)));
    }

    // Dragging the origin cross with M held moves every root key once, even a key that is in
    // force at several mainline keys; children keep their keys.
    void recenteringMovesEachRootKeyOnce()
    {
        EditCanvas canvas;
        Object* root = canvas.addBone(QStringLiteral("root"), QPointF(10, 10));
        Object* hand = canvas.addSprite(QStringLiteral("hand"), QPointF(5, 0), root);
        MainlineKey* later = canvas.mainlineKey(500);
        canvas.fixture.addRef(later, root);
        canvas.fixture.addRef(later, hand, root);
        canvas.show();
        const QByteArray before = canvas.saved();
        const QPoint scrolled(canvas.view.horizontalScrollBar()->value(), canvas.view.verticalScrollBar()->value());

        canvas.key(QEvent::KeyPress, Qt::Key_M);
        canvas.drag(QPointF(100, 100), QPointF(130, 80));
        canvas.key(QEvent::KeyRelease, Qt::Key_M);

        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("recentered animation")});
        QCOMPARE(canvas.keyPos(root, 0), QPointF(-20, 30));
        QCOMPARE(canvas.keyPos(hand, 0), QPointF(5, 0));
        QCOMPARE(canvas.scene()->recenterOffset, QPointF(0, 0));
        // The view follows, so the objects stay where they were on the screen.
        QCOMPARE(QPoint(canvas.view.horizontalScrollBar()->value(), canvas.view.verticalScrollBar()->value()),
                 scrolled + QPoint(-30, 20));
        canvas.stack.undo();
        QCOMPARE(canvas.saved(), before);
    }

    // With M held any click commits the recentring, even one that did not move: the keys
    // stay as they were.
    void recenteringClickIsAStepOfNoChange()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        const QByteArray before = canvas.saved();
        canvas.key(QEvent::KeyPress, Qt::Key_M);
        canvas.press(QPointF(0, 0), Qt::LeftButton, Qt::AltModifier);
        canvas.release(QPointF(0, 0), Qt::LeftButton, Qt::AltModifier);
        canvas.key(QEvent::KeyRelease, Qt::Key_M);
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("recentered animation")});
        QCOMPARE(canvas.scene()->spawnPreview, nullptr);
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(0, 0));
        QCOMPARE(canvas.saved(), before);
    }

    // Modes left by the mouse: bone parenting by a press on empty canvas, mesh editing by a
    // left double click on empty canvas; on an object both stay.
    void modesLeftOnEmptyCanvas_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<bool>("left");
        QTest::newRow("empty canvas") << QPointF(150, 150) << true;
        QTest::newRow("on an object") << QPointF(0, 0) << false;
    }

    void modesLeftOnEmptyCanvas()
    {
        QFETCH(QPointF, at);
        QFETCH(bool, left);
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("bone"), QPointF(-150, -150));
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();

        canvas.scene()->setBoneParentingMode(canvas.item(bone));
        canvas.press(at);
        canvas.release(at);
        QCOMPARE(canvas.scene()->boneParentingProxy == nullptr, left);
        canvas.scene()->setBoneParentingMode(nullptr);

        canvas.scene()->setSkinMode(canvas.item(arm));
        QMouseEvent twice(QEvent::MouseButtonDblClick, canvas.viewPoint(at),
                          canvas.view.viewport()->mapToGlobal(canvas.viewPoint(at)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.view.viewport(), &twice);
        QCOMPARE(canvas.scene()->skinMode() == nullptr, left);
    }

    // A press on empty canvas within 3 / zoom units of a guide line picks it up for the rulers.
    void pressPicksGuideLine_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("near the horizontal line") << 1.0 << QPointF(100, 52) << 0 << false;
        QTest::newRow("near the vertical line") << 1.0 << QPointF(-58, 150) << 1 << true;
        QTest::newRow("4 away") << 1.0 << QPointF(100, 54) << -1 << false;
        QTest::newRow("zoom 2: 2 away") << 2.0 << QPointF(100, 52) << -1 << false;
    }

    void pressPicksGuideLine()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, at);
        QFETCH(int, index);
        QFETCH(bool, vertical);
        EditCanvas canvas;
        canvas.fixture.animation->appendGuideLine(50, false);
        canvas.fixture.animation->appendGuideLine(-60, true);
        canvas.show();
        KelvaneGraphicsViewWithRulers rulers;
        canvas.view.rulersFrame = &rulers;
        canvas.scene()->setZoom(zoom);
        canvas.press(at);
        QCOMPARE(rulers.draggingGuide, index >= 0);
        QCOMPARE(rulers.draggedGuideIndex, index);
        QCOMPARE(rulers.draggedGuideVertical, vertical);
        canvas.view.rulersFrame = nullptr;
    }

    // A right click on empty canvas keeps the selection and opens the canvas menu; the menu of
    // each click is gone once it hides.
    void canvasMenu_data()
    {
        QTest::addColumn<QVector<int>>("selected");
        QTest::addColumn<QVector<int>>("hidden");
        QTest::addColumn<QStringList>("expected");
        const QString show = QStringLiteral("Show All Objects");
        const QString hide = QStringLiteral("Hide Selected Objects");
        const QString unlock = QStringLiteral("Unlock All Objects");
        const QString lock = QStringLiteral("Lock Selected Objects");
        const QString copy = QStringLiteral("Copy Selected Items to All Frames");
        const QString property = QStringLiteral("Copy Selected Item Property To All Frames...");
        QTest::newRow("nothing selected") << QVector<int>{} << QVector<int>{}
                                          << QStringList{show, hide, unlock, lock, copy};
        QTest::newRow("one selected") << QVector<int>{0} << QVector<int>{}
                                      << QStringList{show, hide, unlock, lock, copy, property};
        QTest::newRow("some hidden") << QVector<int>{0, 1} << QVector<int>{0}
                                     << QStringList{show, hide, unlock, lock, copy};
        QTest::newRow("all hidden") << QVector<int>{0, 1} << QVector<int>{0, 1}
                                    << QStringList{show, unlock, lock, copy};
    }

    void canvasMenu()
    {
        QFETCH(QVector<int>, selected);
        QFETCH(QVector<int>, hidden);
        QFETCH(QStringList, expected);
        EditCanvas canvas;
        QVector<Object*> objects{canvas.addSprite(QStringLiteral("a"), QPointF(-100, -100)),
                                 canvas.addSprite(QStringLiteral("b"), QPointF(100, -100))};
        canvas.show();
        for (int i : selected)
            canvas.item(objects[i])->setSelected(true);
        for (int i : hidden)
            canvas.item(objects[i])->hidden = true;

        for (int click = 0; click < 2; ++click) {
            canvas.press(QPointF(0, 100), Qt::RightButton);
            canvas.release(QPointF(0, 100), Qt::RightButton);
            const QList<QMenu*> menus = openMenus(&canvas.view);
            QCOMPARE(menus.size(), 1);
            QCOMPARE(menuTexts(menus.first()), expected);
            QCOMPARE(canvas.scene()->selectedItems().size(), selected.size());
            menus.first()->hide();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(openMenus(&canvas.view).isEmpty());
        }
    }

    // The menu's entries reach the scene: hiding, then showing all.
    void canvasMenuEntriesAct()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        canvas.item(arm)->setSelected(true);
        auto choose = [&canvas](const QString& text) {
            canvas.press(QPointF(0, 100), Qt::RightButton);
            canvas.release(QPointF(0, 100), Qt::RightButton);
            const QList<QMenu*> menus = openMenus(&canvas.view);
            QCOMPARE(menus.size(), 1);
            for (QAction* action : menus.first()->actions()) {
                if (action->text() == text)
                    action->trigger();
            }
            menus.first()->hide();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        choose(QStringLiteral("Hide Selected Objects"));
        QVERIFY(canvas.item(arm)->hidden);
        QVERIFY(canvas.scene()->selectedItems().isEmpty());
        choose(QStringLiteral("Show All Objects"));
        QVERIFY(!canvas.item(arm)->hidden);
        QCOMPARE(canvas.stack.count(), 0);
    }

    // A right click on an object opens the object's own menu, not the canvas menu.
    void rightClickOnObjectOpensNoCanvasMenu()
    {
        FakeClock clock;
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        canvas.press(QPointF(0, 0), Qt::RightButton);
        canvas.release(QPointF(0, 0), Qt::RightButton);
        // The one menu is the object's own, which alone offers "Deselect All"; its hiding
        // takes the clicked object even though the right click did not select it.
        const QList<QMenu*> menus = openMenus(&canvas.view);
        QCOMPARE(menus.size(), 1);
        QVERIFY(menuTexts(menus.first()).contains(QStringLiteral("Deselect All")));
        QVERIFY(canvas.scene()->selectedItems().isEmpty());
        for (QAction* action : menus.first()->actions()) {
            if (action->text() == QStringLiteral("Hide Selected Objects"))
                action->trigger();
        }
        QVERIFY(canvas.item(arm)->hidden);
        menus.first()->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(openMenus(&canvas.view).isEmpty());
    }

    // Moving without buttons names the topmost object under the pointer, or a selected one
    // beneath it; hidden and locked objects are passed over.
    void hoverNamesTopmostPickableObject_data()
    {
        QTest::addColumn<bool>("topHidden");
        QTest::addColumn<bool>("topLocked");
        QTest::addColumn<bool>("underSelected");
        QTest::addColumn<QString>("hovered");
        QTest::newRow("top shown") << false << false << false << QStringLiteral("top");
        QTest::newRow("top hidden") << true << false << false << QStringLiteral("under");
        QTest::newRow("top locked") << false << true << false << QStringLiteral("under");
        QTest::newRow("selected beneath") << false << false << true << QStringLiteral("under");
    }

    void hoverNamesTopmostPickableObject()
    {
        QFETCH(bool, topHidden);
        QFETCH(bool, topLocked);
        QFETCH(bool, underSelected);
        QFETCH(QString, hovered);
        EditCanvas canvas;
        Object* under = canvas.addSprite(QStringLiteral("under"), QPointF(0, 0));
        Object* top = canvas.addSprite(QStringLiteral("top"), QPointF(10, 0));
        canvas.show();
        canvas.item(under)->setSelected(underSelected);
        canvas.item(top)->hidden = topHidden;
        canvas.item(top)->locked = topLocked;
        QSignalSpy names(canvas.scene(), &KelvaneCanvasScene::hovered);
        canvas.move(QPointF(5, 0), Qt::NoButton);
        QVERIFY(!names.isEmpty());
        QCOMPARE(names.last().first().toString(), hovered);
        QCOMPARE(canvas.scene()->hoveredProxy->name(), hovered);
        canvas.move(QPointF(200, 200), Qt::NoButton);
        QCOMPARE(canvas.scene()->hoveredProxy, nullptr);
    }

    // The bone handle shows at the tip only while the pointer is closer to it than half the
    // bone's length.
    void boneHandleNearTheTip_data()
    {
        QTest::addColumn<double>("fromTip");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the tip") << 0.0 << true;
        QTest::newRow("90 from the tip") << 90.0 << true;
        QTest::newRow("110 from the tip") << 110.0 << false;
    }

    void boneHandleNearTheTip()
    {
        QFETCH(double, fromTip);
        QFETCH(bool, shown);
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("bone"), QPointF(-100, 0));
        canvas.show();
        ObjectGraphicsProxy* item = canvas.item(bone);
        const QPointF tip = item->mapToScene(QPointF(item->boundingRect().right(), 0));
        InputState::setCursorPos(canvas.view.viewport()->mapToGlobal(canvas.viewPoint(tip - QPointF(fromTip, 0))));
        canvas.scene()->setBoneHandleVisible(item, true);
        InputState::clear();
        QCOMPARE(canvas.scene()->rotateCursorItem->isVisible(), shown);
        QCOMPARE(canvas.scene()->boneTipHovered, shown);
        if (shown)
            QVERIFY(QLineF(canvas.scene()->rotateCursorItem->pos(), tip).length() < 1e-9);
        canvas.scene()->setBoneHandleVisible(nullptr, true);
        QVERIFY(!canvas.scene()->rotateCursorItem->isVisible());
    }

    // The export box: a corner within reach wins over an edge middle, the nearest corner wins,
    // and an edge middle is taken only between its corners.
    void exportBoxHitTest_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("point");
        const QRect box(QPoint(0, 0), QPoint(100, 50));
        QTest::newRow("top-left corner") << box << 1.0 << QPointF(2, 3) << 0;
        QTest::newRow("corner within 8 beats the top edge") << box << 1.0 << QPointF(6, 1) << 0;
        QTest::newRow("top edge past reach of the corner") << box << 1.0 << QPointF(9, 1) << 1;
        QTest::newRow("right edge") << box << 1.0 << QPointF(104, 20) << 3;
        QTest::newRow("bottom-right corner") << box << 1.0 << QPointF(99, 49) << 4;
        QTest::newRow("left edge") << box << 1.0 << QPointF(-7.5, 25) << 7;
        QTest::newRow("8 away from the edge") << box << 1.0 << QPointF(50, 8) << -1;
        QTest::newRow("top edge extended past the right corner") << box << 1.0 << QPointF(110, 0) << -1;
        QTest::newRow("inside") << box << 1.0 << QPointF(50, 25) << -1;
        QTest::newRow("zoom 2: edge at 3") << box << 2.0 << QPointF(50, 3) << 1;
        QTest::newRow("zoom 2: corner at 6 still beats an edge found") << box << 2.0 << QPointF(94, 0) << 2;
        QTest::newRow("zoom 2: corner at 6 alone is out of reach") << box << 2.0 << QPointF(-6, 0) << -1;
        QTest::newRow("null box: top-left") << QRect() << 1.0 << QPointF(0, 0) << 0;
    }

    void exportBoxHitTest()
    {
        QFETCH(QRect, box);
        QFETCH(double, zoom);
        QFETCH(QPointF, pos);
        QFETCH(int, point);
        EditCanvas canvas;
        canvas.scene()->setZoom(zoom);
        canvas.scene()->exportBox = box;
        QCOMPARE(canvas.scene()->posIsOverExportBoxDragPoints(pos), point);
    }

    // With the box dialog open a drag moves the picked corner (not the objects under it), the
    // dialog follows every move and the release normalises the box.
    void exportBoxDrag()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        BoxDialog dialog(canvas.scene());
        canvas.scene()->exportBox = QRect(QPoint(-20, -10), QPoint(20, 10));
        canvas.scene()->showExportBox(&dialog);
        const QByteArray before = canvas.saved();

        canvas.drag(QPointF(-19, -9), QPointF(40, 30));

        QCOMPARE(canvas.scene()->exportBox, QRect(QPoint(20, 10), QPoint(40, 30)));
        QVERIFY(dialog.refreshes >= 5);
        QCOMPARE(canvas.scene()->draggedExportBoxPoint, -1);
        QVERIFY(!canvas.item(arm)->isSelected());
        QCOMPARE(canvas.stack.count(), 0);
        QCOMPARE(canvas.saved(), before);

        // A press away from every point drags nothing.
        canvas.drag(QPointF(200, 200), QPointF(250, 250));
        QCOMPARE(canvas.scene()->exportBox, QRect(QPoint(20, 10), QPoint(40, 30)));
        canvas.scene()->showExportBox(nullptr);
        QVERIFY(canvas.item(arm)->flags() & QGraphicsItem::ItemIsMovable);
    }

    // A hidden or locked bone is left alone like any other object: a rubber band over it picks
    // nothing, so the arrow keys write no step, and a drag on it moves nothing.
    void hiddenOrLockedBoneIsLeftAlone_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("hidden") << QStringLiteral("Hide Selected Objects");
        QTest::newRow("locked") << QStringLiteral("Lock Selected Objects");
    }

    void hiddenOrLockedBoneIsLeftAlone()
    {
        QFETCH(QString, entry);
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("b"), QPointF(-100, 0));
        canvas.show();
        canvas.press(QPointF(-50, 0));
        canvas.release(QPointF(-50, 0));
        QVERIFY(canvas.item(bone)->isSelected());
        canvas.press(QPointF(0, 150), Qt::RightButton);
        canvas.release(QPointF(0, 150), Qt::RightButton);
        const QList<QMenu*> menus = openMenus(&canvas.view);
        QCOMPARE(menus.size(), 1);
        for (QAction* action : menus.first()->actions()) {
            if (action->text() == entry)
                action->trigger();
        }
        menus.first()->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(canvas.scene()->selectedItems().isEmpty());
        const QByteArray before = canvas.saved();

        canvas.drag(QPointF(-150, -60), QPointF(150, 60));
        QVERIFY(canvas.scene()->selectedItems().isEmpty());
        canvas.key(QEvent::KeyPress, Qt::Key_Right);
        canvas.key(QEvent::KeyRelease, Qt::Key_Right);
        canvas.drag(QPointF(-50, 0), QPointF(-20, 30));
        QCOMPARE(canvas.steps(), QStringList{});
        QCOMPARE(canvas.saved(), before);
    }

    // With M held a press on an object drags the origin cross, not the object; the next plain
    // click writes nothing.
    void recenteringOverAnObject()
    {
        EditCanvas canvas;
        Object* arm = canvas.addSprite(QStringLiteral("arm"), QPointF(0, 0));
        canvas.show();
        canvas.key(QEvent::KeyPress, Qt::Key_M);
        canvas.drag(QPointF(5, 5), QPointF(35, 25));
        canvas.key(QEvent::KeyRelease, Qt::Key_M);
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("recentered animation")});
        QCOMPARE(canvas.keyPos(arm, 0), QPointF(-30, -20));
        QVERIFY(canvas.scene()->selectedItems().isEmpty());

        canvas.press(QPointF(-30, -20));
        canvas.release(QPointF(-30, -20));
        QVERIFY(canvas.item(arm)->isSelected());
        QCOMPARE(canvas.steps(), QStringList{QStringLiteral("recentered animation")});
    }

    // The foreground shows the links of the hovered bone in blue and, in bone parenting mode
    // (B held), those of the bone being re-parented in red.
    void boneLinksInTheForeground_data()
    {
        QTest::addColumn<bool>("parenting");
        QTest::newRow("hovered") << false;
        QTest::newRow("bone parenting") << true;
    }

    void boneLinksInTheForeground()
    {
        QFETCH(bool, parenting);
        EditCanvas canvas;
        Object* parent = canvas.addBone(QStringLiteral("p"), QPointF(-150, -100), nullptr, 0, 0.5);
        Object* child = canvas.addBone(QStringLiteral("c"), QPointF(200, 120), parent);
        canvas.show();
        const QPointF tip = canvas.item(parent)->sceneBoneTip();
        const QPointF middle = (tip + canvas.item(child)->scenePos()) / 2.0;
        QVERIFY2(QLineF(tip, middle).length() > 20, "the link is long enough to show");
        QVERIFY(canvas.scene()->items(middle).isEmpty());
        auto pixel = [&canvas, middle]() {
            return canvas.view.viewport()->grab().toImage().pixelColor(canvas.viewPoint(middle));
        };
        QCOMPARE(pixel(), QColor(Qt::lightGray));

        const QPointF body = canvas.item(parent)->mapToScene(QPointF(60, 0));
        if (parenting) {
            canvas.press(body);
            canvas.release(body);
            canvas.move(QPointF(150, 150), Qt::NoButton);
            canvas.key(QEvent::KeyPress, Qt::Key_B);
            const QColor red = pixel();
            QVERIFY2(red.red() > red.blue() + 40, qPrintable(red.name()));
            canvas.key(QEvent::KeyRelease, Qt::Key_B);
        } else {
            canvas.move(body, Qt::NoButton);
            QCOMPARE(canvas.scene()->hoveredProxy, canvas.item(parent));
            const QColor blue = pixel();
            QVERIFY2(blue.blue() > blue.red() + 40, qPrintable(blue.name()));
            canvas.move(QPointF(150, 150), Qt::NoButton);
        }
        QCOMPARE(pixel(), QColor(Qt::lightGray));
    }

    // While the export box is edited the canvas outside it is shaded, and over a drag point
    // with no button held the resize cursor is drawn there.
    void exportBoxShadingAndCursor()
    {
        EditCanvas canvas;
        canvas.show();
        BoxDialog dialog(canvas.scene());
        canvas.scene()->exportBox = QRect(QPoint(-50, -50), QPoint(50, 50));
        canvas.scene()->showExportBox(&dialog);
        auto grab = [&canvas]() { return canvas.view.viewport()->grab().toImage(); };
        const QImage away = grab();
        QCOMPARE(away.pixelColor(canvas.viewPoint(QPointF(20, 30))), QColor(Qt::lightGray));
        for (const QPointF& outside : {QPointF(20, -120), QPointF(-120, 20), QPointF(120, 20), QPointF(20, 120)}) {
            const QColor shade = away.pixelColor(canvas.viewPoint(outside));
            QVERIFY2(shade.red() > 200 && shade.green() < 150 && shade.blue() > 200, qPrintable(shade.name()));
        }

        const QPointF corner(50, 50);
        InputState::setCursorPos(canvas.view.viewport()->mapToGlobal(canvas.viewPoint(corner)));
        canvas.move(corner, Qt::NoButton);
        const QImage over = grab();
        InputState::clear();
        int changed = 0;
        const QPoint centre = canvas.viewPoint(corner);
        for (int dy = -12; dy <= 12; ++dy) {
            for (int dx = -12; dx <= 12; ++dx)
                changed += over.pixel(centre + QPoint(dx, dy)) != away.pixel(centre + QPoint(dx, dy));
        }
        QVERIFY2(changed > 20, qPrintable(QString::number(changed)));
        canvas.scene()->showExportBox(nullptr);
    }

    // Zoomed in, the bone handle and the sub-entity controls keep their size on the screen.
    void handlesKeepScreenSizeWhenZoomed()
    {
        EditCanvas canvas;
        Object* bone = canvas.addBone(QStringLiteral("bone"), QPointF(-20, 0), nullptr, 0, 0.1);
        auto* played = new Animation(QStringLiteral("idle"));
        played->setLength(1000);
        canvas.fixture.entity->appendAnimation(played);
        Object* head = canvas.fixture.addObject("head", SubEntityObjectType);
        canvas.fixture.addRef(canvas.mainlineKey(0), head);
        canvas.fixture.addKey(head, 0, transform(0, 30))->entityInfo().animationAddress() = played->address();
        canvas.show();
        canvas.view.setZoom(400);
        canvas.view.centerOn(0, 0);

        const QPointF nearTip = canvas.item(bone)->sceneBoneTip() - QPointF(2, 0);
        InputState::setCursorPos(canvas.view.viewport()->mapToGlobal(canvas.viewPoint(nearTip)));
        canvas.move(nearTip, Qt::NoButton);
        InputState::clear();
        QGraphicsItem* handle = canvas.scene()->rotateCursorItem;
        QVERIFY(handle->isVisible());
        const int onScreen = canvas.view.mapFromScene(handle->sceneBoundingRect()).boundingRect().width();
        QVERIFY2(qAbs(onScreen - handle->boundingRect().width()) <= 2, qPrintable(QString::number(onScreen)));

        const QPointF at = canvas.item(head)->mapToScene(canvas.item(head)->boundingRect().center());
        canvas.press(at, Qt::RightButton);
        canvas.move(at + QPointF(2, 2), Qt::RightButton);
        QGraphicsProxyWidget* controls = canvas.scene()->subEntityForm()->proxyWidget;
        QVERIFY(controls->isVisible());
        QCOMPARE(qRound(controls->sceneBoundingRect().width() * 4), controls->widget()->width());
        canvas.release(at + QPointF(2, 2), Qt::RightButton);
    }
};

QTEST_MAIN(TestCanvasMouseEditing)
#include "tst_canvasmouseediting.moc"
