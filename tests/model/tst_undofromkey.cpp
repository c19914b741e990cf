/*
 * Checks which undo commands Timeline::createUndoFromKey pushes for an edited key, and that
 * undoing and redoing them moves the project between its two states. Each test declares a
 * QUndoStack, then a ModelFixture that takes its address, builds objects and keys through the
 * fixture, and makes the edit. Since QUndoStack runs a command as it is pushed, the new state can
 * be compared straight after the call. Two helpers turn the stack and the timeline into short
 * strings, so a whole expected state fits in one table cell. The canvas scene is shared by the
 * tests and published through EditorContext::mainScene around each one.
 */
#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/keys/appendmainlinekeycommand.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/keys/assignchildkeytomainlinekeycommand.h"
#include "document/commands/keys/linktimelinekeycommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "document/commands/payloads/timelinekeyskininfochangecommand.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "document/commands/payloads/timeilnekeyentityinfochangecommand.h"
#include "document/commands/payloads/timekeydisplayinfochangecommand.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"
#include "support/projectiohelpers.h"

namespace {

// Names the commands in the order they were pushed, so a test checks kind and order in one
// comparison. A command of no listed type becomes "other", which makes an unexpected push show up
// in the string.
QString commandNames(const QUndoStack& stack)
{
    QStringList names;
    // count() covers undone commands too, so the result does not depend on the current undo index.
    for (int i = 0; i < stack.count(); ++i) {
        const QUndoCommand* command = stack.command(i);
        if (dynamic_cast<const TimeKeyDisplayInfoChangeCommand*>(command))
            names << "transform";
        else if (dynamic_cast<const TimelineKeySkinInfoChangeCommand*>(command))
            names << "mesh";
        else if (dynamic_cast<const TimelineKeyEntityInfoChangeCommand*>(command))
            names << "entity";
        else if (dynamic_cast<const AppendMainlineKeyCommand*>(command))
            names << "mainline";
        else if (dynamic_cast<const AppendTimelineKeyCommand*>(command))
            names << "key";
        else if (dynamic_cast<const AssignChildKeyToMainlineKeyCommand*>(command))
            names << "assign";
        else if (dynamic_cast<const LinkTimelineKeyCommand*>(command))
            names << "link";
        else
            names << "other";
    }
    return names.join(' ');
}

// Every key as "time:x", "!" marking one not linked to a mainline key at its time.
QString keys(Timeline* timeline)
{
    QStringList out;
    for (int k = 0; k < timeline->keyCount(); ++k) {
        TimelineKey* key = timeline->key(k);
        MainlineKey* linked = key->mainKey();
        // A link to a mainline key at another time counts as wrong too, so "!" marks both a
        // missing and a misplaced link. With x = 3 at 200 and no link the entry reads "200:3!".
        const bool ok = linked && linked->currentTime() == key->time(true);
        out << QStringLiteral("%1:%2%3").arg(key->time(true)).arg(key->displayInfo().x()).arg(ok ? "" : "!");
    }
    return out.join(' ');
}

}

class TestUndoFromKey : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and each data row, cleanup also
    // after a failed check, so the global pointer is set only while a test runs.
    void init()
    {
        EditorContext::mainScene = &scene;
    }

    void cleanup()
    {
        EditorContext::mainScene = nullptr;
    }

    void pushesWhatTheEditNeeds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withMainlineKey");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<bool>("keyUnlinked");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QString>("after");

        // An object with a linked key at 0; the edit is at 200 with x = 7.
        QTest::newRow("sprite key there")
            << int(SpriteObjectType) << true << true << false << "transform" << "0:0 200:7";
        // A skin edit needs a second command for its mesh, and a sub-entity edit one for its
        // entity values; the sprite above needs only the transform.
        QTest::newRow("skin key there")
            << int(SkinObjectType) << true << true << false << "transform mesh" << "0:0 200:7";
        QTest::newRow("sub-entity key there")
            << int(SubEntityObjectType) << true << true << false << "transform entity" << "0:0 200:7";
        // The transform is changed first and the link pushed after it. The final keys are the same
        // as for a linked key, because the link command removes the "!".
        QTest::newRow("sprite key there without its link")
            << int(SpriteObjectType) << true << true << true << "transform link" << "0:0 200:7";
        // With nothing at 200 three commands are needed, in this order: the mainline key, the
        // timeline key, then the reference that ties them together. The next row already has the
        // mainline key and so drops the first.
        QTest::newRow("bone, nothing there")
            << int(BoneObjectType) << false << false << false << "mainline key assign" << "0:0 200:7";
        QTest::newRow("sprite, mainline key only")
            << int(SpriteObjectType) << true << false << false << "key assign" << "0:0 200:7";
        // Sounds get no mainline keys, in the setup or from the edit, so one command is enough and
        // both keys carry "!".
        QTest::newRow("sound, nothing there")
            << int(SoundObjectType) << false << false << false << "key" << "0:0! 200:7!";
    }

    void pushesWhatTheEditNeeds()
    {
        QFETCH(int, type);
        QFETCH(bool, withMainlineKey);
        QFETCH(bool, withKey);
        QFETCH(bool, keyUnlinked);
        QFETCH(QString, commands);
        QFETCH(QString, after);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* object = fixture.addObject("object", ObjectType(type));
        Timeline* timeline = fixture.timelineOf(object);
        // The mainline key has to exist before the timeline key at the same time, or the key at 0
        // would start out unlinked.
        if (type != SoundObjectType)
            fixture.addMainlineKey(0);
        fixture.addKey(object, 0);
        // A key added before the mainline key at its time stays unlinked.
        if (withKey && keyUnlinked)
            fixture.addKey(object, 200, transform(3, 0));
        if (withMainlineKey)
            fixture.addMainlineKey(200);
        if (withKey && !keyUnlinked)
            fixture.addKey(object, 200, transform(3, 0));
        const QString before = keys(timeline);
        const QByteArray savedBefore = fixture.saved();
        const int mainlineKeys = fixture.animation->mainlineKeyCount();

        // The pivot is set as well as x, so the test can tell whether the edit's other display
        // values arrive in the key.
        TimelineKey edit(transform(7, 0), 200);
        edit.displayInfo().setPivotX(0.25, false);
        timeline->createUndoFromKey(edit, &scene, false, false, false);

        QCOMPARE(commandNames(stack), commands);
        QCOMPARE(keys(timeline), after);
        // Apart from sounds, each row ends with mainline keys at 0 and 200, whether the second
        // came from the setup or from the edit.
        QCOMPARE(fixture.animation->mainlineKeyCount(), type == SoundObjectType ? 0 : 2);
        const double pivot = timeline->key(-1)->displayInfo().pivotX(false);
        // Bones do not take the pivot of the edit: 0.5 is expected for them, while the other types
        // get the 0.25 set above.
        QCOMPARE(pivot, type == BoneObjectType ? 0.5 : 0.25);
        const QByteArray savedAfter = fixture.saved();

        // Undone, the project saves as it did before the edit; redone, as after it.
        stack.setIndex(0);
        QVERIFY2(fixture.saved() == savedBefore, qPrintable(firstDifference(fixture.saved(), savedBefore)));
        QCOMPARE(keys(timeline), before);
        QCOMPARE(fixture.animation->mainlineKeyCount(), mainlineKeys);
        // Redoing runs the same command objects a second time, so it also shows that undo left
        // them able to be applied again.
        stack.setIndex(stack.count());
        QVERIFY2(fixture.saved() == savedAfter, qPrintable(firstDifference(fixture.saved(), savedAfter)));
        QCOMPARE(keys(timeline), after);
    }

    // A key standing at the time without a mainline link is the one changed, and it gets linked.
    void unlinkedKeyAtTheTimeIsChanged()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        Timeline* timeline = fixture.timelineOf(sprite);
        fixture.addRef(fixture.addMainlineKey(0), sprite);
        fixture.addKey(sprite, 0);
        // The id is remembered so that changing this key can be told from deleting it and adding
        // another at the same time.
        const int id = fixture.addKey(sprite, 200, transform(3, 0))->id();
        // The mainline key at 200 comes after the timeline key, which is what leaves the key
        // unlinked although the sprite has a reference there.
        fixture.addRef(fixture.addMainlineKey(200), sprite);
        QCOMPARE(keys(timeline), QStringLiteral("0:0 200:3!"));

        timeline->createUndoFromKey(TimelineKey(transform(7, 0), 200), &scene, false, false, false);
        QCOMPARE(keys(timeline), QStringLiteral("0:0 200:7"));
        QCOMPARE(timeline->key(1)->id(), id);
        // Looking the time up must give the new value as well, not just reading the key by its
        // index.
        QCOMPARE(timeline->displayInfoFromTime(200).x(), 7.0);

        stack.setIndex(0);
        QCOMPARE(keys(timeline), QStringLiteral("0:0 200:3!"));
        stack.setIndex(stack.count());
        QCOMPARE(keys(timeline), QStringLiteral("0:0 200:7"));
    }

    void newSpriteKeyTakesTheImageInForce()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        File* image = new File(QStringLiteral("x.png"));
        folder->appendFile(image);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        Timeline* timeline = fixture.timelineOf(sprite);
        fixture.addRef(fixture.addMainlineKey(0), sprite);
        // The image is put straight into the key at 0, not through a command. The edit at 300
        // names no image, so the new key can only get it from this one.
        fixture.addKey(sprite, 0)->fileInfo() = FileInfo(image);

        timeline->createUndoFromKey(TimelineKey(transform(1, 0), 300), &scene, false, false, false);
        QCOMPARE(timeline->keyCount(), 2);
        QCOMPARE(timeline->key(1)->fileInfo().file(false), image);
    }

    // Without a scene the call must push nothing, both at time 0, where a key stands, and at 300,
    // where a new key would be needed.
    void nothingWithoutScene()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addMainlineKey(0);
        fixture.addKey(sprite, 0);

        fixture.timelineOf(sprite)->createUndoFromKey(TimelineKey(transform(1, 0), 0), nullptr, false, false, false);
        fixture.timelineOf(sprite)->createUndoFromKey(TimelineKey(transform(1, 0), 300), nullptr, false, false, false);
        QCOMPARE(stack.count(), 0);
    }

private:
    // As a member it is built after the application object that QTEST_MAIN creates, and it
    // outlives each test's stack and fixture.
    KelvaneCanvasScene scene;
};

QTEST_MAIN(TestUndoFromKey)
#include "tst_undofromkey.moc"
