#include <QtTest>
#include <QUndoStack>

#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entityinfo.h"
#include "model/fileinfo.h"
#include "document/commands/payloads/mainkeytweeninfochangecommand.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "document/commands/payloads/timeilnekeyentityinfochangecommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/payloads/timekeytweeninfochangecommand.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

class TestKeyPayloadCommands : public QObject
{
    Q_OBJECT

private slots:
    void curveCommandsNameTheChange()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        MainlineKey* mainKey = fixture.addMainlineKey(0);
        fixture.addRef(mainKey, sprite);
        TimelineKey* key = fixture.addKey(sprite, 0);
        const TweenInfo bezier = TweenInfo::createBezier(0.25, 0.1, 0.25, 1.0);

        stack.push(new TimeKeyTweenInfoChangeCommand(*key, bezier));
        stack.push(new MainKeyTweenInfoChangeCommand(*mainKey, TweenInfo(0.5)));
        QCOMPARE(stack.text(0), QStringLiteral("Key speed curve changed from linear to bezier"));
        QCOMPARE(stack.text(1), QStringLiteral("Key speed curve changed from linear to quadratic"));
        QVERIFY(key->tweenInfo().isBezier());
        QVERIFY(mainKey->tweenInfo().isQuadratic());

        stack.undo();
        stack.undo();
        QVERIFY(key->tweenInfo().isLinear());
        QVERIFY(mainKey->tweenInfo().isLinear());
        stack.redo();
        stack.redo();
        QVERIFY(key->tweenInfo() == bezier);
        QVERIFY(mainKey->tweenInfo().isQuadratic());
    }

    void transformIsStoredNormalised()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addMainlineKey(0);
        TimelineKey* key = fixture.addKey(sprite, 0, transform(5, 6, 10));

        stack.push(new TimeKeyDisplayInfoChangeCommand(*key, transform(1, 2, 30, -1, -1), false));
        COMPARE_TRANSFORM(key->displayInfo(), transform(1, 2, -150, 1, 1));
        stack.undo();
        COMPARE_TRANSFORM(key->displayInfo(), transform(5, 6, 10));
        stack.redo();
        COMPARE_TRANSFORM(key->displayInfo(), transform(1, 2, -150, 1, 1));
    }

    // A key deleted after the push is found by its address again once it is rebuilt.
    void keyThatIsGoneIsLeftAlone()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addMainlineKey(0);
        TimelineKey* key = fixture.addKey(sprite, 0, transform(5, 6));
        Timeline* timeline = fixture.timelineOf(sprite);

        stack.push(new TimeKeyDisplayInfoChangeCommand(*key, transform(7, 8), true));
        EntityInfo payload;
        payload.setTimeRatio(0.5);
        stack.push(new TimelineKeyEntityInfoChangeCommand(*key, payload, true));
        delete key;
        QCOMPARE(timeline->keyCount(), 0);
        stack.undo();
        stack.undo();
        stack.redo();
        QCOMPARE(timeline->keyCount(), 0);

        // A key rebuilt at the same place is the key the address names.
        TimelineKey* rebuilt = fixture.addKey(sprite, 0, transform(1, 1));
        stack.undo();
        QCOMPARE(rebuilt->entityInfo().timeRatio(), 0.0);
        stack.undo();
        COMPARE_TRANSFORM(rebuilt->displayInfo(), transform(5, 6));
        stack.redo();
        stack.redo();
        COMPARE_TRANSFORM(rebuilt->displayInfo(), transform(7, 8));
        QCOMPARE(rebuilt->entityInfo().timeRatio(), 0.5);
    }

    void imageChangeFollowsDefaultPivot()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        File* centred = new File(QStringLiteral("a.png"));
        File* corner = new File(QStringLiteral("b.png"));
        folder->appendFile(centred);
        folder->appendFile(corner);
        centred->setPivotPoint(0.5, 0.5);
        corner->setPivotPoint(0.0, 1.0);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addMainlineKey(0);
        TimelineKey* key = fixture.addKey(sprite, 0);
        key->fileInfo() = FileInfo(centred);
        key->displayInfo().setPivotFile(centred);
        key->displayInfo().setDefaultPivotFlag(true);

        stack.push(new TimeKeyFileInfoChangeCommand(*key, FileInfo(corner)));
        QCOMPARE(key->fileInfo().file(false), corner);
        QCOMPARE(key->displayInfo().pivotX(false), 0.0);
        QCOMPARE(key->displayInfo().pivotY(false), 1.0);
        stack.undo();
        QCOMPARE(key->fileInfo().file(false), centred);
        QCOMPARE(key->displayInfo().pivotX(false), 0.5);
        QCOMPARE(key->displayInfo().pivotY(false), 0.5);
    }
};

QTEST_MAIN(TestKeyPayloadCommands)
#include "tst_keypayloadcommands.moc"
