/*
 * Pushes each rename command, undoes it and mostly redoes it, with another item holding the wanted
 * name at some point. push() runs the first redo, so the names can be checked right after it.
 * Animations get a numbered suffix when a name is taken, worked out anew in each direction, while
 * entities and objects take the name as given, double or not.
 */
#include <QtTest>
#include <QUndoStack>

#include "document/commands/animation/renameanimationcommand.h"
#include "document/commands/structure/renameentitycommand.h"
#include "document/commands/structure/renameobjectcommand.h"
#include "model/animation.h"
#include "model/entity.h"
#include "model/object.h"
#include "support/modelfixture.h"

class TestRenameCommands : public QObject
{
    Q_OBJECT

private slots:
    void animationGetsAFreeName()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.animation->setName("walk");
        fixture.entity->appendAnimation(new Animation("run"));
        fixture.entity->appendAnimation(new Animation("run_000"));
        Animation* walk = fixture.animation;

        // "run" and "run_000" are both taken, so the first free name is "run_001".
        stack.push(new RenameAnimationCommand(walk, "run"));
        QCOMPARE(walk->name(), QStringLiteral("run_001"));
        QCOMPARE(stack.text(0), QStringLiteral("animation \"walk\" renamed to \"run_001\""));

        // The old name was taken meanwhile.
        fixture.entity->animation(1)->setName("walk");
        // "walk" now belongs to another animation, so the undo settles for "walk_000"; the text
        // stays as the redo wrote it.
        stack.undo();
        QCOMPARE(walk->name(), QStringLiteral("walk_000"));
        QCOMPARE(stack.text(0), QStringLiteral("animation \"walk\" renamed to \"run_001\""));
        // "run" has been given up by the animation now called walk.
        stack.redo();
        QCOMPARE(walk->name(), QStringLiteral("run"));
        // The text follows the name this redo found, not the one of the first.
        QCOMPARE(stack.text(0), QStringLiteral("animation \"walk\" renamed to \"run\""));
    }

    // Two entities of one name: the command acts on the one it was made for.
    void entityIsFoundByRow()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        fixture.entity->setName("hero");
        Entity* second = new Entity;
        fixture.document.appendEntity(second, -1);
        second->setName("hero");

        stack.push(new RenameEntityCommand(second, "villain"));
        QCOMPARE(fixture.entity->name(), QStringLiteral("hero"));
        QCOMPARE(second->name(), QStringLiteral("villain"));
        // Now the first entity bears the new name, and an undo that searched by name would rename
        // it instead of the second.
        fixture.entity->setName("villain");
        stack.undo();
        QCOMPARE(fixture.entity->name(), QStringLiteral("villain"));
        QCOMPARE(second->name(), QStringLiteral("hero"));
        stack.redo();
        QCOMPARE(second->name(), QStringLiteral("villain"));
    }

    void objectIsRenamedAsAsked()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        Object* arm = fixture.addObject("arm", SpriteObjectType);
        fixture.addObject("leg", SpriteObjectType);
        QString name("leg");

        // "leg" is in use by the other object, and still no suffix is added.
        stack.push(new RenameObjectCommand(arm, name));
        QCOMPARE(arm->name(), QStringLiteral("leg"));
        QCOMPARE(stack.text(0), QStringLiteral("Object renamed from arm to leg"));
        stack.undo();
        QCOMPARE(arm->name(), QStringLiteral("arm"));
    }
};

QTEST_MAIN(TestRenameCommands)
#include "tst_renamecommands.moc"
