/*
 * Changes the default pivot of an image file and checks that sprite keys following it are shifted
 * so that the picture stays where it was, while other keys are left alone. Scene builds a document
 * with one file and one bone; its changePivot pushes the pivot command and then walks the keys in
 * portions until none are left, all within one undo macro. The shifts depend on the global
 * EditorContext::mainScene, which Scene sets when built and clears when destroyed. The larger test
 * compares a walk in portions with one in a single go over the same keys.
 */
#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/pivotwalk.h"
#include "model/entity.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

namespace {

// Width and height differ, so swapping the axes in a pivot calculation changes the result.
const int IMAGE_WIDTH = 100;
const int IMAGE_HEIGHT = 50;

// The image's corner (pivot space 0, 0) on the canvas.
QPointF worldCorner(TimelineKey* key, const DisplayInfo& parentWorld)
{
    // The key is first brought from the bone's space to the canvas. Seen from the pivot point the
    // corner lies at minus pivot times size: pivot (0, 0) gives (0, 0), pivot (0.5, 1.0) gives
    // (-50, -50) for the 100 by 50 image.
    const DisplayInfo& own = key->displayInfo();
    const DisplayInfo world = own.unmapFromParentInfo(parentWorld);
    return world.unmapPointFromSelf(-own.pivXConst() * IMAGE_WIDTH, -own.pivYConst() * IMAGE_HEIGHT);
}

// Positions pass through rotation and scaling, so they are compared per axis with a small absolute
// tolerance rather than exactly.
bool near(const QPointF& a, const QPointF& b)
{
    return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9;
}

// A rotated, scaled bone holding sprites that show one image file.
struct Scene
{
    Scene() : fixture(&stack)
    {
        // The pointer is global: building a second Scene takes it over from the first.
        EditorContext::mainScene = &canvas;
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        file = new File(QStringLiteral("a.png"));
        folder->appendFile(file);
        // The picture is made in memory, which gives the file a size without an image on disk.
        QPixmap picture(IMAGE_WIDTH, IMAGE_HEIGHT);
        picture.fill(Qt::blue);
        file->setPixmap(picture);
        // The same pivot that addSprite gives its keys, so at the start the keys agree with the
        // file.
        file->setPivotPoint(0.0, 0.0);

        arm = fixture.addObject("arm", BoneObjectType);
        key = fixture.addMainlineKey(0);
        fixture.addRef(key, arm);
        // Turned and unevenly scaled, so the place check covers more than a parent that changes
        // nothing.
        fixture.addKey(arm, 0, transform(10, 20, 30, 2, 1.5));
    }
    // The canvas goes with this object, so the global pointer must not outlive it.
    ~Scene() { EditorContext::mainScene = nullptr; }

    // A sprite under the bone; follows the file's pivot through the link, the flag, both or neither.
    TimelineKey* addSprite(const QString& name, bool link, bool flag, ObjectType type = SpriteObjectType)
    {
        Object* sprite = fixture.addObject(name, type);
        fixture.addRef(key, sprite, arm);
        TimelineKey* spriteKey = fixture.addKey(sprite, 0, transform(5, 7, 15));
        spriteKey->fileInfo() = FileInfo(file);
        // Set to the file's values even for a key that does not follow the file: the link or the
        // flag decides that, not equal numbers.
        spriteKey->displayInfo().setPivot(0.0, 0.0, false);
        if (link)
            spriteKey->displayInfo().setPivotFile(file);
        spriteKey->displayInfo().setDefaultPivotFlag(flag);
        return spriteKey;
    }

    DisplayInfo boneWorld()
    {
        // Must come before the read, as currentInfo holds what the last update worked out.
        key->updateCurrentInfo(true);
        return key->refFromId(arm->id(), -1)->currentInfo();
    }

    // One step on into: the pivot, then the shifts in walks of keys keys; answers the walks taken.
    int changePivot(double x, double y, int keys = 1000, QUndoStack* into = nullptr)
    {
        QUndoStack* target = into ? into : &stack;
        // Lives until the return, so the pivot and the shifts of every walk form one undo step on
        // the target stack.
        UndoMacroGuard step(target, QStringLiteral("changed default pivot point for file: a.png"));
        target->push(new ChangeDefaultPivotPointCommand(file, x, y));
        PivotWalk walk;
        int walks = 1;
        // A true result means the walk has to be called again; walk carries the position from one
        // call to the next. The last call, which returns false, is counted by starting at 1.
        while (fixture.document.shiftKeysForDefaultPivot(file, walk, keys, target))
            ++walks;
        visited = walk.visited;
        return walks;
    }

    // Declared before the fixture, so stack and canvas exist when it is built and are destroyed
    // after it.
    QUndoStack stack;
    KelvaneCanvasScene canvas;
    ModelFixture fixture;
    File* file = nullptr;
    Object* arm = nullptr;
    MainlineKey* key = nullptr;
    int visited = 0;
};

}

namespace {

// Seven sprite keys over two entities: two under the bone of the first animation (one
// with a pivot of its own), an empty animation, a third animation with one line of two
// keys and a second entity with three lines of one key; the rest follow the file.
QVector<TimelineKey*> spread(Scene& scene)
{
    // Moves fixture.entity and fixture.animation on to the second entity as it goes, so afterwards
    // they no longer mean the ones Scene began with. The result is in order of creation: hand,
    // own, foot at 0, foot at 100, lid, side, base.
    ModelFixture& fixture = scene.fixture;
    QVector<TimelineKey*> sprites{scene.addSprite("hand", true, true), scene.addSprite("own", false, false)};
    auto loose = [&](const QString& name, int time) {
        // Reusing an object of that name is what puts both foot keys on one line instead of two.
        Object* object = fixture.entity->objectFromName(name);
        if (!object)
            object = fixture.addObject(name, SpriteObjectType);
        TimelineKey* key = fixture.addKey(object, time, transform(3, 4, 25));
        key->fileInfo() = FileInfo(scene.file);
        key->displayInfo().setPivot(0.0, 0.0, false);
        key->displayInfo().setPivotFile(scene.file);
        sprites << key;
    };
    fixture.entity->appendAnimation(new Animation(QStringLiteral("empty")));
    // Keys are added to fixture.animation, so changing it directs the next loose sprites there.
    fixture.animation = new Animation(QStringLiteral("walk"));
    fixture.entity->appendAnimation(fixture.animation);
    loose(QStringLiteral("foot"), 0);
    loose(QStringLiteral("foot"), 100);
    fixture.entity = new Entity(true);
    fixture.document.appendEntity(fixture.entity, -1);
    fixture.animation = fixture.entity->animation(0);
    for (const char* name : {"lid", "side", "base"})
        loose(QString::fromLatin1(name), 0);
    return sprites;
}

}

class TestDefaultPivot : public QObject
{
    Q_OBJECT

private slots:
    void followingSpritesKeepTheirPlace_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("flag");
        QTest::newRow("linked to the file") << true << false;
        QTest::newRow("image and flag") << false << true;
        QTest::newRow("both") << true << true;
    }

    void followingSpritesKeepTheirPlace()
    {
        QFETCH(bool, link);
        QFETCH(bool, flag);
        Scene scene;
        TimelineKey* sprite = scene.addSprite("hand", link, flag);
        // A copy by value, as the key itself is about to change.
        const DisplayInfo before = sprite->displayInfo();
        const QPointF corner = worldCorner(sprite, scene.boneWorld());

        scene.changePivot(0.5, 1.0);
        QCOMPARE(sprite->displayInfo().pivXConst(), 0.5);
        QCOMPARE(sprite->displayInfo().pivYConst(), 1.0);
        // The pivot moved within the image, so the position has to make up for it.
        QVERIFY(sprite->displayInfo().x() != before.x());
        QVERIFY2(near(worldCorner(sprite, scene.boneWorld()), corner),
                 qPrintable(describe(sprite->displayInfo())));
        QCOMPARE(sprite->displayInfo().angle(), before.angle());

        // One undo takes back both the shift and the file's pivot, since they share a macro.
        scene.stack.undo();
        COMPARE_TRANSFORM(sprite->displayInfo(), before);
        QCOMPARE(sprite->displayInfo().pivXConst(), 0.0);
        QCOMPARE(scene.file->defaultPivotX(), 0.0);
        scene.stack.redo();
        QVERIFY(near(worldCorner(sprite, scene.boneWorld()), corner));
        QCOMPARE(scene.file->defaultPivotY(), 1.0);
    }

    void keysWithTheirOwnPivotOrOfOtherKindsAreLeftAlone()
    {
        Scene scene;
        TimelineKey* own = scene.addSprite("own", false, false);
        // Linked and flagged like a sprite that follows the file; the object type alone keeps this
        // key and the point out.
        TimelineKey* box = scene.addSprite("box", true, true, BoxObjectType);
        TimelineKey* point = scene.addSprite("point", true, true, PointObjectType);
        const DisplayInfo ownBefore = own->displayInfo();
        const DisplayInfo boxBefore = box->displayInfo();
        const DisplayInfo pointBefore = point->displayInfo();

        scene.changePivot(0.5, 0.5);
        COMPARE_TRANSFORM(own->displayInfo(), ownBefore);
        COMPARE_TRANSFORM(box->displayInfo(), boxBefore);
        COMPARE_TRANSFORM(point->displayInfo(), pointBefore);
        // The macro holds only the pivot change.
        QCOMPARE(scene.stack.count(), 1);
        QCOMPARE(scene.stack.command(0)->childCount(), 1);
    }

    // A walk stops after the keys it may see and goes on from there, through entities,
    // animations and lines (empty ones among them), to the result of a walk in one go; the
    // commands go to the stack it is given, and undoing them there puts every key back.
    void walkResumesWhereItStopped_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("walks");
        // A walk that uses up its keys asks for another without looking ahead. So 7 keys taken 1
        // at a time need 8 walks, the last finding nothing, and 7 at a time need 2; taken 3 at a
        // time they go 3, 3, 1 and the third walk sees the end.
        QTest::newRow("one key a walk") << 1 << 8;
        QTest::newRow("two") << 2 << 4;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("exactly all") << 7 << 2;
        QTest::newRow("more than all") << 1000 << 1;
    }
    void walkResumesWhereItStopped()
    {
        QFETCH(int, keys);
        QFETCH(int, walks);
        Scene inOneGo;
        const QVector<TimelineKey*> expected = spread(inOneGo);
        // Done before the next Scene is built, while this one's canvas is still the main scene.
        inOneGo.changePivot(0.5, 1.0);

        Scene scene;
        const QVector<TimelineKey*> sprites = spread(scene);
        // The key with its own pivot counts too: it is visited, just not shifted.
        QCOMPARE(scene.fixture.document.spriteKeyCount(), 7);
        QVector<DisplayInfo> before;
        for (TimelineKey* sprite : sprites)
            before << sprite->displayInfo();
        // Declared after the scene, so its commands are freed while the document still exists.
        QUndoStack apart;
        QCOMPARE(scene.changePivot(0.5, 1.0, keys, &apart), walks);
        QCOMPARE(scene.visited, 7);
        QCOMPARE(scene.stack.count(), 0);
        QCOMPARE(apart.count(), 1);
        for (int i = 0; i < sprites.size(); ++i) {
            COMPARE_TRANSFORM(sprites.at(i)->displayInfo(), expected.at(i)->displayInfo());
            QCOMPARE(sprites.at(i)->displayInfo().pivXConst(), expected.at(i)->displayInfo().pivXConst());
        }
        // Index 1 is the key with its own pivot, index 2 the first one that follows the file
        // outside the bone's animation.
        QCOMPARE(sprites.at(1)->displayInfo().pivXConst(), 0.0);
        QCOMPARE(sprites.at(2)->displayInfo().pivXConst(), 0.5);
        apart.undo();
        for (int i = 0; i < sprites.size(); ++i)
            COMPARE_TRANSFORM(sprites.at(i)->displayInfo(), before.at(i));
        QCOMPARE(scene.file->defaultPivotX(), 0.0);
    }

    void withoutACanvasOnlyThePivotChanges()
    {
        Scene scene;
        TimelineKey* sprite = scene.addSprite("hand", true, true);
        const DisplayInfo before = sprite->displayInfo();
        // Taken away after the scene is built; the pivot command still works, but the walk leaves
        // the keys as they are.
        EditorContext::mainScene = nullptr;
        scene.changePivot(0.5, 0.5);
        COMPARE_TRANSFORM(sprite->displayInfo(), before);
        QCOMPARE(scene.file->defaultPivotX(), 0.5);
    }
};

QTEST_MAIN(TestDefaultPivot)
#include "tst_defaultpivot.moc"
