/*
 * Checks that undoable edits to an animation or a file take effect when pushed and are reversed by
 * undo. Each test builds its own undo stack and model fixture, pushes commands that QUndoStack
 * runs at once through redo, reads the model back, then undoes and reads again. The stack is
 * declared before the fixture that receives its address, so it is destroyed after it. The property
 * test also points the global editor context at a scene of its own, which is cleared between
 * tests.
 */
#include <QSignalSpy>
#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/animation/changeanimationcommand.h"
#include "document/commands/animation/changeanimationproperycommand.h"
#include "document/commands/animation/changeanimationsnappingintervalcommand.h"
#include "document/commands/structure/changedefaultpivotpointcommand.h"
#include "document/commands/animation/changeexportboxcommand.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

class TestPropertyCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, even when a QCOMPARE has returned
    // early. The scene is a local of the test, so the global pointer must not outlive it.
    void cleanup()
    {
        EditorContext::mainScene = nullptr;
    }

    // An interval of 0 must show as 1 both in the undo text and in the value read after undo,
    // although 0 is what the test passes in.
    void snappingIntervalCountsZeroAsOne()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.animation->setName("walk");
        fixture.animation->setSnappingInterval(0);

        stack.push(new ChangeAnimationSnappingIntervalCommand(fixture.animation, 0, 33));
        QCOMPARE(stack.text(0), QStringLiteral("Changed walk interval from 1 to 33"));
        QCOMPARE(fixture.animation->snappingInterval(), 33);
        stack.undo();
        QCOMPARE(fixture.animation->snappingInterval(), 1);
    }

    // Old value, new value, value read back after redo.
    void propertyByCode_data()
    {
        // "value" is handed to the command and, for codes 0 to 3, expected back after redo;
        // "before" is what undo must restore.
        QTest::addColumn<int>("code");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("before");
        QTest::newRow("name, a sibling's") << 0 << QVariant("run") << QVariant("anim");
        QTest::newRow("length") << 1 << QVariant(2500) << QVariant(1000);
        QTest::newRow("looping") << 2 << QVariant(1) << QVariant(0);
        QTest::newRow("loop to") << 3 << QVariant(300) << QVariant(0);
        // No property matches code 7, so both reads yield an invalid QVariant; the row still has
        // to meet the signal counts.
        QTest::newRow("unknown code") << 7 << QVariant(5) << QVariant();
    }
    void propertyByCode()
    {
        QFETCH(int, code);
        QFETCH(QVariant, value);
        QFETCH(QVariant, before);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        // Gives the name row a sibling already called "run", so the rename must go through
        // unchanged despite the duplicate.
        fixture.entity->appendAnimation(new Animation("run"));
        KelvaneCanvasScene scene;
        EditorContext::mainScene = &scene;
        QSignalSpy refreshes(&scene, SIGNAL(refreshAll()));
        QSignalSpy structure(&fixture.document, SIGNAL(entityAnimationStructureChanged()));
        Animation* animation = fixture.animation;
        auto read = [&]() -> QVariant {
            switch (code) {
            case 0: return animation->name();
            case 1: return animation->length();
            case 2: return animation->loopingType();
            case 3: return animation->loopTo();
            default: return QVariant();
            }
        };

        stack.push(new ChangeAnimationProperyCommand(animation, code, value));
        QCOMPARE(read(), code <= 3 ? value : QVariant());
        stack.undo();
        QCOMPARE(read(), before);
        // One push and one undo must each emit both signals once, giving 2, whichever code is
        // used.
        QCOMPARE(refreshes.count(), 2);
        QCOMPARE(structure.count(), 2);
        QCOMPARE(QStringList(fixture.entity->animationNameList()), (QStringList{"anim", "run"}));
    }

    void wholeAnimationSnapshot()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* sprite = fixture.addObject("sprite", SpriteObjectType);
        fixture.addRef(fixture.addMainlineKey(0), sprite);
        fixture.addKey(sprite, 0, transform(1, 2));
        // The copy is taken with one key at 0, before the direct edits below add a key at 500 and
        // set the length to 2000. Taken later, it would leave undo nothing to restore.
        Animation before(*fixture.animation, true);

        fixture.addRef(fixture.addMainlineKey(500), sprite);
        fixture.addKey(sprite, 500, transform(3, 4));
        fixture.animation->setLength(2000);
        stack.push(new ChangeAnimationCommand(&before, fixture.animation, "keys moved"));
        QCOMPARE(stack.text(0), QStringLiteral("keys moved"));
        QCOMPARE(fixture.animation->mainlineKeyCount(), 2);
        QCOMPARE(fixture.animation->length(), 2000);
        stack.undo();
        QCOMPARE(fixture.animation->mainlineKeyCount(), 1);
        QCOMPARE(fixture.animation->length(), 1000);
        // The timeline is looked up by object id after the undo instead of being held from before
        // it.
        Timeline* timeline = fixture.animation->timelineFromObjectId(sprite->id());
        QCOMPARE(timeline->keyCount(), 1);
        COMPARE_TRANSFORM(timeline->key(0)->displayInfo(), transform(1, 2));
        // The restored timeline key must link to the live animation's own mainline key, not to one
        // belonging to the snapshot.
        QCOMPARE(timeline->key(0)->mainKey(), fixture.animation->mainlineKey(0));
        stack.redo();
        QCOMPARE(fixture.animation->timelineFromObjectId(sprite->id())->keyCount(), 2);
    }

    void exportBoxAndDefaultPivot()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Folder* folder = new Folder(QStringLiteral("."));
        fixture.document.appendFolder(folder);
        File* file = new File(QStringLiteral("a.png"));
        folder->appendFile(file);
        file->setPivotPoint(0.5, 0.5);
        fixture.animation->setExportBox(QRect(0, 0, 10, 10));

        stack.push(new ChangeExportBoxCommand(fixture.animation, QRect(-5, -5, 40, 30)));
        stack.push(new ChangeDefaultPivotPointCommand(file, 0.0, 1.0));
        QCOMPARE(stack.text(0), QStringLiteral("change export box size"));
        QCOMPARE(fixture.animation->exportBox(), QRect(-5, -5, 40, 30));
        QCOMPARE(file->defaultPivotY(), 1.0);
        // Undo runs in reverse: the first call reverts the pivot from (0, 1) to (0.5, 0.5), the
        // second the export box.
        stack.undo();
        stack.undo();
        QCOMPARE(fixture.animation->exportBox(), QRect(0, 0, 10, 10));
        QCOMPARE(file->defaultPivotX(), 0.5);
        QCOMPARE(file->defaultPivotY(), 0.5);
    }
};

// Provides a main that runs the private slots. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestPropertyCommands)
#include "tst_propertycommands.moc"
