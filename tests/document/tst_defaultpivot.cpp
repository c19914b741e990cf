#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/commands/undomacroguard.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/twolevelprogress.h"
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

const int IMAGE_WIDTH = 100;
const int IMAGE_HEIGHT = 50;

// The image's corner (pivot space 0, 0) on the canvas.
QPointF worldCorner(TimelineKey* key, const DisplayInfo& parentWorld)
{
    const DisplayInfo& own = key->displayInfo();
    const DisplayInfo world = own.unmapFromParentInfo(parentWorld);
    return world.unmapPointFromSelf(-own.pivXConst() * IMAGE_WIDTH, -own.pivYConst() * IMAGE_HEIGHT);
}

bool near(const QPointF& a, const QPointF& b)
{
    return qAbs(a.x() - b.x()) < 1e-9 && qAbs(a.y() - b.y()) < 1e-9;
}

// Records, in order, what an operation asks of its progress.
class RecordingProgress : public TwoLevelProgress
{
public:
    void setOverallProgress(int value) override { calls << QStringLiteral("overall %1").arg(value); }
    void setSubProgress(int value) override { calls << QStringLiteral("sub %1").arg(value); }
    void setOverallMaximum(int maximum) override { calls << QStringLiteral("overall maximum %1").arg(maximum); }
    void setSubMaximum(int maximum) override { calls << QStringLiteral("sub maximum %1").arg(maximum); }
    void setOverallText(QString text) override { calls << QStringLiteral("overall text ") + text; }
    void setSubText(QString text) override { calls << QStringLiteral("sub text ") + text; }
    void setAbortButtonVisible(bool visible) override
    {
        calls << (visible ? QStringLiteral("abort shown") : QStringLiteral("abort hidden"));
    }
    bool wasCanceled() const override { return false; }
    void showProgress() override { calls << QStringLiteral("shown"); }

    QStringList calls;
};

// A rotated, scaled bone holding sprites that show one image file.
struct Scene
{
    Scene() : fixture(&stack)
    {
        EditorContext::mainScene = &canvas;
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        file = new File(QStringLiteral("a.png"));
        folder->appendFile(file);
        QPixmap picture(IMAGE_WIDTH, IMAGE_HEIGHT);
        picture.fill(Qt::blue);
        file->setPixmap(picture);
        file->setPivotPoint(0.0, 0.0);

        arm = fixture.addObject("arm", BoneObjectType);
        key = fixture.addMainlineKey(0);
        fixture.addRef(key, arm);
        fixture.addKey(arm, 0, transform(10, 20, 30, 2, 1.5));
    }
    ~Scene() { EditorContext::mainScene = nullptr; }

    // A sprite under the bone; follows the file's pivot through the link, the flag, both or neither.
    TimelineKey* addSprite(const QString& name, bool link, bool flag, ObjectType type = SpriteObjectType)
    {
        Object* sprite = fixture.addObject(name, type);
        fixture.addRef(key, sprite, arm);
        TimelineKey* spriteKey = fixture.addKey(sprite, 0, transform(5, 7, 15));
        spriteKey->fileInfo() = FileInfo(file);
        spriteKey->displayInfo().setPivot(0.0, 0.0, false);
        if (link)
            spriteKey->displayInfo().setPivotFile(file);
        spriteKey->displayInfo().setDefaultPivotFlag(flag);
        return spriteKey;
    }

    DisplayInfo boneWorld()
    {
        key->updateCurrentInfo(true);
        return key->refFromId(arm->id(), -1)->currentInfo();
    }

    void changePivot(double x, double y)
    {
        UndoMacroGuard step(&stack, QStringLiteral("changed default pivot point for file: a.png"));
        stack.push(new ChangeDefaultPivotPointCommand(file, x, y));
        fixture.document.createUndosForDefaultPivotPoints(file);
    }

    void changePivot(double x, double y, TwoLevelProgress* progress)
    {
        UndoMacroGuard step(&stack, QStringLiteral("changed default pivot point for file: a.png"));
        stack.push(new ChangeDefaultPivotPointCommand(file, x, y));
        fixture.document.createUndosForDefaultPivotPoints(file, progress);
    }

    QUndoStack stack;
    KelvaneCanvasScene canvas;
    ModelFixture fixture;
    File* file = nullptr;
    Object* arm = nullptr;
    MainlineKey* key = nullptr;
};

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
        const DisplayInfo before = sprite->displayInfo();
        const QPointF corner = worldCorner(sprite, scene.boneWorld());

        scene.changePivot(0.5, 1.0);
        QCOMPARE(sprite->displayInfo().pivXConst(), 0.5);
        QCOMPARE(sprite->displayInfo().pivYConst(), 1.0);
        QVERIFY(sprite->displayInfo().x() != before.x());
        QVERIFY2(near(worldCorner(sprite, scene.boneWorld()), corner),
                 qPrintable(describe(sprite->displayInfo())));
        QCOMPARE(sprite->displayInfo().angle(), before.angle());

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

    // Entity by entity, counted from 0, and animation by animation within it;
    // without a progress the shift is the same.
    void progressShowsEntitiesAndAnimations()
    {
        Scene scene;
        TimelineKey* sprite = scene.addSprite("hand", true, true);
        Entity* hero = scene.fixture.entity;
        hero->setName(QStringLiteral("hero"));
        scene.fixture.animation->setName(QStringLiteral("idle"));
        hero->appendAnimation(new Animation(QStringLiteral("walk")));
        Entity* crate = new Entity(true);
        scene.fixture.document.appendEntity(crate, -1);
        crate->setName(QStringLiteral("crate"));
        crate->animation(0)->setName(QStringLiteral("still"));
        const QString shifting =
            QStringLiteral("overall text Shifting existing sprites to retain position with the new point in entity");

        RecordingProgress progress;
        scene.changePivot(0.5, 1.0, &progress);
        QCOMPARE(progress.calls, QStringList({"overall maximum 2", "abort hidden", "shown", shifting + "hero",
                                              "overall 0", "sub maximum 2", "sub text animation: idle", "sub 0",
                                              "sub text animation: walk", "sub 1", shifting + "crate", "overall 1",
                                              "sub maximum 1", "sub text animation: still", "sub 0"}));
        const DisplayInfo shifted = sprite->displayInfo();
        QCOMPARE(shifted.pivXConst(), 0.5);

        scene.stack.undo();
        scene.changePivot(0.5, 1.0, nullptr);
        COMPARE_TRANSFORM(sprite->displayInfo(), shifted);
        QCOMPARE(sprite->displayInfo().pivXConst(), 0.5);
    }

    void withoutACanvasOnlyThePivotChanges()
    {
        Scene scene;
        TimelineKey* sprite = scene.addSprite("hand", true, true);
        const DisplayInfo before = sprite->displayInfo();
        EditorContext::mainScene = nullptr;
        scene.changePivot(0.5, 0.5);
        COMPARE_TRANSFORM(sprite->displayInfo(), before);
        QCOMPARE(scene.file->defaultPivotX(), 0.5);
    }
};

QTEST_MAIN(TestDefaultPivot)
#include "tst_defaultpivot.moc"
