/*
 * Pushes move and rename commands onto an undo stack and compares the entity's character maps
 * after push, undo and redo. The maps have one-letter names, so their whole order reads as one
 * string such as ABCD, and a map in the wrong place shows in a single comparison.
 */
#include <QtTest>
#include <QUndoStack>

#include "document/commands/charmaps/editcharmapcommand.h"
#include "document/commands/charmaps/movecharactermapcommand.h"
#include "model/entity.h"
#include "support/modelfixture.h"

namespace {

QString mapNames(Entity* entity)
{
    QString names;
    for (const CharacterMap& map : entity->charMaps())
        names += map.name;
    return names;
}

void addMaps(Entity* entity, const QString& names)
{
    for (const QChar name : names) {
        CharacterMap map;
        map.name = name;
        entity->appendCharMap(map, -1);
    }
}

}

class TestCharMapCommands : public QObject
{
    Q_OBJECT

private slots:
    void moveAndUndo_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("moved");
        // The second number is a position in the list before the map is taken out: moving 0 to 3
        // puts A in front of D, so A ends at index 2 and the order is BCAD.
        QTest::newRow("first to position 3") << 0 << 3 << "BCAD";
        QTest::newRow("last to position 1") << 3 << 1 << "ADBC";
        QTest::newRow("right behind itself") << 1 << 2 << "ABCD";
        QTest::newRow("to the end") << 0 << 4 << "BCDA";
        // Four maps have no index 5. The command must leave the order alone, yet stay on the stack
        // with its text, and its undo must change nothing either.
        QTest::newRow("out of range") << 5 << 0 << "ABCD";
    }
    void moveAndUndo()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, moved);
        QUndoStack stack;
        ModelFixture fixture(&stack);
        addMaps(fixture.entity, "ABCD");

        stack.push(new MoveCharacterMapCommand(fixture.entity, from, to));
        QCOMPARE(stack.text(0), QStringLiteral("Character Maps rearranged"));
        QCOMPARE(mapNames(fixture.entity), moved);
        stack.undo();
        QCOMPARE(mapNames(fixture.entity), QStringLiteral("ABCD"));
    }

    // A rename to a name another map holds gets a free name, so undo finds the right map.
    void renameToTakenName()
    {
        QUndoStack stack;
        ModelFixture fixture(&stack);
        addMaps(fixture.entity, "AB");
        // The edit is made on a copy, so the entity's own map is still called B when the command
        // is pushed.
        CharacterMap edited = *fixture.entity->charMapFromName("B");
        edited.name = "A";

        stack.push(new EditCharMapCommand(fixture.entity, "B", edited));
        QCOMPARE(fixture.entity->charMaps().at(0).name, QStringLiteral("A"));
        QCOMPARE(fixture.entity->charMaps().at(1).name, QStringLiteral("A_000"));
        stack.undo();
        QCOMPARE(mapNames(fixture.entity), QStringLiteral("AB"));
        stack.redo();
        QCOMPARE(fixture.entity->charMaps().at(1).name, QStringLiteral("A_000"));
    }
};

QTEST_MAIN(TestCharMapCommands)
#include "tst_charmapcommands.moc"
