#include <QtTest>

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QListWidget>

#include "canvas/animationlistform.h"
#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/rightclickanimationview.h"
#include "document/copy.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "support/documentcanvas.h"

namespace {

// Animation "main" shows bone "arm" and sub-entity "head" playing "idle"; the entity also has "talk".
struct LookupScene : DocumentCanvas
{
    LookupScene()
    {
        fixture.animation->setName("main");
        idle = add("idle");
        add("talk");
        arm = fixture.addObject("arm", BoneObjectType);
        head = fixture.addObject("head", SubEntityObjectType);
        key = fixture.addMainlineKey(0);
        fixture.addRef(key, arm);
        fixture.addRef(key, head);
        fixture.addKey(arm, 0, transform(-100, 0));
        headKey = fixture.addKey(head, 0, transform(100, 50));
        headKey->entityInfo().animationAddress() = idle->address();
        show(0);
        view.resize(800, 600);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }
    Animation* add(const QString& name)
    {
        auto* animation = new Animation(name);
        animation->setLength(1000);
        fixture.entity->appendAnimation(animation);
        return animation;
    }
    // A left click through the canvas view on a row of the open chooser.
    void clickRow(const QString& text)
    {
        AnimationListForm* chooser = scene.animationChooser();
        const QList<QListWidgetItem*> rows = chooser->view->findItems(text, Qt::MatchExactly);
        QVERIFY(!rows.isEmpty());
        const QRect rect = chooser->view->visualItemRect(rows.first());
        const QPoint inForm = chooser->view->viewport()->mapTo(chooser, rect.center());
        const QPoint at = view.mapFromScene(chooser->proxyWidget->mapToScene(QPointF(inForm)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QStringList offered()
    {
        QStringList names;
        QListWidget* list = scene.animationChooser()->view;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    QGraphicsView view{&scene};
    Animation* idle = nullptr;
    Object* arm = nullptr;
    Object* head = nullptr;
    MainlineKey* key = nullptr;
    TimelineKey* headKey = nullptr;
    bool exposed = false;
};

}

class TestSceneLookup : public QObject
{
    Q_OBJECT

private slots:
    // The current instance's items, key and shapes, by name, object and index; without an
    // instance every look-up answers nothing.
    void lookUpsOnTheCurrentInstance()
    {
        LookupScene s;
        KelvaneCanvasScene& scene = s.scene;
        QCOMPARE(scene.entityInstanceCount(), 1);
        QCOMPARE(scene.mainlineKey(false), s.key);
        QCOMPARE(scene.currentMainKey(), s.key);
        QCOMPARE(scene.instTimelineProxyCount(), 2);
        QSet<ObjectGraphicsProxy*> byIndex{scene.instTimelineProxyFromIndex(0), scene.instTimelineProxyFromIndex(1)};
        QCOMPARE(byIndex, (QSet<ObjectGraphicsProxy*>{s.item(s.arm), s.item(s.head)}));
        QCOMPARE(scene.instTimelineProxyFromIndex(2), nullptr);
        QCOMPARE(scene.timelineProxy(QStringLiteral("arm")), s.item(s.arm));
        QCOMPARE(scene.objectProxy(s.head), s.item(s.head));
        QCOMPARE(scene.objectProxy(nullptr), nullptr);
        QVERIFY(scene.recursiveKelvaneItemList().contains(s.item(s.arm)));
        const QRectF box = scene.kelvaneItemsBoundingRect(false);
        QVERIFY(box.contains(s.item(s.arm)->mapToScene(s.item(s.arm)->shape()).boundingRect()));
        QCOMPARE(box, KelvaneCanvasScene::certainItemsBoundingRect(scene.recursiveKelvaneItemList()));

        KelvaneCanvasScene empty;
        QCOMPARE(empty.entityInstanceCount(), 0);
        QCOMPARE(empty.currentMainKey(), nullptr);
        QCOMPARE(empty.instTimelineProxyCount(), 0);
        QCOMPARE(empty.instTimelineProxyFromIndex(0), nullptr);
        QCOMPARE(empty.timelineProxy(QStringLiteral("arm")), nullptr);
        QVERIFY(empty.recursiveKelvaneItemList().isEmpty());
        QCOMPARE(empty.kelvaneItemsBoundingRect(true), QRectF(0, 0, 0, 0));
        empty.copySelectedItems();
    }

    // Copying the selection fills the project's clipboard with the selected objects only,
    // as a canvas copy.
    void copySelectedItemsFillsTheClipboard()
    {
        LookupScene s;
        s.item(s.arm)->setSelected(true);
        s.scene.copySelectedItems();
        auto* clipboard = qobject_cast<Copy*>(s.fixture.document.clipboard);
        QVERIFY(clipboard);
        QCOMPARE(clipboard->copyType(), 0);
        Animation* copied = clipboard->copiedRelAnimation();
        QVERIFY(copied);
        QVERIFY(copied->mainlineKeyCount() > 0);
    }

    // A right click on a sub-entity opens the chooser beside it with the animations it may
    // play; a click on one makes it play that as one undo step and closes the chooser; undo
    // brings the old one back. A second call closes an open chooser.
    void animationChooserSwitchesTheSubEntity()
    {
        LookupScene s;
        QVERIFY(s.exposed);
        ObjectGraphicsProxy* head = s.item(s.head);
        s.scene.rightClickSubEntity(head);
        QGraphicsProxyWidget* shown = s.scene.animationChooser()->proxyWidget;
        QVERIFY(shown->isVisible());
        QVERIFY(shown->pos().x() > head->scenePos().x());
        QVERIFY(s.offered().contains(QStringLiteral("talk")));
        QVERIFY(!s.offered().contains(QStringLiteral("main")));
        QCOMPARE(s.scene.animationChooser()->view->currentItem()->text(), QStringLiteral("idle"));

        s.clickRow(QStringLiteral("talk"));
        QTRY_VERIFY(!shown->isVisible());
        QCOMPARE(s.undoTexts(), QStringList{QStringLiteral("subentity head animation state changed to talk:0")});
        QCOMPARE(s.headKey->entityInfo().animation()->name(), QStringLiteral("talk"));
        s.stack.undo();
        QCOMPARE(s.headKey->entityInfo().animation()->name(), QStringLiteral("idle"));

        s.scene.rightClickSubEntity(s.item(s.head));
        QVERIFY(shown->isVisible());
        s.scene.rightClickSubEntity(s.item(s.head));
        QVERIFY(!shown->isVisible());
        // A bone has no animations to choose from.
        s.scene.rightClickSubEntity(s.item(s.arm));
        QVERIFY(!shown->isVisible());
    }
};

QTEST_MAIN(TestSceneLookup)
#include "tst_scenelookup.moc"
