/*
 * Checks the item trees and the z-ordered list that the refs of a mainline key build for Qt item
 * views. Passing null to boneViewProxy gets a new tree, while passing an earlier top item refills
 * that tree in place. The reuse tests therefore compare item pointers, and they clear the value
 * under Qt::UserRole + 2 to tell reused items from new ones. The tree tests share the fixed rig
 * below, whereas the z-order, icon and depth tests set up their own fixture. An item handed to no
 * model is owned by the test; one appended to a model belongs to that model.
 */
#include <QtTest>
#include <QStandardItem>
#include <QStandardItemModel>

#include "document/file.h"
#include "document/folder.h"
#include "model/boneref.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"

namespace {

// root (bone) holds hand (sprite), arm (bone), tip (point) and a skin; arm holds hitbox (box).
struct Rig
{
    // A parent's ref is added before those of its children. Arm is deliberately placed between
    // hand and tip: a tree that lists both drawables ahead of arm then shows that rows are grouped
    // by kind and do not simply follow the order of adding.
    Rig()
    {
        root = fixture.addObject("root", BoneObjectType);
        hand = fixture.addObject("hand", SpriteObjectType);
        arm = fixture.addObject("arm", BoneObjectType);
        tip = fixture.addObject("tip", PointObjectType);
        skin = fixture.addObject("skin", SkinObjectType);
        hitbox = fixture.addObject("hitbox", BoxObjectType);
        key = fixture.addMainlineKey(0);
        rootRef = fixture.addRef(key, root);
        fixture.addRef(key, hand, root);
        armRef = fixture.addRef(key, arm, root);
        fixture.addRef(key, tip, root);
        // The skin's ref is built by hand as a BoneRef instead of through addRef. It becomes a
        // child of root whose object is no bone, and root's tree is expected to leave it out.
        skinRef = key->appendBoneRef(new BoneRef(fixture.timelineOf(skin)), -1);
        skinRef->setParentId(root->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        fixture.addRef(key, hitbox, arm);
    }

    ModelFixture fixture;
    Object* root;
    Object* hand;
    Object* arm;
    Object* tip;
    Object* skin;
    Object* hitbox;
    MainlineKey* key;
    ObjectRef* rootRef;
    ObjectRef* armRef;
    ObjectRef* skinRef;
};

// Writes a tree as one string by recursing into column 0, so a single comparison covers texts,
// nesting and row order. A bone with two rows reads "root[hand,arm]", an item without rows is its
// bare text, and a row without an item appears as "-".
QString shape(const QStandardItem* item)
{
    QString text = item->text();
    if (item->rowCount() > 0) {
        QStringList rows;
        for (int r = 0; r < item->rowCount(); ++r)
            rows << (item->child(r, 0) ? shape(item->child(r, 0)) : QStringLiteral("-"));
        text += "[" + rows.join(",") + "]";
    }
    return text;
}

// Every item of the tree, parents first.
QList<QStandardItem*> allItems(QStandardItem* item)
{
    // For root[hand,tip,arm[hitbox]] this yields root, hand, tip, arm, hitbox. A row without an
    // item in column 0 must not occur here, because the recursion dereferences the child
    // unchecked.
    QList<QStandardItem*> items{item};
    for (int r = 0; r < item->rowCount(); ++r)
        items += allItems(item->child(r, 0));
    return items;
}

}

class TestReferenceViewItems : public QObject
{
    Q_OBJECT

private slots:
    void treeShowsBonesAndOptionallyDrawables_data()
    {
        QTest::addColumn<bool>("showDrawables");
        QTest::addColumn<QString>("expected");
        // Drawable children come before bone children, so tip precedes arm although its ref was
        // added later. The skin is absent even with drawables shown.
        QTest::newRow("with drawables") << true << "root[hand,tip,arm[hitbox]]";
        QTest::newRow("bones only") << false << "root[arm]";
    }

    void treeShowsBonesAndOptionallyDrawables()
    {
        QFETCH(bool, showDrawables);
        QFETCH(QString, expected);
        Rig rig;
        // The item goes into no model, so the scoped pointer has to delete it; its child items go
        // with it.
        QScopedPointer<QStandardItem> item(rig.rootRef->boneViewProxy(showDrawables, nullptr));
        QVERIFY(item);
        QCOMPARE(shape(item.data()), expected);
        // The roles above Qt::UserRole hold the kind (+1), a mark that is true on new items (+2)
        // and a copy of the text (+3).
        for (QStandardItem* each : allItems(item.data())) {
            QCOMPARE(each->data(Qt::UserRole + 3).toString(), each->text());
            QCOMPARE(each->data(Qt::UserRole + 2).toBool(), true);
            // Boxes and points are also stored as "sprite", so the kind only separates bones from
            // drawables. Bones accept drops and drawables do not, though both can be dragged.
            const bool bone = each->text() == "root" || each->text() == "arm";
            QCOMPARE(each->data(Qt::UserRole + 1).toString(), QString(bone ? "bone" : "sprite"));
            QVERIFY(each->isDragEnabled());
            QCOMPARE(each->isDropEnabled(), bone);
        }
    }

    void drawablesAndSkinsAloneGetNoItemWithoutDrawables()
    {
        Rig rig;
        // With drawables off, a ref that is not shown returns null instead of an empty item, so
        // callers have to test the result.
        QVERIFY(!rig.key->refFromId(rig.hand->id(), -1)->boneViewProxy(false, nullptr));
        QVERIFY(!rig.skinRef->boneViewProxy(false, nullptr));
        // Asked directly, the skin's ref does build an item, but one with neither a kind nor an
        // icon.
        QScopedPointer<QStandardItem> skinItem(rig.skinRef->boneViewProxy(true, nullptr));
        QCOMPARE(skinItem->text(), QString("skin"));
        QVERIFY(!skinItem->data(Qt::UserRole + 1).isValid());
        QVERIFY(skinItem->icon().isNull());
    }

    void unchangedTreeReusesEveryItem()
    {
        Rig rig;
        QStandardItemModel model;
        QStandardItem* top = rig.rootRef->boneViewProxy(true, nullptr);
        // The model takes ownership of top here, so no scoped pointer is used; a second owner
        // would delete it twice.
        model.appendRow(top);
        const QList<QStandardItem*> before = allItems(top);
        // Clearing the mark turns it into a probe: an item created by the refill would carry true
        // again, a reused one stays without a value. This has to happen before the spy exists, or
        // these changes would be counted.
        for (QStandardItem* each : before)
            each->setData(QVariant(), Qt::UserRole + 2);

        // Nothing shown changes either: every pose refills the tree, and a changed row costs a
        // walk of the rows above it.
        QSignalSpy changed(&model, &QStandardItemModel::dataChanged);
        QCOMPARE(rig.rootRef->boneViewProxy(true, top), top);
        QCOMPARE(changed.count(), 0);
        const QList<QStandardItem*> after = allItems(top);
        // Compares pointers, not contents: the same item objects must stand at the same places.
        QCOMPARE(after, before);
        for (QStandardItem* each : after)
            QVERIFY(!each->data(Qt::UserRole + 2).isValid());
    }

    void reparentingChangesOnlyTheAffectedRows()
    {
        Rig rig;
        QStandardItemModel model;
        QStandardItem* top = rig.rootRef->boneViewProxy(true, nullptr);
        model.appendRow(top);
        for (QStandardItem* each : allItems(top))
            each->setData(QVariant(), Qt::UserRole + 2);

        // The box leaves the tree: arm loses its last row and nothing is new.
        ObjectRef* hitboxRef = rig.key->refFromId(rig.hitbox->id(), -1);
        // With -1 as parent id the box hangs under no ref, so a tree that starts at root no longer
        // reaches it.
        hitboxRef->setParentId(-1, DisplayInfo(), DisplayInfo(), false, false, nullptr);
        rig.rootRef->boneViewProxy(true, top);
        QCOMPARE(shape(top), QString("root[hand,tip,arm]"));
        for (QStandardItem* each : allItems(top))
            QVERIFY(!each->data(Qt::UserRole + 2).isValid());

        // Under root it takes arm's row; arm gets a new item one row down.
        hitboxRef->setParentId(rig.root->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        // Items are reused by row and not by object. Row 2 held arm and is refilled as hitbox,
        // which now sorts before arm as a drawable; arm moves to row 3, for which there was no
        // item yet.
        rig.rootRef->boneViewProxy(true, top);
        QCOMPARE(shape(top), QString("root[hand,tip,hitbox,arm]"));
        // Gaining a new row sets the mark on root again, while the refilled row 2 stays unmarked.
        QCOMPARE(top->data(Qt::UserRole + 2).toBool(), true);
        QVERIFY(!top->child(2)->data(Qt::UserRole + 2).isValid());
        // A reused item must shed what it was before: kind and drop flag change from those of a
        // bone to those of a drawable.
        QCOMPARE(top->child(2)->data(Qt::UserRole + 1).toString(), QString("sprite"));
        QVERIFY(!top->child(2)->isDropEnabled());

        rig.armRef->setParentId(-1, DisplayInfo(), DisplayInfo(), false, false, nullptr);
        // Root now has no bone children and drawables are off, so the refill has to remove all the
        // old rows.
        rig.rootRef->boneViewProxy(false, top);
        QCOMPARE(top->rowCount(), 0);
    }

    void zListShowsFrontMostFirst()
    {
        ModelFixture fixture;
        Object* back = fixture.addObject("back", SpriteObjectType);
        Object* middle = fixture.addObject("middle", BoxObjectType);
        Object* front = fixture.addObject("front", PointObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        for (Object* object : {back, middle, front})
            fixture.addRef(key, object);

        QStandardItemModel model;
        // Five stale rows for three refs force both paths at once: the first rows must get new
        // contents and the surplus must go.
        for (int i = 0; i < 5; ++i)
            model.appendRow(new QStandardItem("old"));
        key->setModelToZOrderedRefs(&model);
        QCOMPARE(model.rowCount(), 3);
        // The refs were added back to front, so row 0 shows the last one.
        QCOMPARE(model.item(0)->text(), QString("front"));
        QCOMPARE(model.item(1)->text(), QString("middle"));
        QCOMPARE(model.item(2)->text(), QString("back"));
        for (int r = 0; r < 3; ++r)
            QVERIFY(!model.item(r)->isDropEnabled());
    }

    void spriteIconsShowTheImageInForce()
    {
        ModelFixture fixture;
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        File* file = new File(QStringLiteral("a.png"));
        folder->appendFile(file);
        QPixmap picture(4, 3);
        picture.fill(Qt::red);
        file->setPixmap(picture);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        Object* bare = fixture.addObject("bare", SpriteObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        ObjectRef* spriteRef = fixture.addRef(key, sprite);
        ObjectRef* bareRef = fixture.addRef(key, bare);
        // The image is set on the timeline key at time 0, where the mainline key also lies; the
        // refs themselves are given no image.
        fixture.addKey(sprite, 0)->fileInfo() = FileInfo(file);

        QScopedPointer<QStandardItem> zItem(spriteRef->getZListProxy());
        // The sizes reveal which pixmap the icon holds. value(0) yields an invalid size for an
        // empty list, so a missing icon fails the comparison instead of reading out of range.
        QCOMPARE(zItem->icon().availableSizes().value(0), QSize(4, 3));
        QScopedPointer<QStandardItem> treeItem(spriteRef->boneViewProxy(true, nullptr));
        QCOMPARE(treeItem->icon().availableSizes().value(0), QSize(4, 3));
        // A new picture of the file is shown when the item is refilled.
        QPixmap larger(6, 5);
        larger.fill(Qt::blue);
        file->setPixmap(larger);
        spriteRef->boneViewProxy(true, treeItem.data());
        QCOMPARE(treeItem->icon().availableSizes().value(0), QSize(6, 5));
        // This sprite has no timeline key and so no image; it still gets its text.
        QScopedPointer<QStandardItem> bareItem(bareRef->getZListProxy());
        QVERIFY(bareItem->icon().availableSizes().isEmpty());
        QCOMPARE(bareItem->text(), QString("bare"));
    }

    // Bones, boxes and points show the drawn icons of their kind in both views.
    void kindIconsAreDrawn()
    {
        ModelFixture fixture;
        Object* bone = fixture.addObject("bone", BoneObjectType);
        Object* box = fixture.addObject("box", BoxObjectType);
        Object* point = fixture.addObject("point", PointObjectType);
        MainlineKey* key = fixture.addMainlineKey(0);
        ObjectRef* boneRef = fixture.addRef(key, bone);
        ObjectRef* boxRef = fixture.addRef(key, box);
        ObjectRef* pointRef = fixture.addRef(key, point);

        QVERIFY(!ObjectRef::boneIcon().isNull());
        QScopedPointer<QStandardItem> boneItem(boneRef->boneViewProxy(true, nullptr));
        QVERIFY(!boneItem->icon().isNull());
        QImage boxImage, pointImage;
        for (ObjectRef* ref : {boxRef, pointRef}) {
            QScopedPointer<QStandardItem> treeItem(ref->boneViewProxy(true, nullptr));
            QScopedPointer<QStandardItem> zItem(ref->getZListProxy());
            QVERIFY(!treeItem->icon().isNull());
            QVERIFY(!zItem->icon().isNull());
            (ref == boxRef ? boxImage : pointImage) = zItem->icon().pixmap(16).toImage();
        }
        // Images are compared by content, so sharing one drawing between the two kinds would fail
        // here, as would two null images.
        QVERIFY(boxImage != pointImage);
    }

    // A chain as deep as a big file holds is built with no recursion per bone
    // (the sanitizer build's stack held a few thousand).
    void deepChainFillsEveryLevel()
    {
        const int depth = 20000;
        ModelFixture fixture;
        MainlineKey* key = fixture.addMainlineKey(0);
        // Null for the first bone makes it the root; each later bone hangs under the one before
        // it.
        Object* parent = nullptr;
        ObjectRef* rootRef = nullptr;
        for (int i = 0; i < depth; ++i) {
            Object* bone = fixture.addObject(QStringLiteral("b%1").arg(i), BoneObjectType);
            ObjectRef* ref = fixture.addRef(key, bone, parent);
            if (!rootRef)
                rootRef = ref;
            parent = bone;
        }
        QStandardItemModel model;
        QStandardItem* top = rootRef->boneViewProxy(false, nullptr);
        model.appendRow(top);
        int levels = 0;
        // Walks down by loop because shape and allItems recurse once per level and would use up
        // the stack at this depth. Level n must show "b" followed by n, so the count also proves
        // that none is skipped.
        for (QStandardItem* item = top; item; item = item->rowCount() ? item->child(0) : nullptr) {
            QCOMPARE(item->text(), QStringLiteral("b%1").arg(levels));
            ++levels;
        }
        QCOMPARE(levels, depth);
        // Refilling has to cope with the same depth as building.
        QCOMPARE(rootRef->boneViewProxy(false, top), top);
    }
};

QTEST_MAIN(TestReferenceViewItems)
#include "tst_referenceviewitems.moc"
