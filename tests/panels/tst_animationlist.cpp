#include <QtTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include "canvas/entityinstance.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/structure/renameentitycommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "panels/animationlistdockwidget.h"
#include "panels/animationview.h"
#include "panelfixture.h"
#include "paneldrop.h"
#include "support/testsupport.h"

namespace {

// The fixture entity "A" with the animation "anim" keyed for the sprite "body", shown on the
// main canvas and listed in the dock, which follows the document as the window makes it.
struct List
{
    List() : canvas(folder.path)
    {
        canvas.fixture.entity->setName(QStringLiteral("A"));
        body = canvas.fixture.addObject(QStringLiteral("body"), SpriteObjectType);
        MainlineKey* key = canvas.fixture.addMainlineKey(0);
        canvas.fixture.addRef(key, body);
        canvas.fixture.addKey(body, 0);
        dock.setKelxData(&canvas.fixture.document);
        QObject::connect(&canvas.fixture.document, &KelxData::entityAnimationStructureChanged, &dock,
                         [this]() { dock.setModelToKelx(); });
        dock.setEntityInstance(canvas.show(0));
        dock.setCurrentToInstance();
        dock.resize(400, 600);
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }
    KelxData& document() { return canvas.fixture.document; }
    // A new entity at the end with animations of these names, each with a first key.
    Entity* addEntity(const QString& name, const QStringList& animations)
    {
        auto* entity = new Entity;
        entity->setName(name);
        for (const QString& animation : animations)
            entity->appendAnimation(new Animation(animation, true));
        document().appendEntity(entity, -1);
        document().emitEntityAnimationStructureChanged();
        return entity;
    }
    AnimationView* view() const { return dock.ui.treeView; }
    QModelIndex row(int entity, int animation = -1) const
    {
        const QModelIndex top = dock.model()->index(entity, 0);
        return animation < 0 ? top : dock.model()->index(animation, 0, top);
    }
    QPoint centre(const QModelIndex& index) const { return view()->visualRect(index).center(); }
    void click(const QModelIndex& index)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(index));
    }
    // Each entity as "name: animation, animation", from the document.
    QStringList structure()
    {
        QStringList lines;
        for (int i = 0; i < document().entityCount(); ++i) {
            Entity* entity = document().entity(i);
            lines << entity->name() + QStringLiteral(": ") + QStringList(entity->animationNameList()).join(QStringLiteral(", "));
        }
        return lines;
    }
    // The tree as it shows the same.
    QStringList rows() const
    {
        QStringList lines;
        for (int i = 0; i < dock.model()->rowCount(); ++i) {
            QStringList children;
            for (int j = 0; j < dock.model()->rowCount(row(i)); ++j)
                children << row(i, j).data().toString();
            lines << row(i).data().toString() + QStringLiteral(": ") + children.join(QStringLiteral(", "));
        }
        return lines;
    }

    ProjectFolder folder;
    MainDocument canvas;
    AnimationListDockWidget dock;
    Object* body = nullptr;
};

}

class TestAnimationList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The only entity stays, emptied, with a new animation; one undo gives back the project.
    void deletingTheOnlyEntityKeepsIt()
    {
        List list;
        const QByteArray before = list.canvas.saved();
        list.click(list.row(0));
        QTest::mouseClick(list.dock.ui.deleteButton, Qt::LeftButton);
        QCOMPARE(list.structure(), QStringList({"A: NewAnimation"}));
        QCOMPARE(list.rows(), list.structure());
        QCOMPARE(list.document().entity(0)->objectCount(), 0);
        QCOMPARE(list.canvas.undoTexts(), QStringList({"entity \"A\" deleted"}));
        list.canvas.stack.undo();
        QCOMPARE(list.canvas.saved(), before);
        QCOMPARE(list.rows(), QStringList({"A: anim"}));
    }

    // New animations go after the chosen one, named on from the taken name.
    void everyButtonShowsAnIcon()
    {
        List list;
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
                 list.dock.ui.deleteButton, list.dock.ui.newEntityButton, list.dock.ui.newAnimationButton,
                 list.dock.ui.cloneButton, list.dock.ui.editExportBoxButton})
            QVERIFY2(!button->icon().pixmap(16, 16).isNull(), qPrintable(button->objectName()));
    }

    void newAnimationsTakeFreeNames()
    {
        List list;
        list.addEntity(QStringLiteral("B"), {QStringLiteral("NewAnimation")});
        list.view()->expandAll();
        list.click(list.row(1, 0));
        QTest::mouseClick(list.dock.ui.newAnimationButton, Qt::LeftButton);
        QTest::mouseClick(list.dock.ui.newAnimationButton, Qt::LeftButton);
        QCOMPARE(list.structure().last(), QStringLiteral("B: NewAnimation, NewAnimation_000, NewAnimation_001"));
        QCOMPARE(list.rows(), list.structure());
        QCOMPARE(list.canvas.undoTexts(), QStringList({"added animation \"NewAnimation_000\"",
                                                       "added animation \"NewAnimation_001\""}));
        // The newest is current and shown.
        QCOMPARE(list.canvas.instance->animation(), list.document().entity(1)->animation(2));
    }

    // Rows stand for entities by position: of two entities named alike, Delete on the
    // second row deletes the second.
    void likeNamedEntitiesResolveByRow()
    {
        List list;
        Entity* second = list.addEntity(QStringLiteral("B"), {QStringLiteral("walk")});
        list.document().pushUndo(new RenameEntityCommand(second, QStringLiteral("A")));
        QCOMPARE(list.rows(), QStringList({"A: anim", "A: walk"}));
        list.click(list.row(1));
        QCOMPARE(list.canvas.instance->animation()->name(), QStringLiteral("walk"));
        QTest::mouseClick(list.dock.ui.deleteButton, Qt::LeftButton);
        QCOMPARE(list.structure(), QStringList({"A: anim"}));
        QCOMPARE(list.document().entity(0), list.canvas.fixture.entity);
    }

    // A clone sits after its source, the canvas stays on the source, and a rename typed on
    // the clone's row survives undo and redo of both steps.
    void editedCloneSurvivesUndoAndRedo()
    {
        List list;
        list.click(list.row(0, 0));
        QTest::mouseClick(list.dock.ui.cloneButton, Qt::LeftButton);
        QCOMPARE(list.rows(), QStringList({"A: anim, anim_000"}));
        QCOMPARE(list.canvas.instance->animation(), list.canvas.fixture.animation);
        const QPoint at = list.centre(list.row(0, 1));
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QLineEdit* editor = list.view()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("run"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(list.rows(), QStringList({"A: anim, run"}));
        const QByteArray edited = list.canvas.saved();
        QCOMPARE(list.canvas.undoTexts(), QStringList({"animation \"anim\" cloned",
                                                       "animation \"anim_000\" renamed to \"run\""}));
        list.canvas.stack.undo();
        list.canvas.stack.undo();
        QCOMPARE(list.rows(), QStringList({"A: anim"}));
        list.canvas.stack.redo();
        list.canvas.stack.redo();
        QCOMPARE(list.rows(), QStringList({"A: anim, run"}));
        QCOMPARE(list.canvas.saved(), edited);
    }

    // Drops inside the tree reorder entities and animations; the rows follow the document.
    void dropsReorder_data()
    {
        QTest::addColumn<int>("fromEntity");
        QTest::addColumn<int>("fromAnimation");
        QTest::addColumn<int>("ontoEntity");
        QTest::addColumn<int>("ontoAnimation");
        QTest::addColumn<bool>("lowerHalf");
        QTest::addColumn<QStringList>("expected");
        const QStringList animations{"A: anim", "B: b0", "C: a0, a1, a2"};
        QTest::newRow("entity onto upper half") << 0 << -1 << 2 << -1 << false
                                                << QStringList({"B: b0", "A: anim", "C: a0, a1, a2"});
        QTest::newRow("entity below the last") << 0 << -1 << 2 << 2 << true
                                               << QStringList({"B: b0", "C: a0, a1, a2", "A: anim"});
        QTest::newRow("animation onto upper half") << 2 << 0 << 2 << 2 << false
                                                   << QStringList({"A: anim", "B: b0", "C: a1, a0, a2"});
        QTest::newRow("animation below all") << 2 << 0 << 2 << 2 << true
                                             << QStringList({"A: anim", "B: b0", "C: a1, a2, a0"});
        QTest::newRow("animation onto its entity") << 2 << 2 << 2 << -1 << false
                                                   << QStringList({"A: anim", "B: b0", "C: a2, a0, a1"});
        QTest::newRow("animation onto itself") << 2 << 1 << 2 << 1 << false << animations;
    }
    void dropsReorder()
    {
        QFETCH(int, fromEntity);
        QFETCH(int, fromAnimation);
        QFETCH(int, ontoEntity);
        QFETCH(int, ontoAnimation);
        QFETCH(bool, lowerHalf);
        QFETCH(QStringList, expected);
        List list;
        list.addEntity(QStringLiteral("B"), {QStringLiteral("b0")});
        list.addEntity(QStringLiteral("C"), {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")});
        list.view()->collapseAll();
        list.view()->expand(list.row(2));
        const QByteArray before = list.canvas.saved();
        const QRect onto = list.view()->visualRect(list.row(ontoEntity, ontoAnimation));
        const QPoint at(onto.center().x(), lowerHalf ? onto.bottom() - 2 : onto.top() + 2);
        dropDuringDrag(list.view(), list.centre(list.row(fromEntity, fromAnimation)), at);
        QCOMPARE(list.structure(), expected);
        QCOMPARE(list.rows(), expected);
        if (list.canvas.undoTexts().isEmpty())
            return;
        QCOMPARE(list.canvas.undoTexts().size(), 1);
        list.canvas.stack.undo();
        QCOMPARE(list.canvas.saved(), before);
    }

    // An animation dropped on another entity goes to its top under a free name, with the
    // definitions it uses; a taken name or id gives the moved object a fresh one.
    void animationMovesToAnotherEntity()
    {
        List list;
        Entity* b = list.addEntity(QStringLiteral("B"), {QStringLiteral("anim")});
        // B has an object of its own with body's id (as a clone keeps ids) under another name.
        auto* other = new Object(QStringLiteral("head"), SpriteObjectType);
        other->setId(list.body->id());
        b->appendObject(other, -1, false);
        const QByteArray before = list.canvas.saved();
        dropDuringDrag(list.view(), list.centre(list.row(0, 0)), list.view()->visualRect(list.row(1)).topLeft()
                                                                     + QPoint(10, 2));
        QCOMPARE(list.structure(), QStringList({"A: NewAnimation", "B: anim_000, anim"}));
        QCOMPARE(list.canvas.undoTexts(), QStringList({"animation \"anim\" moved from A to B"}));
        Animation* moved = b->animation(0);
        QCOMPARE(moved->timelineCount(), 1);
        Object* arrived = b->objectFromId(moved->timeline(0)->objectId());
        QVERIFY(arrived);
        QVERIFY(arrived != other);
        QCOMPARE(arrived->name(), QStringLiteral("body"));
        QCOMPARE(other->name(), QStringLiteral("head"));
        QVERIFY(moved->mainlineKey(0)->refFromId(arrived->id(), -1));
        // The source lost the definition no animation uses any more, and the canvas shows its new animation.
        QCOMPARE(list.document().entity(0)->objectCount(), 0);
        list.canvas.stack.undo();
        QCOMPARE(list.canvas.saved(), before);
    }

    // Rows of another view dropped on the tree change nothing.
    void foreignDropsChangeNothing()
    {
        List list;
        list.addEntity(QStringLiteral("B"), {QStringLiteral("b0")});
        QListWidget other;
        other.addItem(QStringLiteral("stranger"));
        other.setDragEnabled(true);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        list.click(list.row(0));
        const QByteArray before = list.canvas.saved();
        dropDuringDrag(&other, other.visualItemRect(other.item(0)).center(), list.centre(list.row(1)), list.view());
        QCOMPARE(list.canvas.saved(), before);
        QVERIFY(list.canvas.undoTexts().isEmpty());
    }

    // A click on an animation row shows it from the start; a click on an entity row its first
    // animation; the advanced clone button shows only with an animation current.
    void clicksChooseWhatTheCanvasShows()
    {
        List list;
        Entity* b = list.addEntity(QStringLiteral("B"), {QStringLiteral("b0"), QStringLiteral("b1")});
        list.view()->expandAll();
        int changes = 0;
        QObject::connect(&list.dock, &AnimationListDockWidget::currentAnimationChanged, [&changes]() { ++changes; });
        list.click(list.row(1));
        QCOMPARE(list.canvas.instance->animation(), b->animation(0));
        QCOMPARE(changes, 1);
        list.canvas.setTime(500);
        list.click(list.row(1, 1));
        QCOMPARE(list.canvas.instance->animation(), b->animation(1));
        QCOMPARE(list.canvas.instance->currentTime(false), 0);
        QVERIFY(list.dock.ui.cloneSpecialButton->isVisible());
        QTest::keyClick(list.view(), Qt::Key_Up);
        QCOMPARE(list.canvas.instance->animation(), b->animation(0));
    }

    // A click on another animation of the entity keeps the item of each object both show and
    // poses it from the new keys; the item of an object only the first shows goes, and comes
    // back with a click on the first.
    void switchingAnimationsKeepsSharedItems()
    {
        List list;
        ModelFixture& f = list.canvas.fixture;
        Object* hat = f.addObject(QStringLiteral("hat"), SpriteObjectType);
        Animation* first = f.animation;
        f.addRef(first->mainlineKey(0), hat);
        f.addKey(hat, 0, transform(20, 0));
        auto* second = new Animation(QStringLiteral("walk"), false);
        second->setLength(1000);
        f.entity->appendAnimation(second);
        f.animation = second;
        f.addRef(f.addMainlineKey(0), list.body);
        f.addKey(list.body, 0, transform(30, 40));
        f.animation = first;
        list.document().emitEntityAnimationStructureChanged();
        list.canvas.instance->setCurrentAnimation(first, KelvaneSettings::updateStamp());
        list.view()->expandAll();
        ObjectGraphicsProxy* bodyItem = list.canvas.item(list.body);
        QVERIFY(bodyItem && list.canvas.item(hat));

        list.click(list.row(0, 1));
        QCOMPARE(list.canvas.instance->animation(), second);
        QCOMPARE(list.canvas.item(list.body), bodyItem);
        QVERIFY(!list.canvas.item(hat));
        QCOMPARE(bodyItem->pos(), QPointF(30, 40));

        list.click(list.row(0, 0));
        QCOMPARE(list.canvas.instance->animation(), first);
        QCOMPARE(list.canvas.item(list.body), bodyItem);
        QVERIFY(list.canvas.item(hat));
        QCOMPARE(list.canvas.item(hat)->pos(), QPointF(20, 0));
    }
};

QTEST_MAIN(TestAnimationList)
#include "tst_animationlist.moc"
