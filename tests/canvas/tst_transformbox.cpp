#include <QtTest>

#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QRandomGenerator>
#include <QUndoStack>
#include <cmath>

#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "canvas/pivothandle.h"
#include "canvas/transformboxsquarehandle.h"
#include "canvas/transformcontrolitemgroup.h"
#include "canvas/transformellipse.h"
#include "canvas/transformpixmapitem.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/editcanvas.h"
#include "support/modelfixture.h"

namespace {

// A canvas at 100 % over the scene around the origin, with sprites keyed at 0.
struct BoxFixture : EditCanvas
{
    BoxFixture() : EditCanvas(QRectF(-200, -200, 400, 400))
    {
        KelvaneSettings::rotationSnapping = false;
        key = mainlineKey(0);
    }
    ~BoxFixture() { KelvaneSettings::rotationSnapping = false; }

    // A 40 x 20 sprite centred on (x, y), turned by the angle.
    Object* addSprite(const QString& name, QPointF at, double angle = 0.0)
    {
        Object* sprite = EditCanvas::addSprite(name, at);
        fixture.timelineOf(sprite)->key(0)->displayInfo().setAngle(angle);
        return sprite;
    }
    TransformControlItemGroup* box() const { return view.scene()->transformBox(); }
    void select(const QList<Object*>& objects)
    {
        for (Object* object : objects)
            item(object)->setSelected(true);
    }
    DisplayInfo keyAt0(Object* object) { return keyInfo(object, 0); }

    MainlineKey* key = nullptr;
};

bool allKeysFinite(ModelFixture& fixture)
{
    Animation* animation = fixture.animation;
    for (int t = 0; t < animation->timelineCount(); ++t) {
        Timeline* line = animation->timeline(t);
        for (int k = 0; line && k < line->keyCount(); ++k) {
            const DisplayInfo& info = line->key(k)->displayInfo();
            for (double value : {info.x(), info.y(), info.angle(), info.scaleX(), info.scaleY(), info.pivXConst(),
                                 info.pivYConst(), info.alpha()}) {
                if (!std::isfinite(value))
                    return false;
            }
        }
    }
    return true;
}

}

class TestTransformBox : public QObject
{
    Q_OBJECT

private slots:
    // Rotating one sprite: one step named after it; the key turns about the pivot; undo brings
    // back the project byte for byte.
    void rotateOneSprite()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        // The second click finds a selected, which undo then brings back. Off the centre: the
        // box's pivot lies there.
        for (int click = 0; click < 2; ++click) {
            f.press(QPointF(10, 5));
            f.release(QPointF(10, 5));
        }
        const QByteArray before = f.saved();
        QVERIFY(f.box()->rotateHandle->isVisible());
        const QPointF handle = f.box()->rotateHandle->scenePos();
        f.drag(handle, QPointF(0, 40));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("a  angle changed")});
        QVERIFY(std::fabs(f.keyAt0(a).angle() - 90.0) < 1e-6);
        QVERIFY(std::fabs(f.keyAt0(a).x()) < 1e-6 && std::fabs(f.keyAt0(a).y()) < 1e-6);
        // Selection start first, one refresh last and none other.
        const QUndoCommand* macro = f.stack.command(0);
        QVERIFY(dynamic_cast<const ObjectSelectionCommand*>(macro->child(0)));
        int refreshes = 0;
        for (int i = 0; i < macro->childCount(); ++i)
            refreshes += dynamic_cast<const RefreshTimelineCommand*>(macro->child(i)) ? 1 : 0;
        QCOMPARE(refreshes, 1);
        QVERIFY(dynamic_cast<const RefreshTimelineCommand*>(macro->child(macro->childCount() - 1)));
        f.stack.undo();
        QCOMPARE(f.saved(), before);
        QVERIFY(f.item(a)->isSelected());
    }

    void rotationSnapsOnCanvas()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        f.select({a});
        KelvaneSettings::rotationSnapping = true;
        // A direction of 30 degrees snaps to 45.
        const double r = 60;
        f.drag(f.box()->rotateHandle->scenePos(), QPointF(r * std::cos(M_PI / 6), r * std::sin(M_PI / 6)));
        QCOMPARE(f.keyAt0(a).angle(), 45.0);
    }

    // Three objects resized together: one step "3 objects resized"; with the pivot in the middle
    // the box grows about it, so the outer sprites move apart.
    void resizeThreeObjects()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        Object* b = f.addSprite("b", QPointF(0, 50));
        Object* c = f.addSprite("c", QPointF(0, -50));
        f.show();
        f.select({a, b, c});
        QCOMPARE(f.box()->primaryChild(), f.item(a));
        const QPointF right = f.box()->sizeHandles[3]->scenePos();
        f.drag(right, QPointF(2 * right.x(), 0));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("3 objects resized")});
        for (Object* object : {a, b, c}) {
            QVERIFY2(std::fabs(f.keyAt0(object).scaleX() - 2.0) < 1e-6, qPrintable(describe(f.keyAt0(object))));
            QCOMPARE(f.keyAt0(object).scaleY(), 1.0);
        }
        QCOMPARE(f.keyAt0(b).y(), 50.0);
    }

    // A selected bone with its selected child sprite: the bone is keyed, the sprite follows it
    // and keeps its own key.
    void resizeKeysParentNotSelectedChild()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        Object* bone = f.fixture.addObject("bone", BoneObjectType);
        f.fixture.addRef(f.key, bone);
        f.fixture.addKey(bone, 0, transform(-100, 50, 0, 0.5, 1));
        Object* child = f.addSprite("child", QPointF(0, 0));
        f.key->refFromId(child->id(), -1)->setParentId(bone->id(), DisplayInfo(), DisplayInfo(), false, false,
                                                         nullptr);
        f.fixture.timelineOf(child)->actualKeyFromTime(0, true, true)->displayInfo().setPos(QPointF(100, 0));
        f.show();
        f.select({a, bone, child});
        const DisplayInfo childKey = f.keyAt0(child);
        const QPointF right = f.box()->sizeHandles[3]->scenePos();
        f.drag(right, QPointF(2 * right.x(), 0));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("3 objects resized")});
        QVERIFY(std::fabs(f.keyAt0(bone).scaleX() - 1.0) < 1e-6);
        COMPARE_TRANSFORM(f.keyAt0(child), childKey);
    }

    // Moving the pivot of one sprite: the image stays put, the key's pivot changes and its
    // position compensates; the macro holds refresh, selection, keys, refresh, selection, refresh.
    void pivotCommitOfOneSprite()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        f.select({a});
        const QRectF image = f.item(a)->sceneBoundingRect();
        f.drag(QPointF(0, 0), QPointF(10, 5));
        QCOMPARE(f.steps(), QStringList{QStringLiteral("a pivot point changed")});
        const DisplayInfo key = f.keyAt0(a);
        // The pivot moved right and down; the position keeps the image's left and top edges.
        QVERIFY2(key.pivXConst() > 0.7 && key.pivYConst() > 0.7, qPrintable(describe(key)));
        QVERIFY2(std::fabs(key.x() - (key.pivXConst() * 40 - 20)) < 1e-6, qPrintable(describe(key)));
        QVERIFY2(std::fabs(key.y() - (key.pivYConst() * 20 - 10)) < 1e-6, qPrintable(describe(key)));
        QCOMPARE(f.item(a)->sceneBoundingRect(), image);

        const QUndoCommand* macro = f.stack.command(0);
        QVERIFY(macro->childCount() >= 6);
        auto isRefresh = [macro](int i) { return dynamic_cast<const RefreshTimelineCommand*>(macro->child(i)); };
        auto isSelection = [macro](int i) { return dynamic_cast<const ObjectSelectionCommand*>(macro->child(i)); };
        const int last = macro->childCount() - 1;
        QVERIFY(isRefresh(0) && isSelection(1));
        QVERIFY(!isRefresh(2) && !isSelection(2));
        int secondRefresh = -1;
        for (int i = 2; i < last; ++i) {
            if (isRefresh(i)) {
                secondRefresh = i;
                break;
            }
        }
        QVERIFY(secondRefresh > 2);
        QVERIFY(isSelection(secondRefresh + 1));
        QVERIFY(isRefresh(last));
    }

    // A pivot drag of two objects moves only the box's pivot; no press-and-release without a
    // move makes a step either.
    void gesturesWithoutCommand()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        Object* b = f.addSprite("b", QPointF(0, 50));
        f.show();
        f.select({a, b});
        const QByteArray before = f.saved();
        const QPointF pivot = f.box()->pivotHandle->scenePos();
        f.drag(pivot, pivot + QPointF(5, 5));
        QCOMPARE(f.stack.count(), 0);
        QCOMPARE(f.box()->pivotHandle->scenePos(), pivot + QPointF(5, 5));
        QCOMPARE(f.item(a)->pos(), QPointF(0, 0));
        f.drag(f.box()->rotateHandle->scenePos(), f.box()->rotateHandle->scenePos(), Qt::NoModifier, 0);
        QCOMPARE(f.stack.count(), 0);
        QCOMPARE(f.saved(), before);
    }

    // The first selected object stays the one the box follows; removing it from the box hands the
    // role to the last remaining object that is not a bone.
    void primaryChildFollowsSelection()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0), 30);
        Object* b = f.addSprite("b", QPointF(60, 60));
        Object* bone = f.fixture.addObject("bone", BoneObjectType);
        f.fixture.addRef(f.key, bone);
        f.fixture.addKey(bone, 0, transform(-100, 50));
        f.show();
        f.select({a});
        f.select({b});
        QCOMPARE(f.box()->primaryChild(), f.item(a));
        QCOMPARE(f.box()->frame->rotation(), 30.0);
        f.select({bone});
        f.box()->removeChild(f.item(a));
        QCOMPARE(f.box()->primaryChild(), f.item(b));
        // A lone bone hides the box.
        f.item(a)->setSelected(false);
        f.item(b)->setSelected(false);
        QVERIFY(!f.box()->sizeHandles[0]->isVisible());
        QVERIFY(!f.box()->rotateHandle->isVisible());
    }

    // A right click on the pivot of one selected object opens the default-pivot menu; elsewhere
    // on the box it does nothing.
    void pivotMenu()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        f.select({a});
        auto rightClick = [&f](QPointF p) {
            f.press(p, Qt::RightButton);
            f.release(p, Qt::RightButton);
        };
        rightClick(f.box()->sizeHandles[3]->scenePos());
        QVERIFY(shownMenus().isEmpty());
        rightClick(f.box()->pivotHandle->scenePos());
        const QList<QMenu*> menus = shownMenus();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menuTexts(menus.first()), (QStringList{QStringLiteral("Use default pivot"), QStringLiteral("Overwrite default pivot")}));
        QVERIFY(menus.first()->testAttribute(Qt::WA_DeleteOnClose));
        menus.first()->close();
        QCOMPARE(f.stack.count(), 0);
    }

    // The pivot menu's entries run the default pivot commands on the one
    // selected sprite, each as one named step that undo takes back.
    void pivotMenuEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("use") << "Use default pivot" << "Set Sprite to Default Pivot Point";
        QTest::newRow("overwrite") << "Overwrite default pivot" << "changed default pivot point for file: a/picture.png";
    }
    void pivotMenuEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, undoText);
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.fixture.document.file(QStringLiteral("a/picture.png"), false)->setPivotPoint(0.2, 0.3);
        f.show();
        f.select({a});
        const QByteArray before = f.saved();
        const QPointF pivot = f.box()->pivotHandle->scenePos();
        f.press(pivot, Qt::RightButton);
        f.release(pivot, Qt::RightButton);
        const QList<QMenu*> shown = shownMenus();
        QPointer<QMenu> menu = shown.isEmpty() ? nullptr : shown.last();
        QVERIFY(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == entry)
                chosen = action;
        QVERIFY(chosen);
        chosen->trigger();
        if (menu)
            menu->close();
        QTRY_COMPARE(f.steps(), QStringList{undoText});
        QVERIFY(f.saved() != before);
        f.stack.undo();
        QCOMPARE(f.saved(), before);
    }

    // A single bone hides the box; bone mode shows only handles 1, 3 and 5; a sub-entity hides
    // the pivot; zoom keeps the parts' screen size.
    void layoutAndVisibility()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        Object* bone = f.fixture.addObject("bone", BoneObjectType);
        f.fixture.addRef(f.key, bone);
        f.fixture.addKey(bone, 0, transform(50, 50));
        f.show();
        f.select({bone});
        QVERIFY(!f.box()->sizeHandles[3]->isVisible());
        f.box()->setBoneLimitedVisibility();
        for (int i = 0; i < 8; ++i)
            QCOMPARE(f.box()->sizeHandles[i]->isVisible(), i == 1 || i == 3 || i == 5);
        f.item(bone)->setSelected(false);
        f.select({a});
        QVERIFY(!f.box()->specialBoneTransform());
        f.view.scene()->setZoom(2.0);
        QCOMPARE(f.box()->sizeHandles[0]->rect().width(), 3.0);
        QCOMPARE(f.box()->sizeHandles[0]->pen().widthF(), 0.5);
        QCOMPARE(f.box()->rotateHandle->pos().x() - f.box()->sizeHandles[3]->pos().x(), 10.0);
        f.box()->visibilityLocked = true;
        f.box()->setVisibility(false);
        QVERIFY(f.box()->sizeHandles[0]->isVisible());
        f.box()->visibilityLocked = false;
        f.box()->setParentItem(nullptr);
        QVERIFY(!f.box()->isVisible());
    }

    // A mirrored object: the box's rectangle runs from the opposite edge in whole numbers and
    // the rotation handle sits on its left.
    void mirroredObjectBox()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.fixture.timelineOf(a)->actualKeyFromTime(0, true, true)->displayInfo().setScaleX(-1);
        f.show();
        f.select({a});
        const QRectF r = f.box()->frame->rect();
        QVERIFY2(r.width() < 0, qPrintable(QString::number(r.width())));
        QCOMPARE(r.x(), std::trunc(r.x()));
        QCOMPARE(r.width(), std::trunc(r.width()));
        QVERIFY(f.box()->rotateHandle->scenePos().x() < f.box()->sizeHandles[3]->scenePos().x());
        QVERIFY(f.box()->rotateHandle->scenePos().x() < f.box()->sizeHandles[7]->scenePos().x());
    }

    // Random drags, resizes and rotations: no key ever holds a non-finite value, and undoing
    // each step gives back the saved project byte for byte.
    void randomGesturesStayFiniteAndUndo()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0), 30);
        Object* b = f.addSprite("b", QPointF(30, 40));
        Object* c = f.addSprite("c", QPointF(-60, 10), -45);
        f.show();
        QRandomGenerator random(1234);
        int committed = 0;
        const QList<QList<Object*>> selections{{a}, {a, b}, {a, b, c}, {c}};
        for (int round = 0; round < 40; ++round) {
            f.view.scene()->clearSelection();
            f.select(selections.at(random.bounded(selections.size())));
            KelvaneSettings::rotationSnapping = random.bounded(2);
            const QByteArray before = f.saved();
            const int countBefore = f.stack.count();
            const int part = random.bounded(10);
            QPointF from = f.box()->pivotHandle->scenePos();
            if (part < 8)
                from = f.box()->sizeHandles[part]->scenePos();
            else if (part == 8)
                from = f.box()->rotateHandle->scenePos();
            // Drags past the pivot and the opposite edge included.
            const QPointF to(random.bounded(-150, 150), random.bounded(-150, 150));
            const Qt::KeyboardModifiers modifiers = random.bounded(2) ? Qt::AltModifier : Qt::NoModifier;
            f.box()->keepAspect = random.bounded(3) == 0;
            f.drag(from, to, modifiers, 1 + random.bounded(4));
            f.box()->keepAspect = false;
            QVERIFY2(allKeysFinite(f.fixture), qPrintable(QString("round %1").arg(round)));
            if (f.stack.count() > countBefore) {
                ++committed;
                const QByteArray after = f.saved();
                f.stack.undo();
                QVERIFY2(f.saved() == before, qPrintable(QString("round %1").arg(round)));
                f.stack.redo();
                QVERIFY2(f.saved() == after, qPrintable(QString("round %1").arg(round)));
            }
        }
        QVERIFY(committed > 15);
    }

    // The pivot grows while a handle is under the pointer with it, shrinks after a press in
    // steps of 0.1, and its timer stops once it rests with the pointer away.
    void pivotHandleAnimation()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        f.select({a});
        PivotHandle* pivot = f.box()->pivotHandle;
        QCOMPARE(pivot->rect(), QRectF(-5, -5, 10, 10));
        PivotHandle odd(nullptr, nullptr, 9);
        QCOMPARE(odd.rect(), QRectF(-4, -4, 9, 9));

        // Pointer on the pivot alone: nothing grows.
        InputState::setCursorPos(f.view.viewport()->mapToGlobal(f.viewPoint(pivot->scenePos())));
        pivot->updateSize();
        QCOMPARE(pivot->scale(), 1.0);
        // A size handle on the pivot as well: five ticks to 2.5.
        f.box()->sizeHandles[0]->setPos(pivot->pos());
        pivot->startGrow();
        QList<double> sizes;
        for (int i = 0; i < 5; ++i) {
            pivot->updateSize();
            sizes << std::round(pivot->scale() * 10) / 10;
        }
        QCOMPARE(sizes, (QList<double>{1.3, 1.6, 1.9, 2.2, 2.5}));

        InputState::setCursorPos(f.view.viewport()->mapToGlobal(QPoint(2, 2)));
        pivot->startShrink(true);
        pivot->updateSize();
        QVERIFY(std::fabs(pivot->scale() - 2.4) < 1e-9);
        for (int i = 0; i < 30; ++i)
            pivot->updateSize();
        QCOMPARE(pivot->scale(), 1.0);
        QVERIFY(!pivot->sizeTimer->isActive());
        InputState::clear();
    }

    // Hovering a size handle shows the resize picture there, turned to the handle's direction;
    // hovering the rotation handle shows the rotate picture instead.
    void hoverShowsCursorPictures()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        f.select({a});
        TransformControlItemGroup* box = f.box();
        auto hover = [&f](QPointF p) { f.move(p, Qt::NoButton); };
        hover(box->sizeHandles[0]->scenePos());
        QVERIFY(box->resizeCursor->isVisible());
        QCOMPARE(box->resizeCursor->rotation(), 45.0);
        QCOMPARE(box->resizeCursor->pos(), box->sizeHandles[0]->pos());
        hover(box->sizeHandles[2]->scenePos());
        QCOMPARE(box->resizeCursor->rotation(), -45.0);
        hover(box->rotateHandle->scenePos());
        QVERIFY(box->rotateCursor->isVisible());
        QVERIFY(!box->resizeCursor->isVisible());
        hover(QPointF(-150, -150));
        QVERIFY(!box->rotateCursor->isVisible());

        // A picture in no scene paints nothing.
        TransformPixmapItem loose(TransformPixmapItem::resizeCursorPixmap(), nullptr);
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        loose.paint(&painter, &option, nullptr);
        painter.end();
        bool blank = true;
        for (int y = 0; y < image.height() && blank; ++y)
            for (int x = 0; x < image.width() && blank; ++x)
                blank = image.pixelColor(x, y).alpha() == 0;
        QVERIFY(blank);
    }

    // With the canvas hiding its decorations none of the parts paints.
    void decorationsHiddenPaintsNothing()
    {
        BoxFixture f;
        Object* a = f.addSprite("a", QPointF(0, 0));
        f.show();
        f.select({a});
        auto render = [&f] {
            QImage image(100, 100, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            f.view.scene()->render(&painter, QRectF(0, 0, 100, 100), QRectF(-50, -50, 100, 100));
            return image;
        };
        const QImage shown = render();
        f.view.scene()->offscreen = true;
        const QImage hidden = render();
        f.view.scene()->offscreen = false;
        QVERIFY(shown.pixelColor(50 + 40, 50).alpha() > 0);
        QCOMPARE(hidden.pixelColor(50 + 40, 50).alpha(), 0);
        // The sprite itself still paints.
        QVERIFY(hidden.pixelColor(50, 50).alpha() > 0);
    }
};

QTEST_MAIN(TestTransformBox)
#include "tst_transformbox.moc"
