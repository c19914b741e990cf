/*
 * Checks the undoable changes to a key's payload: its speed curve, its transform, its image and
 * its sub-entity ratio. Some tests push a command onto the stack by hand, others call the key's
 * own change method and look at what lands on the stack. Several compare a text snapshot of the
 * key taken before the change with ones taken after undo and redo, so a side effect beyond the
 * changed value shows up too. The last test covers keys for which no undo stack can be reached.
 */
#include <QtTest>
#include <QJsonDocument>
#include <QUndoStack>

#include <memory>

#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entityinfo.h"
#include "model/fileinfo.h"
#include "document/commands/payloads/mainkeytweeninfochangecommand.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/objectref.h"
#include "document/commands/payloads/timeilnekeyentityinfochangecommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "document/commands/payloads/timekeyfileinfochangecommand.h"
#include "document/commands/payloads/timekeytweeninfochangecommand.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

namespace {

// The type name comes first and the constants follow, so two curves of one type still differ when
// a single constant does, as with a bezier ending in 1.0 and one ending in 0.9.
QVariantList curveState(const TweenInfo& curve)
{
    QVariantList state{curve.curveTypeString()};
    for (int i = 0; i < curve.cCount(); ++i)
        state << curve.cAt(i);
    return state;
}

// Everything a key holds, as text that names the difference when a comparison fails.
QByteArray keyState(TimelineKey& key)
{
    QVariantMap record;
    // The sprite form is asked for outright, whatever object the key belongs to. Writing also
    // stores the wrapped angle in the key, -30 becoming 330, so taking a snapshot is not a pure
    // read and the key cannot be const.
    key.writeJsonInfo(record, SpriteObjectType, nullptr);
    // The call above fills a single "object" member with image and transform. Curve, time, ids and
    // the pivot flag are added beside it, or a command that damaged one of them would go
    // unnoticed.
    record.insert(QStringLiteral("curve"), curveState(key.tweenInfo()));
    record.insert(QStringLiteral("time"), key.time(true));
    record.insert(QStringLiteral("id"), key.id());
    record.insert(QStringLiteral("mainKeyId"), key.mainKeyId());
    record.insert(QStringLiteral("defaultPivot"), key.displayInfo().defaultPivotFlag());
    // QVariantMap keeps its keys sorted, so equal contents give equal bytes whatever the order of
    // insertion.
    return QJsonDocument::fromVariant(record).toJson(QJsonDocument::Compact);
}

QByteArray keyState(MainlineKey& key)
{
    QVariantMap record;
    record.insert(QStringLiteral("curve"), curveState(key.tweenInfo()));
    record.insert(QStringLiteral("time"), key.currentTime());
    record.insert(QStringLiteral("id"), key.id());
    record.insert(QStringLiteral("appended"), key.appendFlag());
    record.insert(QStringLiteral("linkedKeys"), key.childTimeKeyCount());
    QVariantList refs;
    // References are stored by position as pairs of object id and parent id, so a lost, reordered
    // or re-parented reference changes the text.
    for (int i = 0; i < key.refCount(); ++i)
        refs << QVariantList{key.ref(i)->objectId(), key.ref(i)->parentId()};
    record.insert(QStringLiteral("refs"), refs);
    return QJsonDocument::fromVariant(record).toJson(QJsonDocument::Compact);
}

// One sprite with a key at 0 under a mainline key at 0, and two images.
struct SpriteScene
{
    // The stack may be null, which gives a document without undo. Image, pivot file and pivot flag
    // are set straight on the key and not through commands, so a test starts with an empty stack.
    explicit SpriteScene(QUndoStack* stack) : fixture(stack)
    {
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        centred = new File(QStringLiteral("a.png"));
        corner = new File(QStringLiteral("b.png"));
        folder->appendFile(centred);
        folder->appendFile(corner);
        // The two images get different pivots, (0.5, 0.5) and (0, 1), so that a change of image is
        // visible in the pivot of a key that follows it.
        centred->setPivotPoint(0.5, 0.5);
        corner->setPivotPoint(0.0, 1.0);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        mainKey = fixture.addMainlineKey(0);
        fixture.addRef(mainKey, sprite);
        key = fixture.addKey(sprite, 0, transform(5, 6, 10));
        key->fileInfo() = FileInfo(centred);
        key->displayInfo().setPivotFile(centred);
        key->displayInfo().setDefaultPivotFlag(true);
    }

    ModelFixture fixture;
    // These are plain pointers that the scene does not delete itself; use them only while the
    // scene is alive.
    MainlineKey* mainKey = nullptr;
    TimelineKey* key = nullptr;
    File* centred = nullptr;
    File* corner = nullptr;
};

}

// Lets TweenInfo travel inside a QVariant, which the curve columns and QFETCH below depend on. The
// macro specialises a Qt template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TweenInfo)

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

        // The stack takes ownership of the command, and push() runs its redo() at once, so the key
        // already has the new curve on the next line.
        stack.push(new TimeKeyTweenInfoChangeCommand(*key, bezier));
        // One constant makes a quadratic curve, hence the name expected in the second text.
        stack.push(new MainKeyTweenInfoChangeCommand(*mainKey, TweenInfo(0.5)));
        QCOMPARE(stack.text(0), QStringLiteral("Key speed curve changed from linear to bezier"));
        QCOMPARE(stack.text(1), QStringLiteral("Key speed curve changed from linear to quadratic"));
        QVERIFY(key->tweenInfo().isBezier());
        QVERIFY(mainKey->tweenInfo().isQuadratic());

        // Undo runs backwards: the first call restores the mainline key, the second the timeline
        // key.
        stack.undo();
        stack.undo();
        QVERIFY(key->tweenInfo().isLinear());
        QVERIFY(mainKey->tweenInfo().isLinear());
        stack.redo();
        stack.redo();
        // Comparing the whole curve, not just its type, catches a redo that brings back a bezier
        // with other handles.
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
        // Scaling by -1 on both axes equals half a turn, so the command stores 30 - 180 = -150
        // degrees with both scales at 1. Undo returns the old transform and redo gives the
        // normalised one again.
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
        // Deleting the key also takes it out of its timeline, while both commands stay on the
        // stack. The undo and redo calls that follow must neither touch the dead key nor create a
        // new one.
        delete key;
        QCOMPARE(timeline->keyCount(), 0);
        stack.undo();
        stack.undo();
        stack.redo();
        QCOMPARE(timeline->keyCount(), 0);

        // A key rebuilt at the same place is the key the address names.
        TimelineKey* rebuilt = fixture.addKey(sprite, 0, transform(1, 1));
        // Two undos and one redo have left the stack just after the first command. This undo
        // therefore acts on the transform, and the rebuilt key still has its default ratio of 0.
        stack.undo();
        QCOMPARE(rebuilt->entityInfo().timeRatio(), 0.0);
        // The stack is already at its start, where undo() does nothing, so the transform checked
        // next is the one set by the previous undo.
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
        // With this flag set the key takes its pivot from its image, which makes the file command
        // below move the pivot too.
        key->displayInfo().setDefaultPivotFlag(true);

        stack.push(new TimeKeyFileInfoChangeCommand(*key, FileInfo(corner)));
        QCOMPARE(key->fileInfo().file(false), corner);
        QCOMPARE(key->displayInfo().pivotX(false), 0.0);
        QCOMPARE(key->displayInfo().pivotY(false), 1.0);
        // One undo has to bring back both the image and the pivot that came with it.
        stack.undo();
        QCOMPARE(key->fileInfo().file(false), centred);
        QCOMPARE(key->displayInfo().pivotX(false), 0.5);
        QCOMPARE(key->displayInfo().pivotY(false), 0.5);
    }

    void keyCurveChanges_data()
    {
        QTest::addColumn<bool>("mainline");
        QTest::addColumn<TweenInfo>("start");
        QTest::addColumn<TweenInfo>("curve");
        QTest::addColumn<QString>("text");

        // The two beziers differ only in their last value, so the "handle moved" rows show that
        // equal type names do not count as equal curves.
        const TweenInfo bezier = TweenInfo::createBezier(0.25, 0.1, 0.25, 1.0);
        const TweenInfo otherBezier = TweenInfo::createBezier(0.25, 0.1, 0.25, 0.9);
        // An empty text marks the rows in which no undo step is expected.
        const QString nothing;
        for (bool mainline : {false, true}) {
            const char* kind = mainline ? "mainline key, " : "timeline key, ";
            QTest::newRow(QByteArray(kind).append("to bezier").constData())
                << mainline << TweenInfo() << bezier << "Key speed curve changed from linear to bezier";
            QTest::newRow(QByteArray(kind).append("bezier handle moved").constData())
                << mainline << bezier << otherBezier << "Key speed curve changed from bezier to bezier";
            // The number of constants picks the type: one gives quadratic, two cubic, three
            // quartic.
            QTest::newRow(QByteArray(kind).append("cubic to quartic").constData())
                << mainline << TweenInfo(0.3, 0.6) << TweenInfo(0.3, 0.6, 0.9)
                << "Key speed curve changed from cubic to quartic";
            QTest::newRow(QByteArray(kind).append("to instant").constData())
                << mainline << TweenInfo(0.5) << TweenInfo::instantInfo()
                << "Key speed curve changed from quadratic to instant";
            QTest::newRow(QByteArray(kind).append("same linear").constData())
                << mainline << TweenInfo() << TweenInfo() << nothing;
            // The second curve is built separately from the same four values, so equality has to
            // be judged by value.
            QTest::newRow(QByteArray(kind).append("same bezier").constData())
                << mainline << bezier << TweenInfo::createBezier(0.25, 0.1, 0.25, 1.0) << nothing;
        }
    }

    // One named step that undo takes back whole; an equal curve pushes nothing.
    void keyCurveChanges()
    {
        QFETCH(bool, mainline);
        QFETCH(TweenInfo, start);
        QFETCH(TweenInfo, curve);
        QFETCH(QString, text);
        QUndoStack stack;
        SpriteScene scene(&stack);
        // A reference into the key itself, so the later comparison with the wanted curve reads the
        // key's current value.
        TweenInfo& keyCurve = mainline ? scene.mainKey->tweenInfo() : scene.key->tweenInfo();
        // Assigned directly, past the undo stack, so the step count below covers only the change
        // under test.
        keyCurve = start;
        auto state = [&] { return mainline ? keyState(*scene.mainKey) : keyState(*scene.key); };
        const QByteArray before = state();

        if (mainline)
            scene.mainKey->changeTweenInfoCommand(curve);
        else
            scene.key->changeTweenInfoCommand(curve);
        if (text.isEmpty()) {
            QCOMPARE(stack.count(), 0);
            QCOMPARE(state(), before);
            return;
        }
        QCOMPARE(stack.count(), 1);
        QCOMPARE(stack.text(0), text);
        QVERIFY(keyCurve == curve);
        const QByteArray after = state();
        stack.undo();
        QCOMPARE(state(), before);
        stack.redo();
        QCOMPARE(state(), after);
    }

    void keyImageChangeIsOneStep()
    {
        QUndoStack stack;
        SpriteScene scene(&stack);
        const QByteArray before = keyState(*scene.key);

        scene.key->changeFileInfoCommand(FileInfo(scene.corner));
        QCOMPARE(stack.count(), 1);
        // Unlike the curve steps, the image step carries no text.
        QCOMPARE(stack.text(0), QString());
        QCOMPARE(scene.key->fileInfo().file(false), scene.corner);
        // The pivot has moved to that of the new image within the same single step.
        QCOMPARE(scene.key->displayInfo().pivotY(false), 1.0);
        const QByteArray after = keyState(*scene.key);
        stack.undo();
        QCOMPARE(keyState(*scene.key), before);
        stack.redo();
        QCOMPARE(keyState(*scene.key), after);
    }

    void keysOutsideAnUndoableDocumentChangeNothing_data()
    {
        QTest::addColumn<bool>("inDocument");
        QTest::newRow("no document") << false;
        QTest::newRow("document without an undo stack") << true;
    }

    void keysOutsideAnUndoableDocumentChangeNothing()
    {
        QFETCH(bool, inDocument);
        // Without a stack the scene's own keys already serve the "document without an undo stack"
        // row.
        SpriteScene scene(nullptr);
        std::unique_ptr<MainlineKey> looseMainKey;
        std::unique_ptr<TimelineKey> looseKey;
        MainlineKey* mainKey = scene.mainKey;
        TimelineKey* key = scene.key;
        if (!inDocument) {
            // The copies belong to no document, as the model() check below confirms, so the change
            // methods have no route to a stack. The unique_ptrs own them.
            looseMainKey.reset(new MainlineKey(*scene.mainKey));
            looseKey.reset(new TimelineKey(*scene.key));
            mainKey = looseMainKey.get();
            key = looseKey.get();
            QVERIFY(!mainKey->model() && !key->model());
        }
        const QByteArray mainKeyBefore = keyState(*mainKey);
        const QByteArray keyBefore = keyState(*key);

        // With no stack to push to, the three change methods must return without altering the key,
        // rather than apply a change that could not be undone.
        mainKey->changeTweenInfoCommand(TweenInfo::instantInfo());
        key->changeTweenInfoCommand(TweenInfo::instantInfo());
        key->changeFileInfoCommand(FileInfo(scene.corner));
        QCOMPARE(keyState(*mainKey), mainKeyBefore);
        QCOMPARE(keyState(*key), keyBefore);
    }
};

QTEST_MAIN(TestKeyPayloadCommands)
#include "tst_keypayloadcommands.moc"
