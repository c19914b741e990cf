/*
 * Pushes the refresh and sort commands onto a real undo stack and counts the scene's refreshAll()
 * signals. Each kind stands twice around a change, made with false before it and with true after
 * it, because undo walks the same list backwards and then needs the other one at its end. The
 * scene is reached through the static EditorContext::mainScene, so a test sets that before it
 * pushes anything.
 */
#include <QSignalSpy>
#include <QtTest>
#include <QUndoStack>

#include "canvas/editorcontext.h"
#include "canvas/kelvanecanvasscene.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/keys/sortkeyscommand.h"
#include "document/commands/undomacroguard.h"
#include "model/animation.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "support/modelfixture.h"

class TestRefreshCommands : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, even a failed one: the scene is a local of the test, so the static
    // pointer would dangle.
    void cleanup()
    {
        EditorContext::mainScene = nullptr;
    }

    // Keys are moved out of order inside the macro; the views refresh once
    // per direction and the keys come out sorted both ways.
    void macroRefreshesAndSortsOnce()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        KelvaneCanvasScene scene;
        EditorContext::mainScene = &scene;
        QSignalSpy refreshes(&scene, SIGNAL(refreshAll()));
        MainlineKey* early = fixture.addMainlineKey(0);
        MainlineKey* late = fixture.addMainlineKey(500);

        struct MoveKey : QUndoCommand
        {
            MoveKey(MainlineKey* key, int from, int to) : key(key), from(from), to(to) {}
            void redo() override { key->setCurrentTime(to, true, true); }
            void undo() override { key->setCurrentTime(from, true, true); }
            MainlineKey* key;
            int from;
            int to;
        };
        {
            // Leaving this block closes the macro, so the five pushes make one step on the stack.
            UndoMacroGuard step(&stack, "moved");
            stack.push(new RefreshTimelineCommand(&fixture.document, false));
            stack.push(new SortKeysCommand(fixture.animation, false));
            // The move from 0 to 800 passes the late key at 500, so row 0 is wrong until the sort
            // that follows.
            stack.push(new MoveKey(early, 0, 800));
            stack.push(new SortKeysCommand(fixture.animation, true));
            stack.push(new RefreshTimelineCommand(&fixture.document, true));
        }
        QCOMPARE(refreshes.count(), 1);
        QCOMPARE(fixture.animation->mainlineKey(0), late);

        // The children are undone last to first: the sort made with false runs after the key is
        // back at 0.
        stack.undo();
        QCOMPARE(refreshes.count(), 2);
        QCOMPARE(fixture.animation->mainlineKey(0), early);
        stack.redo();
        QCOMPARE(refreshes.count(), 3);
        QCOMPARE(fixture.animation->mainlineKey(0), late);
        QCOMPARE(stack.count(), 1);
    }

    void sortWithoutAnimationDoesNothing()
    {
        QUndoStack stack;
        stack.push(new SortKeysCommand(nullptr, true));
        stack.push(new SortKeysCommand(nullptr, true));
        stack.undo();
        stack.redo();
        // Equal neighbours are neither merged nor dropped.
        QCOMPARE(stack.count(), 2);
    }
};

QTEST_MAIN(TestRefreshCommands)
#include "tst_refreshcommands.moc"
