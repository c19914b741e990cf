/*
 * Checks the tree that model items form: the row an item has in its parent, moves between parents,
 * the document an item answers with, down-casts, and what deletion does to addresses. The parent
 * pointer and the parent's child list are separate records, and some tests set them apart on
 * purpose to see which one an answer comes from. Document lookup also depends on two static
 * pointers, which tests aim at their own locals and cleanup() resets.
 */
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/canvasitems.h"
#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/onionskinentityinstance.h"
#include "canvas/subentityinstance.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/kelxdata.h"
#include "model/address.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"

namespace {

// A node that records how often its parent asks it to drop a child.
class CountingItem : public KelvaneModelItem
{
public:
    int kelvaneItemType() const override { return EntityItem; }
    void clearAllLinksAndChildren() override {}
    // The child leaves the list before it is told to drop its parent, so a nested call for the
    // same child finds nothing and stops there.
    void removeChildItem(KelvaneModelItem* child) override
    {
        ++removeCalls;
        if (children.removeOne(child))
            child->setNewParentItem(nullptr);
    }
    int indexOfChild(const KelvaneModelItem* child) const override
    {
        return children.indexOf(const_cast<KelvaneModelItem*>(child));
    }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    QVector<KelvaneModelItem*> children;
    int removeCalls = 0;
};

}

class TestModelItems : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, also after a failed one, so no pointer to a
    // destroyed local reaches the next test.
    void cleanup()
    {
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
    }

    void rowOfRootsAndStrays()
    {
        CountingItem parent;
        CountingItem listed;
        CountingItem stray;
        parent.children.append(&listed);
        listed.setNewParentItem(&parent);
        stray.setNewParentItem(&parent);

        QCOMPARE(parent.row(), -1);
        QCOMPARE(listed.row(), 0);
        // stray knows its parent but is not in the list, so the parent's indexOfChild() answers
        // -1.
        QCOMPARE(stray.row(), -1);
        // Locals are destroyed in reverse order, children first, so the list is emptied before its
        // pointers would dangle.
        parent.children.clear();
    }

    void reparentingToCurrentParentKeepsChild()
    {
        CountingItem parent;
        CountingItem child;
        parent.children.append(&child);
        child.setNewParentItem(&parent);
        // This must do nothing: handled as a move, it would take the child out of the very list it
        // belongs to.
        child.setNewParentItem(&parent);
        QCOMPARE(parent.removeCalls, 0);
        QCOMPARE(child.row(), 0);

        // Detaching goes through the parent exactly once more (it finds nothing the second time).
        parent.children.removeOne(&child);
        child.setNewParentItem(nullptr);
        QCOMPARE(parent.removeCalls, 1);
        QCOMPARE(child.parent(), nullptr);
    }

    void freeStandingItemKeepsMainDocumentUntilReparented()
    {
        KelvaneWindow window;
        KelxData first;
        KelxData second;
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &first;

        Entity loose;
        QCOMPARE(loose.model(), &first);
        KelvaneWindow::kelx = &second;
        // The item stays with the document it answered with before, although the static pointer
        // has moved on.
        QCOMPARE(loose.model(), &first);

        // On the heap, because a document deletes the entities it holds; loose is never appended
        // and stays a local.
        Entity* owned = new Entity;
        second.appendEntity(owned, -1);
        QCOMPARE(owned->model(), &second);
        QCOMPARE(second.model(), &second);
    }

    void itemWithoutMainWindowHasNoDocument()
    {
        Entity loose;
        QCOMPARE(loose.model(), nullptr);
    }

    void downCasts()
    {
        KelxData document;
        Folder* folder = new Folder("images");
        document.appendFolder(folder);
        File* file = new File("images/a.png");
        folder->appendFile(file);
        File looseFile("b.png");

        QCOMPARE(file->toFolder(), folder);
        QCOMPARE(folder->toFolder(), folder);
        QCOMPARE(looseFile.toFolder(), nullptr);
        QCOMPARE(file->toFile(), file);
        QCOMPARE(folder->toFile(), nullptr);
        QCOMPARE(document.toModel(), &document);
        QCOMPARE(file->toModel(), nullptr);

        EntityInstance plain;
        OnionSkinEntityInstance onionSkin;
        SubEntityInstance sub;
        // With true an onion skin instance is refused, with false subclasses pass as well. The
        // static_cast gives QCOMPARE two operands of the same type.
        QCOMPARE(CanvasItems::entityInstance(&plain, true), &plain);
        QCOMPARE(CanvasItems::entityInstance(&onionSkin, true), nullptr);
        QCOMPARE(CanvasItems::entityInstance(&onionSkin, false), static_cast<EntityInstance*>(&onionSkin));
        QCOMPARE(CanvasItems::entityInstance(&sub, false), static_cast<EntityInstance*>(&sub));
        QCOMPARE(CanvasItems::onionSkinEntityInstance(&sub), nullptr);
        QCOMPARE(CanvasItems::entityInstance(file, false), nullptr);
        Address toFile = file->address();
        QCOMPARE(CanvasItems::entityInstance(toFile, false), nullptr);
    }

    void destroyingAnItemClearsEveryAddressButKeepsPaths()
    {
        KelxData document;
        Entity* entity = new Entity;
        document.appendEntity(entity, -1);
        const int id = entity->id();

        Address first = entity->address();
        Address second = first;
        Address third;
        third = second;
        // first is registered already, so this adds no second entry: first, second and third make
        // 3.
        entity->appendAddressPointingHere(&first);
        QCOMPARE(entity->addressesPointingHereCount(), 3);

        delete entity;
        QCOMPARE(document.entityCount(), 0);
        for (const Address* address : {&first, &second, &third}) {
            QCOMPARE(address->cachedNode(), nullptr);
            // The path holds ids, not pointers, so it outlives the node and keeps the address
            // valid without one.
            QCOMPARE(address->path(), QVector<int>{id});
            QVERIFY(address->isValid());
        }
    }

    void ownersDeleteTheirChildren()
    {
        KelxData document;
        Entity* entity = new Entity;
        document.appendEntity(entity, -1);
        Animation* animation = new Animation("walk");
        entity->appendAnimation(animation);
        Address toAnimation = animation->address();

        // The entity takes its animation down with it, which shows in the address losing its node.
        document.clearAllLinksAndChildren();
        QCOMPARE(document.entityCount(), 0);
        QCOMPARE(toAnimation.cachedNode(), nullptr);
        QCOMPARE(toAnimation.animation(), nullptr);
    }
};

QTEST_MAIN(TestModelItems)
#include "tst_modelitems.moc"
