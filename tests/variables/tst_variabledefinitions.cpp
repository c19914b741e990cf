/*
 * Checks variable definitions and the value lines that have to follow them when definitions are
 * edited. The first tests cover ValInfo and the look-ups of its collection; the later ones edit
 * the collection of an entity or object and check that the lines of its animations or timelines
 * match, with undo bringing lines and keys back. An edit goes from the collection to the undo
 * stack when its owner has one, and takes effect at once. Uids come from the static counter
 * ValInfo::currentUniqueId, which carries over between tests, so later tests look uids up by name
 * instead of assuming them.
 */
#include <QtTest>

#include "document/commands/variables/editvarcollectioncommand.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"
#include "variablestestdata.h"

using namespace VariablesTestData;

namespace {

const int LENGTH = 1000;

// Keeps the order of the lines, so comparing the result checks order and number as well as the
// uids.
QVector<int> lineIds(const QVector<IntLine>& lines)
{
    QVector<int> ids;
    for (const IntLine& line : lines)
        ids << line.id();
    return ids;
}

void keyInt(ValueLineHolder* holder, int id, int time, int value)
{
    // The key gets its time, together with the holder it is meant for, before it is handed to
    // setKey.
    IntKey key(value);
    key.setTime(time, holder);
    holder->setKey(LineId(VAR_INT, id), &key, LENGTH);
}

}

class TestVariableDefinitions : public QObject
{
    Q_OBJECT

private slots:
    void uidCounter()
    {
        // A given uid at or above the counter moves it to one past that uid, so 12 turns 5 into
        // 13. A uid of -1 draws 13 and leaves 14. The lower uids 3 and 0 are kept as given and do
        // not pull the counter back, which would let later draws repeat uids in use.
        ValInfo::currentUniqueId = 5;
        QCOMPARE(ValInfo(QStringLiteral("a"), 0, VAR_INT, 12).uid(), 12);
        QCOMPARE(ValInfo::currentUniqueId, 13);
        QCOMPARE(ValInfo(QStringLiteral("b"), 0, VAR_INT, -1).uid(), 13);
        QCOMPARE(ValInfo::currentUniqueId, 14);
        QCOMPARE(ValInfo(QStringLiteral("c"), 0, VAR_INT, 3).uid(), 3);
        QCOMPARE(ValInfo(QStringLiteral("d"), 0, VAR_INT, 0).uid(), 0);
        QCOMPARE(ValInfo::currentUniqueId, 14);

        const ValInfo empty;
        // This is also the value that a failed look-up reports, so it can be tested for without a
        // separate flag.
        QCOMPARE(empty.uid(), -32000);
        QCOMPARE(empty.lineType(), VAR_INVALID);
        QVERIFY(!empty.defaultVariant().isValid());
    }

    void defaultValues_data()
    {
        // The type travels as a plain int and is cast back in the test, which spares registering
        // VarType as a metatype.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("number into string") << int(VAR_STRING) << QVariant(5) << QVariant(QStringLiteral("5"));
        QTest::newRow("text into int") << int(VAR_INT) << QVariant(QStringLiteral("abc")) << QVariant(0);
        QTest::newRow("text into float") << int(VAR_FLOAT) << QVariant(QStringLiteral("2.5")) << QVariant(2.5);
        QTest::newRow("float into int") << int(VAR_INT) << QVariant(3.0) << QVariant(3);
        QTest::newRow("other type keeps it") << int(VAR_TAG) << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("x"));
    }

    void defaultValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        ValInfo info(QStringLiteral("v"), value, VarType(type), -1);
        // The constructor keeps the value as given and defaultVariant converts it on request,
        // whereas setDefaultVal converts before storing. For an int given "abc", defaultValue is
        // therefore "abc" at first and 0 after the setter.
        QCOMPARE(info.defaultValue, value);
        QCOMPARE(info.defaultVariant(), stored);
        info.setDefaultVal(value);
        QCOMPARE(info.defaultValue, stored);
    }

    void lookUps()
    {
        ValInfoCollection collection;
        QCOMPARE(collection.infoFromIndex(-1).uid(), -32000);
        collection.addValInfoWithoutUndo(QStringLiteral("s"), QString(), VAR_STRING, 40);
        collection.addValInfoWithoutUndo(QStringLiteral("i"), 1, VAR_INT, 41);
        // The name is already taken, so this one is refused: the count ends at 4, the tag sits at
        // index 2 and "i" keeps its default 1.
        collection.addValInfoWithoutUndo(QStringLiteral("i"), 2, VAR_INT, 42);
        collection.addValInfoWithoutUndo(QStringLiteral("t"), QVariant(), VAR_TAG, 43);
        collection.addValInfoWithoutUndo(QStringLiteral("f"), 1.5, VAR_FLOAT, 44);
        QCOMPARE(collection.infoCount(), 4);
        // Index -1 means the last definition. On the empty collection above, and for index 4 just
        // past the end, an empty ValInfo comes back instead.
        QCOMPARE(collection.infoFromIndex(-1).name, QStringLiteral("f"));
        QCOMPARE(collection.infoFromIndex(4).uid(), -32000);
        QCOMPARE(collection.indexFromId(43), 2);
        QCOMPARE(collection.indexFromId(99), -1);
        // Names are compared with case, so "I" does not find "i".
        QCOMPARE(collection.idFromName(QStringLiteral("I")), -32000);
        QCOMPARE(collection.nameFromId(41), QStringLiteral("i"));
        QCOMPARE(collection.nameFromId(99), QString());
        QCOMPARE(collection.infoFromName(QStringLiteral("i")).defaultValue, QVariant(1));
        QCOMPARE(collection.intDefs().size(), 1);
        QCOMPARE(collection.floatDefs().first().uid(), 44);
        // The tag definition is in none of the three typed lists, which is why they add up to 3 of
        // the 4 definitions. The holder filled below ends up with three lines as well.
        QCOMPARE(collection.stringDefs().size() + collection.intDefs().size() + collection.floatDefs().size(), 3);

        ValueLineHolder holder;
        holder.setValsToCollection(collection);
        QCOMPARE(holder.valLineCount(false, false), 3);
    }

    void entityEditsRefitEveryAnimation()
    {
        // Two animations, so that an edit reaching just the first would be noticed.
        Project project(2);
        ValInfoCollection* definitions = project.entity->variableDefinitions();
        QSignalSpy refreshed(&project.document, &KelxData::refreshVariables);

        definitions->addValInfo(QStringLiteral("hp"), QStringLiteral("12"), VAR_INT, project.entity);
        const int hp = definitions->idFromName(QStringLiteral("hp"));
        // This overload stores the default as it was passed, here as text. The overload taking a
        // ValInfo, used for "mp" below, stores it converted to the number 7.
        QCOMPARE(definitions->infoFromId(hp).defaultValue, QVariant(QStringLiteral("12")));
        QCOMPARE(project.stack.count(), 1);
        QCOMPARE(project.stack.text(0), QStringLiteral("Variable Decleration Changed"));
        QCOMPARE(refreshed.count(), 1);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(lineIds(project.holder(i)->intLines), QVector<int>({hp}));

        project.stack.undo();
        QVERIFY(definitions->isEmpty());
        QVERIFY(project.holder(0)->intLines.isEmpty());
        QVERIFY(project.holder(1)->intLines.isEmpty());
        project.stack.redo();
        QCOMPARE(lineIds(project.holder(1)->intLines), QVector<int>({hp}));

        // The uid 7 that comes with the ValInfo is not adopted. Building it already put the
        // counter above 7, so the newly drawn uid is certain to differ.
        ValInfo fromDialog(QStringLiteral("mp"), QStringLiteral("7"), VAR_INT, 7);
        definitions->addValInfo(fromDialog, project.entity);
        const int mp = definitions->idFromName(QStringLiteral("mp"));
        QVERIFY(mp != 7);
        QCOMPARE(definitions->infoFromId(mp).defaultValue, QVariant(7));

        // The first animation has keys of both variables at the same time and the second has a key
        // of hp alone, so removing hp leaves one with a key and the other without.
        keyInt(project.holder(0), hp, 100, 1);
        keyInt(project.holder(0), mp, 100, 2);
        keyInt(project.holder(1), hp, 900, 3);
        const QString before0 = describe(*project.holder(0));
        const QString before1 = describe(*project.holder(1));

        // Refused edits change nothing and record nothing.
        definitions->addValInfo(QStringLiteral("hp"), 1, VAR_FLOAT, project.entity);
        definitions->removeValInfo(-4, project.entity);
        definitions->renameVal(-4, QStringLiteral("x"), project.entity);
        definitions->editDefaultVal(-4, 1, project.entity);
        // Still just the two additions. Neither the name that is taken nor the unknown uid -4
        // leads to a step on the stack.
        QCOMPARE(project.stack.count(), 2);

        definitions->removeValInfo(hp, project.entity);
        QCOMPARE(lineIds(project.holder(0)->intLines), QVector<int>({mp}));
        // The only key here was on the hp line, so no key is left, yet the line of mp stays even
        // though it is empty.
        QCOMPARE(describe(*project.holder(1)), QStringLiteral("2/-32000:  | 4/%1:  | 6/-32000: ").arg(mp));
        QVERIFY(holderFault(*project.holder(0)).isEmpty());
        project.stack.undo();
        // Undo puts hp back in first place, not at the end, and the snapshots show that its keys
        // return along with the lines.
        QCOMPARE(definitions->infoFromIndex(0).uid(), hp);
        QCOMPARE(describe(*project.holder(0)), before0);
        QCOMPARE(describe(*project.holder(1)), before1);

        // Renaming, even to the same name, is one step that leaves the lines.
        definitions->renameVal(hp, QStringLiteral("hp"), project.entity);
        definitions->editDefaultVal(hp, QStringLiteral("x"), project.entity);
        // The stack held two additions and the undone removal. Pushing the renaming discards the
        // undone step and takes its place, giving 3, and the new default makes 4.
        QCOMPARE(project.stack.count(), 4);
        // "x" is no number, so editing stores 0 for the int. Undo then brings back the original
        // text "12", not a converted 12.
        QCOMPARE(definitions->infoFromId(hp).defaultValue, QVariant(0));
        QCOMPARE(describe(*project.holder(0)), before0);
        project.stack.undo();
        QCOMPARE(definitions->infoFromId(hp).defaultValue, QVariant(QStringLiteral("12")));
    }

    void objectEditsRefitItsTimelines()
    {
        // Three animations, with a timeline for the object in the first and the third, so the
        // second can be given one later.
        Project project(3, {0, 2});
        ValInfoCollection* definitions = project.object->variableDefinitions();
        definitions->addValInfo(QStringLiteral("tint"), QString(), VAR_STRING, project.object);
        const int tint = definitions->idFromName(QStringLiteral("tint"));
        QCOMPARE(project.timeline(0)->valueLines()->stringLines.size(), 1);
        QCOMPARE(project.timeline(2)->valueLines()->stringLines.first().id(), tint);
        // The definition belongs to the object, so the animation's own lines, which follow the
        // entity, gain nothing.
        QVERIFY(project.holder(0)->stringLines.isEmpty());

        StringKey key(QStringLiteral("red"));
        key.setTime(10, project.timeline(2)->valueLines());
        project.timeline(2)->valueLines()->setKey(LineId(VAR_STRING, tint), &key, LENGTH);
        definitions->removeValInfo(tint, project.object);
        // With the one key gone, the cluster line must not keep an entry for time 10 either.
        QCOMPARE(project.timeline(2)->valueLines()->clusterLine.keyCount(), 0);
        QVERIFY(project.timeline(2)->valueLines()->stringLines.isEmpty());

        // A timeline made later is not the command's to restore.
        project.animations.at(1)->appendTimeline(new Timeline(project.object->id()), -1, false);
        project.stack.undo();
        // The timeline that existed at the removal gets its line and its key at 10 back, while the
        // one added afterwards stays without a string line, although the definition exists again.
        QCOMPARE(project.timeline(2)->valueLines()->valueFromTime(LineId(VAR_STRING, tint), 10), QVariant("red"));
        QVERIFY(project.timeline(1)->valueLines()->stringLines.isEmpty());
    }

    void undoWithAnimationsGone()
    {
        Project project(2);
        ValInfoCollection* definitions = project.entity->variableDefinitions();
        definitions->addValInfo(QStringLiteral("n"), 0, VAR_INT, project.entity);
        QSignalSpy refreshed(&project.document, &KelxData::refreshVariables);

        // The remaining animation moves up to index 0, so holder(0) is now that of the former
        // second one. Undo has to pass over the deleted one and still refit this one.
        delete project.animations.takeFirst();
        project.stack.undo();
        QVERIFY(definitions->isEmpty());
        QVERIFY(project.holder(0)->intLines.isEmpty());
        QCOMPARE(refreshed.count(), 1);

        delete project.animations.takeFirst();
        project.stack.redo();
        // With no animation left the definitions themselves still change, and the refresh signal
        // is still sent.
        QCOMPARE(definitions->infoCount(), 1);
        QCOMPARE(refreshed.count(), 2);

        // The owner itself gone: nothing happens.
        delete project.entity;
        // The definitions were obtained from the entity that has just been deleted, so the pointer
        // is not used again and the signal count alone shows that undo did nothing.
        project.stack.undo();
        QCOMPARE(refreshed.count(), 2);
    }

    void linesFollowWithoutUndoStack()
    {
        Project clipboard(1, {}, false);
        clipboard.entity->variableDefinitions()->addValInfo(QStringLiteral("n"), 0, VAR_INT, clipboard.entity);
        QCOMPARE(clipboard.holder(0)->intLines.size(), 1);

        // An entity outside any project: its animation must get the line straight from the edit.
        Entity loose;
        Animation* animation = new Animation();
        loose.appendAnimation(animation);
        loose.variableDefinitions()->addValInfo(QStringLiteral("n"), 0, VAR_FLOAT, &loose);
        QCOMPARE(animation->valueLines()->floatLines.size(), 1);

        ValInfoCollection alone;
        // The cast picks the entity overload, since a bare nullptr would fit the object one
        // equally well. With no owner there are no lines to refit, but the definition is still
        // added.
        alone.addValInfo(QStringLiteral("n"), 0, VAR_FLOAT, static_cast<Entity*>(nullptr));
        QCOMPARE(alone.infoCount(), 1);
    }

    void commandWithoutOwner()
    {
        ValInfoCollection after;
        after.addValInfoWithoutUndo(QStringLiteral("n"), 0, VAR_INT, -1);
        // Without an owner the command stays blank: the text passed in is not set, and there are
        // no holders and no collection.
        EditVarCollectionCommand command(ValInfoCollection(), after, static_cast<Object*>(nullptr), QStringLiteral("x"));
        QCOMPARE(command.text(), QString());
        QCOMPARE(command.holderCount(), 0);
        QVERIFY(!command.getCollection());
        // Both directions have to return without touching an owner, so getting past these two
        // calls is the whole check.
        command.redo();
        command.undo();
    }
};

QTEST_MAIN(TestVariableDefinitions)
#include "tst_variabledefinitions.moc"
