/*
 * Checks that the canvas scene keeps in step with the model through refreshes, clears, undoable
 * edits, palette previews and mesh building. Apart from the inherit-scale defaults, the tests work
 * on a Stage: they fill its fixture with objects, references and keys, call show() to put the
 * animation on the scene, change the model through a document call or an undo command, and compare
 * what Stage::item finds with the expected pose, row or parent. Items are looked up again after a
 * rebuild, since a pointer taken earlier may no longer be the current one.
 * KelvaneSettings::currentMainEntity and KelvaneWindow::kelx are reached statically, so they are
 * not part of a Stage.
 */
#include <QUndoStack>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "canvas/canvasitems.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "document/commands/refs/deleterefcommand.h"
#include "document/commands/structure/appendobjectastimelinecommand.h"
#include "document/commands/structure/deletetimelinecommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "mesh/segment.h"
#include "mesh/skininfo.h"
#include "model/address.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/fileinfo.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "model/zorderref.h"
#include "support/modelfixture.h"
#include "support/projectfolderfixture.h"
#include "support/scenecanvas.h"

namespace {

// A document with an undo stack on the main canvas, its animation shown by the current instance.
struct Stage : SceneCanvas
{
    // The current instance's item, whichever instance that is now.
    ObjectGraphicsProxy* item(Object* object) const
    {
        // The look-up runs on each call because a clear or refresh can replace the instance and
        // its items. Null covers both no instance and no item for the object, so a test that needs
        // to tell them apart must ask the scene itself.
        EntityInstance* current = scene.entityInstance(-1);
        return current ? current->timelineProxy(object) : nullptr;
    }
    // Whether the canvas shows the object: an item of the current instance, on the scene and visible.
    bool shows(Object* object) const
    {
        // An item that still exists but is hidden or off the scene counts as not shown. Tests of a
        // deleted reference can therefore check the visible result without assuming that the item
        // was destroyed.
        ObjectGraphicsProxy* found = item(object);
        return found && found->scene() == &scene && found->isVisible();
    }
};

}

// Qt Test runs the private slots in order, and a slot with a partner ending in _data once per row
// of that table. The Stage is a local, so scene, model and undo stack start fresh for each run.
class TestSceneSteps : public QObject
{
    Q_OBJECT

private slots:
    // Before show() the scene has no instance, so there is no current main entity. Afterwards the
    // static accessor and the document must both name the fixture's entity.
    void currentMainEntityFollowsTheInstance()
    {
        Stage stage;
        QCOMPARE(KelvaneSettings::currentMainEntity(), nullptr);
        stage.show();
        QCOMPARE(KelvaneSettings::currentMainEntity(), stage.fixture.entity);
        QCOMPARE(stage.fixture.document.currentEntity(), stage.fixture.entity);
    }

    // A key edited behind the canvas's back shows once a door refreshes the scene.
    void refreshesRepose_data()
    {
        // The number selects the branch taken in the test body, and any value other than 0, 1 or 2
        // falls through to fullRefresh.
        QTest::addColumn<int>("door");
        QTest::newRow("settings refreshScene") << 0;
        QTest::newRow("address refreshScene") << 1;
        QTest::newRow("document refreshScene") << 2;
        QTest::newRow("document fullRefresh") << 3;
    }
    void refreshesRepose()
    {
        QFETCH(int, door);
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        f.addRef(f.addMainlineKey(0), sprite);
        TimelineKey* key = f.addKey(sprite, 0, transform(10, 20));
        stage.show();
        QCOMPARE(stage.item(sprite)->pos(), QPointF(10, 20));

        // Only x changes, so the expected pose goes from (10, 20) to (70, 20). A stale item would
        // still stand at x 10.
        key->displayInfo().setX(70);
        if (door == 0)
            emit f.document.sceneChanged(false, false, false, false);
        else if (door == 1)
            f.animation->address().refreshScene();
        else if (door == 2)
            f.document.refreshScene(true, false);
        else
            f.document.fullRefresh();
        // The item is fetched anew here because the fullRefresh row rebuilds the items.
        QCOMPARE(stage.item(sprite)->pos(), QPointF(70, 20));
    }

    // fullRefresh rebuilds the items: a timeline added behind the canvas's back gets one.
    void fullRefreshRebuildsItems()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* first = f.addObject("first", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, first);
        f.addKey(first, 0, transform(1, 1));
        stage.show();
        Object* later = f.addObject("later", SpriteObjectType);
        f.addRef(key, later);
        f.addKey(later, 0, transform(5, 6));
        // Guards the test itself: the model change alone must not create an item, or the check
        // after fullRefresh would prove nothing.
        QVERIFY(!stage.item(later));
        f.document.fullRefresh();
        QVERIFY(stage.shows(later));
        QCOMPARE(stage.item(later)->pos(), QPointF(5, 6));
    }

    // Clearing the shown document must take away the current instance as well as the object items.
    void clearDropsInstancesAndItems()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        f.addRef(f.addMainlineKey(0), sprite);
        f.addKey(sprite, 0);
        stage.show();
        QCOMPARE(stage.scene.objectProxies().size(), 1);
        f.document.clear();
        QCOMPARE(stage.scene.entityInstance(-1), nullptr);
        QVERIFY(stage.scene.objectProxies().isEmpty());

        // Another document's clear leaves the canvas alone.
        ModelFixture other;
        // The first clear left the scene without an instance, so a bare one is added to give the
        // other document's clear something it could wrongly remove.
        stage.scene.appendEntityInstance(new EntityInstance);
        other.document.clear();
        QVERIFY(stage.scene.entityInstance(-1));
    }

    // Undo has to restore the parent link as well as the item, because the sprite's position on
    // the canvas is derived from its bone.
    void deletedReferenceComesBackOnUndo()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, bone);
        ObjectRef* ref = f.addRef(key, sprite, bone);
        // The bone stands at (100, 0) turned by 90 degrees, so the sprite's local (10, 0) becomes
        // (0, 10) and its item lands at (100, 10). A lost parent would leave it at (10, 0).
        f.addKey(bone, 0, transform(100, 0, 90));
        f.addKey(sprite, 0, transform(10, 0));
        stage.show();
        QVERIFY(stage.shows(sprite));
        QCOMPARE(stage.item(sprite)->pos(), QPointF(100, 10));

        // Pushing a command on a QUndoStack runs its redo() at once, so the deletion has already
        // happened on the next line.
        stage.stack.push(new DeleteRefCommand(ref));
        QVERIFY(!stage.shows(sprite));
        QVERIFY(stage.shows(bone));

        stage.stack.undo();
        QVERIFY(stage.shows(sprite));
        QCOMPARE(stage.item(sprite)->pos(), QPointF(100, 10));
        QCOMPARE(stage.item(sprite)->parentProxy(nullptr, false), stage.item(bone));
        stage.stack.redo();
        QVERIFY(!stage.shows(sprite));
    }

    // Timelines are addressed by row, so removing row 0 shifts the ones behind it. The remaining
    // item must move to the new row and back again on undo.
    void deletedTimelineLeavesTheCanvasAndReturns()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* a = f.addObject("a", SpriteObjectType);
        Object* b = f.addObject("b", SpriteObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, a);
        f.addRef(key, b);
        // The x values differ, 1 for a and 2 for b, so an item bound to the wrong timeline would
        // give itself away by its position.
        f.addKey(a, 0, transform(1, 0));
        f.addKey(b, 0, transform(2, 0));
        stage.show();

        stage.stack.push(new DeleteTimelineCommand(f.animation->timelineFromObjectId(a->id())));
        QVERIFY(!stage.shows(a));
        // The item left follows its timeline to row 0.
        QCOMPARE(stage.item(b)->timeline(), f.animation->timeline(0));
        QCOMPARE(stage.item(b)->pos(), QPointF(2, 0));

        stage.stack.undo();
        // With a back in row 0, b is in row 1 again, and its item must point there and not at the
        // restored timeline.
        QCOMPARE(stage.item(b)->timeline(), f.animation->timeline(1));
        QCOMPARE(stage.item(b)->pos(), QPointF(2, 0));
    }

    // Timeline and item must come and go together, but only when the animation changed is the one
    // on the canvas.
    void appendedTimelineGetsAnItemUntilUndone()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* a = f.addObject("a", SpriteObjectType);
        f.addRef(f.addMainlineKey(0), a);
        f.addKey(a, 0);
        // This object gets no reference and no key, so it stays without a timeline until the
        // command adds one.
        Object* added = f.addObject("added", BoxObjectType);
        stage.show();
        const int before = stage.scene.objectProxies().size();

        stage.stack.push(new AppendObjectAsTimelineCommand(f.animation, added, &stage.scene));
        QVERIFY(f.animation->timelineFromObjectId(added->id()));
        QVERIFY(stage.item(added));
        QCOMPARE(stage.scene.objectProxies().size(), before + 1);

        stage.stack.undo();
        QVERIFY(!f.animation->timelineFromObjectId(added->id()));
        QVERIFY(!stage.item(added));
        QCOMPARE(stage.scene.objectProxies().size(), before);

        // An animation the canvas does not show gets no item.
        Animation* hidden = new Animation(QStringLiteral("other"));
        f.entity->appendAnimation(hidden);
        // The command is given the same scene as before, so the unchanged item count shows that it
        // looks at which animation is displayed.
        stage.stack.push(new AppendObjectAsTimelineCommand(hidden, added, &stage.scene));
        QVERIFY(hidden->timelineFromObjectId(added->id()));
        QVERIFY(!stage.item(added));
        QCOMPARE(stage.scene.objectProxies().size(), before);
    }

    // An empty bone timeline goes with its references; its child is re-parented where it
    // stood, and the instance is posed at its time again.
    void emptyTimelinesGoWithTheirItems()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        Object* sprite = f.addObject("sprite", SpriteObjectType);
        // The sprite gets x 10 at time 0 and 10 + 500 / 100 = 15 at time 500, so its position
        // tells which time the instance is posed at. The bone gets references in both mainline
        // keys but no timeline key.
        for (int t : {0, 500}) {
            MainlineKey* key = f.addMainlineKey(t);
            f.addRef(key, bone);
            f.addRef(key, sprite, bone);
            f.addKey(sprite, t, transform(10 + t / 100, 0));
        }
        // Asks for the bone's timeline without adding a key, which is what makes it an empty one
        // for the call below.
        f.timelineOf(bone);
        EntityInstance* instance = stage.show();
        // A time other than 0 is needed: an instance that fell back to the start after the
        // deletion would show the sprite at 10 instead of 15.
        instance->setCurrentTime(500);

        f.animation->deleteEmptyTimelines(true);
        QVERIFY(!f.animation->timelineFromObjectId(bone->id()));
        QVERIFY(!stage.item(bone));
        QCOMPARE(instance->currentTime(false), 500);
        QVERIFY(stage.shows(sprite));
        QCOMPARE(stage.item(sprite)->pos(), QPointF(15, 0));
        QCOMPARE(stage.item(sprite)->parentProxy(nullptr, false), nullptr);

        // Undoes everything on the stack, so the test does not depend on how many steps the
        // deletion was recorded as.
        while (stage.stack.canUndo())
            stage.stack.undo();
        QVERIFY(f.animation->timelineFromObjectId(bone->id()));
        QVERIFY(stage.item(bone));
        QCOMPARE(stage.item(sprite)->parentProxy(nullptr, false), stage.item(bone));
    }

    // The live preview recolours only the images the canvas sprites show.
    void palettePreviewRecoloursShownSprites()
    {
        // Palettes are read from the main window's project folder.
        ProjectFolderFixture project;
        Stage stage;
        ModelFixture& f = stage.fixture;
        // Both lines are needed for the palette to be found: the main window's document must be
        // this one, and its path must lie in the fixture's project folder.
        KelvaneWindow::kelx = &f.document;
        f.document.setFilePath(project.document.filePath());
        // Pixel (1, 0) is the probe. It starts as the second colour here, (0, 200, 0), and the
        // second colour of teal.png turns it into (0, 128, 128).
        const QVector<QRgb> plain{qRgb(200, 0, 0), qRgb(0, 200, 0)};
        project.writeImage(QStringLiteral("shown.png"), ProjectFolderFixture::indexed(plain));
        project.writeImage(QStringLiteral("unshown.png"), ProjectFolderFixture::indexed(plain));
        project.writeImage(QStringLiteral("_palettes/teal.png"),
                           ProjectFolderFixture::indexed({qRgb(9, 9, 9), qRgb(0, 128, 128)}));
        Folder* folder = new Folder(QStringLiteral("."));
        f.document.appendFolder(folder);
        File* shown = new File(QStringLiteral("shown.png"));
        File* unshown = new File(QStringLiteral("unshown.png"));
        folder->appendFile(shown);
        folder->appendFile(unshown);
        for (File* file : {shown, unshown})
            file->refreshPixmapToFile(QString());
        // Kept as the reference for the file no sprite uses, which must still match it pixel for
        // pixel after the swap.
        const QImage original = unshown->pixmap().toImage();
        QCOMPARE(original.pixel(1, 0), qRgb(0, 200, 0));

        Object* sprite = f.addObject("sprite", SpriteObjectType);
        f.addRef(f.addMainlineKey(0), sprite);
        // This key is the only link between the canvas and shown.png, and unshown.png is in the
        // same folder without one.
        f.addKey(sprite, 0)->fileInfo() = FileInfo(shown);
        QStringList palettes{QStringLiteral("teal.png")};
        // Without an instance nothing is recoloured.
        f.document.applyPaletteSwaps(&palettes, true);
        QCOMPARE(shown->pixmap().toImage().pixel(1, 0), qRgb(0, 200, 0));

        stage.show();
        f.document.applyPaletteSwaps(&palettes, true);
        QCOMPARE(shown->pixmap().toImage().pixel(1, 0), qRgb(0, 128, 128));
        QCOMPARE(unshown->pixmap().toImage(), original);
        QStringList none;
        // An empty list ends the preview, so the probe pixel must return from (0, 128, 128) to (0,
        // 200, 0).
        f.document.applyPaletteSwaps(&none, true);
        QCOMPARE(shown->pixmap().toImage().pixel(1, 0), qRgb(0, 200, 0));
    }

    // A mesh made from a sprite lies in its parent bone's frame, so it does not depend on
    // where the bone is posed; a root sprite's mesh lies on the canvas.
    void meshFromSpriteItem()
    {
        // A null item yields corners from which no segment is built, so a caller gets an empty
        // mesh.
        QCOMPARE(SkinInfo(CanvasItems::cornersInParentBone(nullptr), 2, 2).segments.size(), 0);
        QVector<SkinInfo> meshes;
        // The two rounds differ only in the bone's angle. The meshes are stored outside the loop
        // because each Stage ends with its round.
        for (double angle : {0.0, 90.0}) {
            Stage stage;
            ModelFixture& f = stage.fixture;
            Object* bone = f.addObject("bone", BoneObjectType);
            Object* box = f.addObject("box", BoxObjectType);
            MainlineKey* key = f.addMainlineKey(0);
            f.addRef(key, bone);
            f.addRef(key, box, bone);
            f.addKey(bone, 0, transform(300, 40, angle));
            f.addKey(box, 0, transform(20, 0));
            stage.show();
            meshes.append(SkinInfo(CanvasItems::cornersInParentBone(stage.item(box)), 3, 2));
            if (angle == 0.0) {
                ObjectGraphicsProxy* item = stage.item(bone);
                // The bone stands in for a root item here, having no parent itself. In a 2 by 2
                // mesh, vertex (0, 0) is the first corner and vertex (1, 1) the one diagonally
                // opposite, at index 2 of the polygon.
                const SkinInfo root(CanvasItems::cornersInParentBone(item), 2, 2);
                const QPolygonF corners = item->mapToScene(item->boundingRect());
                QCOMPARE(root.vertXY(0, 0, 0), corners.at(0));
                QCOMPARE(root.vertXY(0, 1, 1), corners.at(2));
            }
        }
        const SkinInfo& mesh = meshes.first();
        QCOMPARE(mesh.segXSize(0), 3);
        QCOMPARE(mesh.segYSize(0), 2);
        QCOMPARE(mesh.vertUV(0, 0, 0), QPointF(0, 0));
        // Texture coordinates run from 0 to 1 over the vertices: column 1 of 3 gives 1 / 2 = 0.5,
        // and row 1 of 2 gives 1.
        QCOMPARE(mesh.vertUV(0, 1, 1), QPointF(0.5, 1));
        QCOMPARE(mesh.vertUV(0, 2, 1), QPointF(1, 1));
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 2; ++r) {
                const QPointF a = meshes.at(0).vertXY(0, c, r);
                const QPointF b = meshes.at(1).vertXY(0, c, r);
                // Compared with a tolerance, since going through a 90 degree turn and back leaves
                // rounding errors.
                QVERIFY2(qAbs(a.x() - b.x()) < 1e-6 && qAbs(a.y() - b.y()) < 1e-6, "mesh moved with the bone");
            }
        }
    }

    // A segment's outline follows the canvas item of its bone; without an item the bone frame
    // is the identity.
    void outlineFollowsTheBoneItem_data()
    {
        QTest::addColumn<bool>("posed");
        QTest::addColumn<QPointF>("shift");
        // The bone is moved but not turned, so its frame is a plain shift by (100, 30).
        QTest::newRow("bone item posed") << true << QPointF(100, 30);
        QTest::newRow("no canvas item") << false << QPointF(0, 0);
    }
    void outlineFollowsTheBoneItem()
    {
        QFETCH(bool, posed);
        QFETCH(QPointF, shift);
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        Object* skin = f.addObject("skin", SkinObjectType);
        MainlineKey* key = f.addMainlineKey(0);
        f.addRef(key, bone);
        f.addKey(bone, 0, transform(100, 30));
        Timeline* skinLine = f.timelineOf(skin);
        // Two references share the skin's timeline: this one has no segment index set, while the
        // next is tied to segment 0 and carries the bone as parent. The outline is asked for with
        // this one and must still follow the bone.
        ZRef* whole = key->appendZRef(new ZRef(skinLine), -1);
        ZRef* fragment = new ZRef(skinLine);
        fragment->setSegmentIndex(0);
        key->appendZRef(fragment, -1);
        fragment->setParentId(bone->id(), DisplayInfo(), DisplayInfo(), false, false, nullptr);
        if (posed)
            stage.show();

        const Segment segment = SkinInfo(QPolygonF(QRectF(0, 0, 40, 20)), 2, 2).segments.first();
        // Without a reference there is nothing to place the segment by, and the outline is empty.
        QVERIFY(segment.outline(nullptr, 0, 3).isEmpty());
        const QPolygonF raw = segment.canvasOutline(3, nullptr, nullptr);
        const QPolygonF outline = segment.outline(whole, 0, 3);
        // Four edges of 3 points make 12, and the three joints between successive edges count
        // once, which leaves 9.
        QCOMPARE(outline.size(), 4 * 3 - 3);
        QCOMPARE(outline.size(), raw.size());
        for (int i = 0; i < raw.size(); ++i) {
            const QPointF expected = raw.at(i) + shift;
            QVERIFY2(qAbs(outline.at(i).x() - expected.x()) < 1e-6 && qAbs(outline.at(i).y() - expected.y()) < 1e-6,
                     qPrintable(QStringLiteral("point %1").arg(i)));
        }
    }

    // Bones, sub-entities and skins start out not inheriting scale; a choice made on the
    // object survives re-binding its item.
    void inheritScaleDefaultsByType_data()
    {
        // The type is stored as an int, which needs no metatype for the enum, and is cast back in
        // the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("inherits");
        QTest::newRow("bone") << int(BoneObjectType) << false;
        QTest::newRow("sub-entity") << int(SubEntityObjectType) << false;
        QTest::newRow("skin") << int(SkinObjectType) << false;
        QTest::newRow("sprite") << int(SpriteObjectType) << true;
        QTest::newRow("box") << int(BoxObjectType) << true;
    }
    void inheritScaleDefaultsByType()
    {
        QFETCH(int, type);
        QFETCH(bool, inherits);
        QCOMPARE(Object(QStringLiteral("made"), ObjectType(type)).inhScale(), inherits);
        // Starting from a sprite, which inherits scale, makes the bone, sub-entity and skin rows
        // prove that changing the type also changes the default.
        Object retyped(QStringLiteral("retyped"), SpriteObjectType);
        retyped.setObjectType(ObjectType(type));
        QCOMPARE(retyped.inhScale(), inherits);
    }
    void inheritScaleChoiceSurvivesRebinding()
    {
        Stage stage;
        ModelFixture& f = stage.fixture;
        Object* bone = f.addObject("bone", BoneObjectType);
        f.addRef(f.addMainlineKey(0), bone);
        f.addKey(bone, 0);
        stage.show();
        // True is the opposite of a bone's default, so any step below that applied the default
        // again would turn it back to false.
        bone->setInheritScale(true);
        ObjectGraphicsProxy* item = stage.item(bone);
        // Tries three ways of binding again: a new timeline assignment, applying the type, and a
        // full refresh. The item pointer is not used after the last one, which rebuilds the items.
        item->setToTimeline(f.animation->timelineFromObjectId(bone->id()), nullptr);
        item->applyObjectType(true);
        f.document.fullRefresh();
        QVERIFY(bone->inhScale());
    }
};

QTEST_MAIN(TestSceneSteps)
#include "tst_scenesteps.moc"
